/*
 * Builds captures in memory, one N64 machine state per frame, plus the display commands that the
 * test scenes share. CaptureBuilder keeps the ROM header and the ordered frames; its NewFrame
 * hands out a SceneBuilder, which is filled, finished and given back through AddFrame. RDRAM, SP
 * memory and the header are kept as 32-bit words in host order, so on a little-endian host the
 * narrower writes flip the low address bits to reach the right byte. SetUpSceneFrame ties it
 * together: it wraps a command list, places it with microcode and task, and then sets the video
 * registers.
 */
#include "capture/scene_builder.h"

#include <cstring>
#include <stdexcept>

#include <zlib.h>

namespace {

// Copies the word in host byte order through memcpy, which needs no alignment of the buffer. The
// offset is not checked here, so callers pass it through Offset or SpOffset first.
void StoreHostWord(uint8_t* base, uint32_t offset, uint32_t value) {
    std::memcpy(base + offset, &value, 4);
}

uint32_t LoadHostWord(const uint8_t* base, uint32_t offset) {
    uint32_t value;
    std::memcpy(&value, base + offset, 4);
    return value;
}

// Passes a word offset through once it is known to be aligned and to leave room for 4 bytes.
uint32_t SpOffset(uint32_t offset) {
    if ((offset & 3) != 0 || offset > kCaptureSpMemorySize - 4) {
        throw std::out_of_range("SP memory offset out of range");
    }
    return offset;
}

} // namespace

// The flags and the boot microcode fields are not set here and keep what RspTask gives them.
RspTask MakeGraphicsTask(uint32_t listAddress, uint32_t listSize) {
    RspTask task;
    task.type = 1;
    task.ucode = kSceneUcodeAddress;
    task.ucodeSize = kSceneUcodeSize;
    task.ucodeData = kSceneUcodeDataAddress;
    task.ucodeDataSize = kSceneUcodeDataSize;
    task.dramStack = kSceneStackAddress;
    task.dramStackSize = kSceneStackSize;
    task.outputBuff = kSceneOutputAddress;
    task.outputBuffSize = kSceneOutputSize;
    task.dataPtr = listAddress;
    task.dataSize = listSize;
    task.yieldDataPtr = kSceneYieldAddress;
    task.yieldDataSize = kSceneYieldSize;
    return task;
}

SceneBuilder::SceneBuilder(uint32_t rdramSize, uint32_t kind) {
    if (rdramSize != 0x400000 && rdramSize != 0x800000) {
        throw std::invalid_argument("RDRAM size must be 0x400000 or 0x800000");
    }
    m_frame.kind = kind;
    m_frame.rdram.assign(rdramSize, 0);
    // A 320x240 NTSC picture at 0x00100000, 16-bit colour.
    m_frame.vi[kViStatus] = 0x0000320E;
    // The origin lies one row into the image: 320 pixels of 2 bytes are 640 bytes.
    m_frame.vi[kViOrigin] = 0x00100000 + 320 * 2;
    m_frame.vi[kViWidth] = 320;
    m_frame.vi[kViInterrupt] = 2;
    m_frame.vi[kViTiming] = 0x03E52239;
    m_frame.vi[kViVSync] = 0x0000020D;
    m_frame.vi[kViHSync] = 0x00000C15;
    m_frame.vi[kViLeap] = 0x0C150C15;
    m_frame.vi[kViHStart] = 0x006C02EC;
    m_frame.vi[kViVStart] = 0x002501FF;
    m_frame.vi[kViVBurst] = 0x000E0204;
    // Steps are in 1/1024 pixel, so 0x200 is half a pixel: the 640 columns from 0x6C to 0x2EC span
    // 320 image pixels.
    m_frame.vi[kViXScale] = 0x00000200;
    m_frame.vi[kViYScale] = 0x00000400;
}

// Dropping the top three bits makes 0x80100000 and 0xA0100000 both mean 0x00100000. The width is
// taken from the RDRAM size rather than added to the address, so the check can't wrap around.
uint32_t SceneBuilder::Offset(uint32_t address, uint32_t width) const {
    const uint32_t physical = address & 0x1FFFFFFF;
    if (physical % width != 0) throw std::out_of_range("unaligned RDRAM address");
    if (physical > m_frame.rdram.size() - width) throw std::out_of_range("address beyond RDRAM");
    return physical;
}

void SceneBuilder::WriteWord(uint32_t address, uint32_t value) {
    StoreHostWord(m_frame.rdram.data(), Offset(address, 4), value);
}

void SceneBuilder::WriteHalf(uint32_t address, uint16_t value) {
    // The two halves of each word are swapped in storage: the half at 0x100 is stored at 0x102.
    // Offset has already checked alignment, so the flip stays within the same word.
    const uint32_t offset = Offset(address, 2) ^ 2;
    std::memcpy(m_frame.rdram.data() + offset, &value, 2);
}

void SceneBuilder::WriteByte(uint32_t address, uint8_t value) {
    // Byte 0 of a word is its most significant, which a little-endian host keeps last, hence index
    // 3.
    m_frame.rdram[Offset(address, 1) ^ 3] = value;
}

void SceneBuilder::WriteBytes(uint32_t address, const std::vector<uint8_t>& bytes) {
    // Each byte needs its own flipped index, so a block copy would put the bytes in the wrong
    // order. If an address runs past RDRAM, the bytes before it stay written.
    for (size_t i = 0; i < bytes.size(); ++i) WriteByte(address + uint32_t(i), bytes[i]);
}

uint32_t SceneBuilder::ReadWord(uint32_t address) const {
    return LoadHostWord(m_frame.rdram.data(), Offset(address, 4));
}

uint8_t SceneBuilder::ReadByte(uint32_t address) const {
    return m_frame.rdram[Offset(address, 1) ^ 3];
}

// Returns the list's length in bytes, which the task needs as its data size. No end command is
// added, so the list must bring its own.
uint32_t SceneBuilder::PlaceDisplayList(uint32_t address,
                                        const std::vector<DisplayCommand>& commands) {
    uint32_t at = address;
    for (const DisplayCommand& command : commands) {
        WriteWord(at, command.first);
        WriteWord(at + 4, command.second);
        at += 8;
    }
    return uint32_t(commands.size() * 8);
}

void SceneBuilder::WriteDmemWord(uint32_t offset, uint32_t value) {
    StoreHostWord(m_frame.dmem, SpOffset(offset), value);
}

uint32_t SceneBuilder::ReadDmemWord(uint32_t offset) const {
    return LoadHostWord(m_frame.dmem, SpOffset(offset));
}

void SceneBuilder::WriteImemWord(uint32_t offset, uint32_t value) {
    StoreHostWord(m_frame.imem, SpOffset(offset), value);
}

void SceneBuilder::WriteTask(const RspTask& task) {
    // The order is the task's layout in DMEM, one word each from kRspTaskOffset, so reordering
    // this array changes what each field means.
    const uint32_t fields[16] = {task.type,          task.flags,          task.ucodeBoot,
                                 task.ucodeBootSize, task.ucode,          task.ucodeSize,
                                 task.ucodeData,     task.ucodeDataSize,  task.dramStack,
                                 task.dramStackSize, task.outputBuff,     task.outputBuffSize,
                                 task.dataPtr,       task.dataSize,       task.yieldDataPtr,
                                 task.yieldDataSize};
    for (uint32_t i = 0; i < 16; ++i) WriteDmemWord(kRspTaskOffset + 4 * i, fields[i]);
}

void SceneBuilder::WriteMicrocodeText(uint32_t address, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) WriteByte(address + uint32_t(i), uint8_t(text[i]));
    WriteByte(address + uint32_t(text.size()), 0);
}

// A xorshift generator makes the filler, so the same seed gives the same bytes on each run. The
// added constant keeps the state from starting at zero for seed 0, a state xorshift can't leave.
void SceneBuilder::FillMicrocodeCode(uint32_t address, uint32_t size, uint32_t seed) {
    uint32_t state = seed * 2654435761u + 0x9E3779B9u;
    for (uint32_t i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const uint8_t value = uint8_t(state >> 24);
        // Keeps zero bytes out of the filler.
        WriteByte(address + i, value == 0 ? 0x5A : value);
    }
}

// Makes the CRC-32 of the 2048 bytes at the address equal to the wanted value by overwriting their
// last 4 bytes. Call it after SetUpGraphicsTask, which refills the microcode, and write nothing to
// that range afterwards. The CRC runs over the bytes as they lie in host memory, not in N64 order.
void SceneBuilder::ForceMicrocodeCrc(uint32_t address, uint32_t crc) {
    constexpr uint32_t kLength = 2048;
    const uint32_t start = Offset(address, 4);
    if (start > m_frame.rdram.size() - kLength) throw std::out_of_range("address beyond RDRAM");
    uint8_t* code = m_frame.rdram.data() + start;
    uint32_t table[256];
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        // The reflected CRC-32 polynomial that zlib uses, so this table agrees with the crc32 call
        // below.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    // Run the register back from the wanted value over the 4 bytes: the top byte of each
    // table entry is unique, which names the entry each step used.
    uint32_t back = crc ^ 0xFFFFFFFFu;
    // A forward step shifts the register right by 8 and XORs in a table entry, so the new top byte
    // comes from the entry alone. Undoing it restores the upper 24 bits and puts the index in the
    // low byte, as if the message byte had been zero.
    for (int step = 0; step < 4; ++step) {
        uint32_t index = 0;
        while ((table[index] >> 24) != (back >> 24)) ++index;
        back = ((back ^ table[index]) << 8) | index;
    }
    // zlib inverts its result, so the XOR recovers the raw register after the first 2044 bytes.
    const uint32_t prefix = uint32_t(::crc32(0L, code, kLength - 4)) ^ 0xFFFFFFFFu;
    // Message bytes are XORed into the register low byte first. The difference between the
    // register reached and the one needed is therefore the 4 bytes themselves, stored lowest
    // first.
    const uint32_t bytes = back ^ prefix;
    for (int i = 0; i < 4; ++i) code[kLength - 4 + i] = uint8_t(bytes >> (8 * i));
}

// Refills the microcode area, which undoes an earlier ForceMicrocodeCrc there. The list goes in
// before the task because the task records its size.
void SceneBuilder::SetUpGraphicsTask(uint32_t listAddress,
                                     const std::vector<DisplayCommand>& commands,
                                     const std::string& signature) {
    FillMicrocodeCode(kSceneUcodeAddress, kSceneUcodeSize);
    WriteMicrocodeText(kSceneUcodeDataAddress + 0x138, signature);
    const uint32_t size = PlaceDisplayList(listAddress, commands);
    WriteTask(MakeGraphicsTask(listAddress, size));
}

// The last write wins: scenes that show another image set kViOrigin after SetUpSceneFrame, which
// would otherwise put it back.
void SceneBuilder::SetViRegister(CaptureViRegister index, uint32_t value) {
    m_frame.vi[index] = value;
}

// Changes just these six registers; sync, burst, timing and status keep the constructor's values.
void SceneBuilder::SetVideo(uint32_t origin, uint32_t width, uint32_t hStart, uint32_t vStart,
                            uint32_t xScale, uint32_t yScale) {
    m_frame.vi[kViOrigin] = origin;
    m_frame.vi[kViWidth] = width;
    m_frame.vi[kViHStart] = hStart;
    m_frame.vi[kViVStart] = vStart;
    m_frame.vi[kViXScale] = xScale;
    m_frame.vi[kViYScale] = yScale;
}

void SceneBuilder::SetDpcRegister(CaptureDpcRegister index, uint32_t value) {
    m_frame.dpc[index] = value;
}

// Accepts the same two sizes as SceneBuilder, since NewFrame passes this one on.
CaptureBuilder::CaptureBuilder(uint32_t rdramSize) {
    if (rdramSize != 0x400000 && rdramSize != 0x800000) {
        throw std::invalid_argument("RDRAM size must be 0x400000 or 0x800000");
    }
    m_file.rdramSize = rdramSize;
    WriteHeaderWord(0, 0x80371240); // PI settings of a big-endian ROM image
}

void CaptureBuilder::WriteHeaderByte(uint32_t offset, uint8_t value) {
    if (offset >= kCaptureRomHeaderSize) throw std::out_of_range("ROM header offset");
    // The header has the same word layout as RDRAM, so byte 32, the first letter of the name, is
    // stored at index 35.
    m_file.romHeader[offset ^ 3] = value;
}

void CaptureBuilder::WriteHeaderWord(uint32_t offset, uint32_t value) {
    if ((offset & 3) != 0 || offset > kCaptureRomHeaderSize - 4) {
        throw std::out_of_range("ROM header offset");
    }
    std::memcpy(m_file.romHeader + offset, &value, 4);
}

void CaptureBuilder::SetRomHeader(const std::string& name, uint32_t crc1, uint32_t crc2,
                                  uint8_t country) {
    WriteHeaderWord(16, crc1);
    WriteHeaderWord(20, crc2);
    // The name field is 20 bytes: a shorter name is padded with spaces and a longer one is cut
    // off.
    for (uint32_t i = 0; i < 20; ++i) {
        WriteHeaderByte(32 + i, i < name.size() ? uint8_t(name[i]) : uint8_t(' '));
    }
    WriteHeaderByte(62, country);
}

// The scene has no link back to the capture; its frame counts only once it is finished and passed
// to AddFrame.
SceneBuilder CaptureBuilder::NewFrame(uint32_t kind) const {
    return SceneBuilder(m_file.rdramSize, kind);
}

void CaptureBuilder::AddFrame(CaptureFrame frame) {
    // The capture stores a single RDRAM size for its frames, so a frame of another size can't be
    // added.
    if (frame.rdram.size() != m_file.rdramSize) {
        throw std::invalid_argument("frame RDRAM size differs from the capture's");
    }
    m_file.frames.push_back(std::move(frame));
}

// A host call takes a place in the frame list, which fixes when it happens relative to the display
// lists. It carries no RDRAM, so it is appended directly instead of through AddFrame and its size
// check.
void CaptureBuilder::AddHostCall(uint32_t call, uint32_t address, uint32_t size) {
    if (call < kHostCallFBRead || call > kHostCallFBGetFrameBufferInfo)
        throw std::invalid_argument("unknown host call");
    CaptureFrame frame;
    frame.kind = kCaptureKindHostCall;
    frame.hostCall = call;
    frame.hostAddress = address;
    frame.hostSize = size;
    m_file.frames.push_back(std::move(frame));
}

namespace {

// Fixed places for the shared data. Each matrix takes 64 bytes, which is the spacing here, so
// scenes must keep their own data clear of these ranges.
constexpr uint32_t kSceneMatrixScale = 0x00190000;
constexpr uint32_t kSceneMatrixIdentity = 0x00190040;
constexpr uint32_t kSceneViewport = 0x00190080;
constexpr uint32_t kSceneVertices = kSceneVertexAddress;

// An N64 fixed-point matrix: integer halves, then fraction halves.
void PutDiagonalMatrix(SceneBuilder& scene, uint32_t address, const uint32_t diagonal[4]) {
    for (uint32_t i = 0; i < 4; i++)
        for (uint32_t j = 0; j < 4; j++) {
            // Values are 16.16 fixed point: 0x10000 splits into integer 1 and fraction 0, while
            // 0x200, or 1/128, splits into 0 and 0x200.
            const uint32_t v = i == j ? diagonal[i] : 0;
            scene.WriteHalf(address + i * 8 + j * 2, uint16_t(v >> 16));
            scene.WriteHalf(address + 32 + i * 8 + j * 2, uint16_t(v & 0xFFFF));
        }
}

} // namespace

// Changes only the two cycle-type bits of the other-mode word, leaving filter and other settings
// alone.
DisplayCommand FillCycleCommand() { return {0xE3000A01, 0x00300000}; }

DisplayCommand FillColorCommand(uint16_t rgba5551) {
    // The fill register holds two 16-bit pixels, so the colour is doubled: 0x003F becomes
    // 0x003F003F.
    return {0xF7000000, uint32_t(rgba5551) * 0x10001u};
}

// Corners are in quarter pixels and inclusive in fill mode, so (0, 0)-(319, 239) covers 320 x 240.
// Each field has 12 bits; a coordinate above 1023 would spill into its neighbour.
DisplayCommand FillRectCommand(uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry) {
    return {0xF6000000 | (lrx * 4 << 12) | (lry * 4), (ulx * 4 << 12) | (uly * 4)};
}

void PutShadedTriangleData(SceneBuilder& scene, const ShadedVertex (&v)[3]) {
    const uint32_t scale[4] = {0x200, 0x200, 0x200, 0x10000};
    const uint32_t identity[4] = {0x10000, 0x10000, 0x10000, 0x10000};
    PutDiagonalMatrix(scene, kSceneMatrixScale, scale);
    PutDiagonalMatrix(scene, kSceneMatrixIdentity, identity);
    // Scale, then centre, in quarter pixels: 640 is 160 pixels. With the 1/128 matrix, x = 100
    // lands at 160 + 100/128 * 160 = 285.
    const uint16_t viewport[8] = {640, 480, 0x1FF, 0, 640, 480, 0x1FF, 0};
    for (uint32_t i = 0; i < 8; i++) scene.WriteHalf(kSceneViewport + 2 * i, viewport[i]);
    PutShadedVertices(scene, kSceneVertices, v, 3);
}

void PutShadedVertices(SceneBuilder& scene, uint32_t address, const ShadedVertex* v, uint32_t count) {
    for (uint32_t k = 0; k < count; k++) {
        const uint32_t a = address + 16 * k;
        scene.WriteHalf(a, uint16_t(v[k].x));
        scene.WriteHalf(a + 2, uint16_t(v[k].y));
        scene.WriteHalf(a + 4, uint16_t(v[k].z));
        // Clears the flag and texture coordinates, leaving the colour at bytes 12 to 15 of the
        // 16-byte vertex.
        for (uint32_t o = 6; o < 12; o += 2) scene.WriteHalf(a + o, 0);
        scene.WriteByte(a + 12, v[k].r);
        scene.WriteByte(a + 13, v[k].g);
        scene.WriteByte(a + 14, v[k].b);
        scene.WriteByte(a + 15, v[k].a);
    }
}

// Other scenes edit this list by position and opcode: they drop the last two commands to draw
// their own geometry, may drop the first three to skip the fill, and patch the combine and
// geometry-mode entries. Keep those places when adding commands. The matrices and viewport precede
// the vertex load because vertices are transformed as they are loaded.
std::vector<DisplayCommand> ShadedTriangleCommands() {
    return {FillCycleCommand(), FillColorCommand(0x003F), FillRectCommand(0, 0, 319, 239),
            {0xE3000A01, 0x00000000},          // one cycle
            {0xFCFFFFFF, 0xFFFE793C},          // combine: shade
            {0xD9000000, 0x00200004},          // shade, smooth shading
            {0xDC080008, kSceneViewport},      // viewport
            {0xDA380007, kSceneMatrixScale},   // projection, load
            {0xDA380003, kSceneMatrixIdentity}, // modelview, load
            {0x01003006, kSceneVertices},      // 3 vertices into slots 0-2
            {0x05000204, 0x00000000}};         // triangle 0, 1, 2
}

void SetUpSceneFrame(SceneBuilder& scene, const std::vector<DisplayCommand>& body,
                     const char* signature) {
    // The colour image must stay first: scenes redirect drawing by overwriting its address word at
    // kSceneListAddress + 4 after this call.
    std::vector<DisplayCommand> list = {
        {0xFF10013F, kSceneColorImage},               // colour image RGBA16, width 320
        {0xED000000, (320u * 4 << 12) | (240u * 4)}, // scissor 0,0 - 320,240
    };
    list.insert(list.end(), body.begin(), body.end());
    // Ends the list in the F3DEX2 encoding, so the body must not end itself, and a microcode with
    // other opcodes needs its own list.
    list.push_back({0xDF000000, 0});
    scene.SetUpGraphicsTask(kSceneListAddress, list, signature);
    scene.SetVideo(kSceneColorImage, 320, 0x006C02EC, 0x002501FF, 0x200, 0x400);
}
