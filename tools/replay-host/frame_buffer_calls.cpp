/*
 * Makes the frame-buffer calls recorded between a capture's frames and writes RDRAM images named
 * after the ROM. MakeHostCall passes the frame's address and size to the plug-in and leaves
 * loading of machine memory to others. DumpRdram joins the folder, the name from RomName and the
 * frame index, then undoes the byte order in which the machine keeps its words.
 */
#include "replay-host/frame_buffer_calls.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "shell/host_records.h"

const char* HostCallName(uint32_t call) {
    switch (call) {
    case kHostCallFBRead:
        return "FBRead";
    case kHostCallFBWrite:
        return "FBWrite";
    default:
        return "FBGetFrameBufferInfo";
    }
}

void MakeHostCall(const FrameBufferExports& plugin, const CaptureFrame& frame) {
    switch (frame.hostCall) {
    case kHostCallFBRead:
        plugin.read(frame.hostAddress);
        break;
    case kHostCallFBWrite:
        plugin.write(frame.hostAddress, frame.hostSize);
        break;
    default: {
        // Zeroed first, so a record that the plug-in leaves alone prints as zeros.
        FrameBufferInfo records[6] = {};
        plugin.getInfo(records);
        for (const FrameBufferInfo& r : records)
            std::printf("fbinfo: address 0x%08X size %u width %u height %u\n", r.address, r.size,
                        r.width, r.height);
        break;
    }
    }
}

std::string RomName(const uint8_t header[kCaptureRomHeaderSize]) {
    std::string name;
    // Bytes are reversed within each 32-bit word, so the name's first byte, 32, is read at 35.
    for (uint32_t i = 0; i < 20; ++i)
        name += char(header[(32 + i) ^ 3]);
    const size_t end = name.find('\0');
    if (end != std::string::npos) name.resize(end);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    for (char& c : name) {
        // Without the cast, bytes from 0x80 up would be negative as signed chars and count as
        // control characters.
        if (static_cast<unsigned char>(c) < 32 || std::strchr("<>:\"/\\|?*", c) != nullptr) c = '-';
    }
    return name;
}

namespace {

// RDRAM with each word's bytes in the console's order.
bool WriteRdramImage(const std::string& path, const HostMachine& machine) {
    const uint32_t size = machine.RdramSize();
    std::vector<uint8_t> bytes(size);
    const uint8_t* rdram = machine.Rdram();
    for (uint32_t i = 0; i < size; ++i)
        bytes[i] = rdram[i ^ 3];
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed even after a short write, and a failed close counts, as buffered bytes
    // may reach the disk just then.
    return std::fclose(file) == 0 && ok;
}

} // namespace

void DumpRdram(const std::string& dir, const std::string& romName, size_t index,
               const HostMachine& machine) {
    if (dir.empty()) return;
    const std::string path = dir + romName + "-" + std::to_string(index) + ".rdram";
    if (!WriteRdramImage(path, machine))
        std::fprintf(stderr, "replay-host: cannot write %s\n", path.c_str());
}

const CaptureFrame& FirstMemoryFrame(const CaptureFile& capture) {
    for (const CaptureFrame& frame : capture.frames)
        if (CaptureKindHasMemory(frame.kind)) return frame;
    return capture.frames.front();
}
