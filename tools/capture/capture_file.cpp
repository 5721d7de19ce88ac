/*
 * Turns captures into bytes and back, in memory or through files. Reading loads the whole file,
 * then ParseOrThrow walks it with ByteReader, checking each count, kind and length before relying
 * on it; InflateExactly unpacks compressed RDRAM. The layout check shares that walk but keeps no
 * frames. Writing applies matching checks in SerializeCapture before a file is opened. Failures
 * come back as false with a message in `error`, and parsing and serialising build their result in
 * a local that is moved to `out` only on success.
 */
#include "capture/capture_file.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>

#include <zlib.h>

namespace {

// Eight characters without a terminating zero, so it is compared and written by sizeof, not as a C
// string.
constexpr char kMagic[8] = {'N', '6', '4', 'C', 'A', 'P', '0', '1'};

// The longest result, "0xFFFFFFFF", takes 11 bytes with its terminator, so the buffer cannot cut
// it.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%X", value);
    return text;
}

// Besides checking the format, this bounds what ParseOrThrow allocates for a frame's RDRAM to 8
// MiB.
bool IsValidRdramSize(uint32_t size) {
    return size == 0x400000 || size == 0x800000;
}

// Host calls are left out on purpose: the parser and the serialiser both handle that kind first,
// because its record has no registers or memory.
bool IsKnownFrameKind(uint32_t kind) {
    return kind == kCaptureKindDisplayList || kind == kCaptureKindRdpList ||
           kind == kCaptureKindScreenUpdate;
}

// A range test, which relies on the call constants being consecutive (1 to 3).
bool IsValidHostCall(uint32_t call) {
    return call >= kHostCallFBRead && call <= kHostCallFBGetFrameBufferInfo;
}

// Bounds-checked little-endian reader over a byte vector.
class ByteReader {
  public:
    // Holds a reference, not a copy: the vector must outlive the reader and keep its size, also
    // for pointers handed out by Take.
    explicit ByteReader(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}

    // Cannot wrap below zero, since the position advances only after a check against this value.
    size_t Remaining() const { return m_bytes.size() - m_position; }

    // The bytes 00 00 40 00 give 0x400000. Each byte is widened before its shift, as a top byte of
    // 0x80 or more would not fit a signed int. On failure neither `value` nor the position
    // changes.
    bool ReadWord(uint32_t& value) {
        if (Remaining() < 4) return false;
        const uint8_t* p = m_bytes.data() + m_position;
        value = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        m_position += 4;
        return true;
    }

    bool ReadBytes(uint8_t* target, size_t count) {
        if (Remaining() < count) return false;
        std::memcpy(target, m_bytes.data() + m_position, count);
        m_position += count;
        return true;
    }

    // Steps over `count` bytes and returns where they start, without copying. On nullptr the
    // position stays put, so the caller can still report how much was left.
    const uint8_t* Take(size_t count) {
        if (Remaining() < count) return nullptr;
        const uint8_t* p = m_bytes.data() + m_position;
        m_position += count;
        return p;
    }

  private:
    const std::vector<uint8_t>& m_bytes;
    size_t m_position = 0;
};

// Low byte first, the inverse of ByteReader::ReadWord: 0x800000 becomes 00 00 80 00.
void AppendWord(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value >> 16));
    out.push_back(uint8_t(value >> 24));
}

void AppendBytes(std::vector<uint8_t>& out, const uint8_t* bytes, size_t count) {
    out.insert(out.end(), bytes, bytes + count);
}

// Why a zlib stream that is not exactly `expected` bytes long failed, once it has filled
// its output: it is corrupt (a data error, also one found only by the checksum at its end),
// cut short, or a sound stream that is longer. Inflates the rest into a scratch buffer; the
// work is bounded by the stored bytes.
std::string FaultOfLongStream(z_stream& stream, size_t expected) {
    // The real target is full and inflate needs room to go on; what lands here is overwritten on
    // each pass and never used.
    uint8_t scratch[65536];
    for (;;) {
        stream.next_out = scratch;
        stream.avail_out = sizeof(scratch);
        // With Z_FINISH, a full output buffer also gives Z_BUF_ERROR, so that code alone does not
        // show that the input ran out.
        const int result = inflate(&stream, Z_FINISH);
        const bool progress = stream.avail_out != sizeof(scratch);
        if (result == Z_STREAM_END)
            return "zlib RDRAM inflates to more than " + Hex(uint32_t(expected)) + " bytes";
        if (result == Z_DATA_ERROR || result == Z_NEED_DICT)
            return std::string("zlib RDRAM stream is corrupt (") +
                   (stream.msg ? stream.msg : "data error") + ")";
        // A fresh 64 KiB buffer received nothing, so input is what is missing. If some output did
        // arrive, another pass is needed to tell.
        if (result == Z_BUF_ERROR && !progress) return "zlib RDRAM stream is cut short";
        if (result != Z_OK && result != Z_BUF_ERROR)
            return "zlib RDRAM stream fails (error " + std::to_string(result) + ")";
    }
}

// Inflates a zlib stream that must fill `target` exactly and end with the stored data.
bool InflateExactly(const uint8_t* data, size_t size, std::vector<uint8_t>& target,
                    std::string& fault) {
    // Zeroed because inflateInit reads the allocator fields, where null selects zlib's own, and
    // the input fields.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        fault = "zlib cannot start";
        return false;
    }
    stream.next_in = const_cast<Bytef*>(data);
    // Fits, because the size comes from a 32-bit length field in the file.
    stream.avail_in = uInt(size);
    stream.next_out = target.data();
    stream.avail_out = uInt(target.size());
    // All input and the full output space are supplied at once, so a stream of the right length
    // ends in this single call.
    const int result = inflate(&stream, Z_FINISH);
    bool ok = false;
    if (result == Z_STREAM_END) {
        // Only a shorter stream can get here, since the output space was capped at the target's
        // size.
        if (stream.total_out != target.size()) {
            fault = "zlib RDRAM inflates to " + Hex(uint32_t(stream.total_out)) +
                    " bytes, expected " + Hex(uint32_t(target.size()));
        } else if (stream.avail_in != 0) {
            // The image is complete, but the frame's stored length covers more than its stream.
            fault = "zlib RDRAM has " + std::to_string(stream.avail_in) +
                    " stored bytes after the end of the stream";
        } else {
            ok = true;
        }
    } else if (result == Z_DATA_ERROR || result == Z_NEED_DICT) {
        // A stream asking for a preset dictionary counts as corrupt too, as a capture has no place
        // for one.
        fault = std::string("zlib RDRAM stream is corrupt (") +
                (stream.msg ? stream.msg : "data error") + ")";
    } else if (stream.avail_out == 0 && (result == Z_OK || result == Z_BUF_ERROR)) {
        // The target is full but the end was not reached. The stream may be too long, or hold
        // exactly enough data and lack its checksum; only inflating further tells these apart.
        fault = FaultOfLongStream(stream, target.size());
    } else if (result == Z_BUF_ERROR) {
        // Room is left in the target, so the input ended first.
        fault = "zlib RDRAM stream is cut short";
    } else {
        fault = "zlib RDRAM stream fails (error " + std::to_string(result) + ")";
    }
    inflateEnd(&stream);
    return ok;
}

// Parses a capture, letting std::bad_alloc through. Without `withRdram` the frames are
// walked and checked but neither kept nor inflated.
bool ParseOrThrow(const std::vector<uint8_t>& bytes, const std::string& name, bool withRdram,
                  CaptureFile& out, uint32_t& frameCount, std::string& error) {
    // Returns false so that each check can set the message and leave in one statement.
    auto fail = [&](const std::string& fault) {
        error = name + ": " + fault;
        return false;
    };

    ByteReader reader(bytes);
    uint8_t magic[8];
    if (!reader.ReadBytes(magic, sizeof(magic))) {
        return fail("truncated header (" + std::to_string(bytes.size()) + " bytes, need " +
                    std::to_string(kCaptureHeaderSize) + ")");
    }
    if (std::memcmp(magic, kMagic, sizeof(kMagic)) != 0) {
        return fail("bad magic (not an N64CAP01 capture)");
    }
    // Filled locally so that a failure or a std::bad_alloc halfway leaves `out` as it was;
    // `frameCount`, in contrast, is written early.
    CaptureFile capture;
    frameCount = 0;
    // Puts the RDRAM size at offset 8, the frame count at 12 and the ROM header at 16 to 79.
    // ParseCaptureBytes rereads the first two by offset.
    if (!reader.ReadWord(capture.rdramSize) || !reader.ReadWord(frameCount) ||
        !reader.ReadBytes(capture.romHeader, sizeof(capture.romHeader))) {
        return fail("truncated header (" + std::to_string(bytes.size()) + " bytes, need " +
                    std::to_string(kCaptureHeaderSize) + ")");
    }
    if (!IsValidRdramSize(capture.rdramSize)) {
        return fail("RDRAM size " + Hex(capture.rdramSize) + " is not 0x400000 or 0x800000");
    }
    if (frameCount == 0) return fail("frame count is 0");

    // Frames are read one at a time, so a count larger than the file holds costs nothing
    // before the file runs out.
    const std::string counted = " (the header counts " + std::to_string(frameCount) + " frames)";
    // Reused for every frame when nothing is kept. Values left from an earlier frame do no harm,
    // as each field is read again before it is checked.
    CaptureFrame walked;
    for (uint32_t index = 0; index < frameCount; ++index) {
        const std::string where = "frame " + std::to_string(index);
        // Separates a file cut exactly between two frames from one cut inside a frame.
        if (reader.Remaining() == 0) return fail("the file ends before " + where + counted);
        CaptureFrame& frame = withRdram ? capture.frames.emplace_back() : walked;
        const std::string truncated = "the file ends inside " + where;
        if (!reader.ReadWord(frame.kind)) return fail(truncated);
        if (frame.kind == kCaptureKindHostCall) {
            if (!reader.ReadWord(frame.hostCall) || !reader.ReadWord(frame.hostAddress) ||
                !reader.ReadWord(frame.hostSize))
                return fail(truncated);
            if (!IsValidHostCall(frame.hostCall))
                return fail(where + " has unknown host call " + std::to_string(frame.hostCall));
            // A host-call record ends after its four words, 16 bytes in all.
            continue;
        }
        if (!IsKnownFrameKind(frame.kind)) {
            return fail(where + " has unknown kind " + std::to_string(frame.kind));
        }
        for (uint32_t& value : frame.vi) {
            if (!reader.ReadWord(value)) return fail(truncated);
        }
        for (uint32_t& value : frame.dpc) {
            if (!reader.ReadWord(value)) return fail(truncated);
        }
        if (!reader.ReadBytes(frame.dmem, sizeof(frame.dmem)) ||
            !reader.ReadBytes(frame.imem, sizeof(frame.imem))) {
            return fail(truncated);
        }
        uint32_t encoding = 0;
        uint32_t storedLength = 0;
        if (!reader.ReadWord(encoding) || !reader.ReadWord(storedLength)) return fail(truncated);
        if (encoding != kCaptureEncodingRaw && encoding != kCaptureEncodingZlib) {
            return fail(where + " has unknown RDRAM encoding " + std::to_string(encoding));
        }
        // Only raw images have a length known in advance; a zlib image's unpacked size is checked
        // when it is inflated.
        if (encoding == kCaptureEncodingRaw && storedLength != capture.rdramSize) {
            return fail(where + " raw RDRAM length " + Hex(storedLength) +
                        " differs from RDRAM size " + Hex(capture.rdramSize));
        }
        // Taken before the RDRAM is allocated, so a cut file fails without that cost.
        const uint8_t* stored = reader.Take(storedLength);
        if (stored == nullptr) {
            return fail(truncated + " (its RDRAM needs " + std::to_string(storedLength) +
                        " bytes, " + std::to_string(reader.Remaining()) + " left)");
        }
        // The stored bytes are already skipped, so the walk stands at the next frame.
        if (!withRdram) continue;
        // InflateExactly takes the vector's size as the length the stream must produce.
        frame.rdram.resize(capture.rdramSize);
        if (encoding == kCaptureEncodingRaw) {
            std::memcpy(frame.rdram.data(), stored, storedLength);
        } else {
            std::string fault;
            if (!InflateExactly(stored, storedLength, frame.rdram, fault)) {
                return fail(where + " " + fault);
            }
        }
    }
    // Catches a header that counts too few frames: a count of 1 before two frames fails here.
    if (reader.Remaining() != 0) {
        return fail(std::to_string(reader.Remaining()) + " trailing bytes after the last frame");
    }
    out = std::move(capture);
    return true;
}

// Gives 0 when the word does not lie wholly inside `bytes`.
uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t offset) {
    if (bytes.size() < offset + 4) return 0;
    const uint8_t* p = bytes.data() + offset;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Sizes `bytes` to hold a file of `length` bytes; false when memory cannot hold them.
bool SizeFor(std::vector<uint8_t>& bytes, uint64_t length) {
    // Must precede the resize, which would throw std::length_error here, not the std::bad_alloc
    // caught below. It also keeps the cast to size_t from dropping high bits where size_t has 32
    // bits.
    if (length > bytes.max_size()) return false;
    try {
        bytes.resize(size_t(length));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace

bool ParseCaptureBytes(const std::vector<uint8_t>& bytes, const std::string& name, CaptureFile& out,
                       std::string& error) {
    // When memory runs out, unwinding destroys the partly built capture, so the message takes the
    // frame count and RDRAM size from the raw header again.
    try {
        uint32_t frameCount = 0;
        return ParseOrThrow(bytes, name, true, out, frameCount, error);
    } catch (const std::bad_alloc&) {
        // The frames read so far are gone by now.
        error = name + ": too large for memory (" + std::to_string(WordAt(bytes, 12)) +
                " frames of " + Hex(WordAt(bytes, 8)) + " bytes of RDRAM)";
        return false;
    }
}

bool SerializeCapture(const CaptureFile& capture, bool compress, std::vector<uint8_t>& out,
                      std::string& error) {
    if (!IsValidRdramSize(capture.rdramSize)) {
        error = "RDRAM size " + Hex(capture.rdramSize) + " is not 0x400000 or 0x800000";
        return false;
    }
    if (capture.frames.empty()) {
        error = "a capture needs at least one frame";
        return false;
    }
    std::vector<uint8_t> bytes;
    AppendBytes(bytes, reinterpret_cast<const uint8_t*>(kMagic), sizeof(kMagic));
    AppendWord(bytes, capture.rdramSize);
    AppendWord(bytes, uint32_t(capture.frames.size()));
    AppendBytes(bytes, capture.romHeader, sizeof(capture.romHeader));
    // Kept outside the loop so that later frames reuse its storage.
    std::vector<uint8_t> packed;
    for (size_t index = 0; index < capture.frames.size(); ++index) {
        const CaptureFrame& frame = capture.frames[index];
        // Registers, memory and RDRAM set in a host-call frame are ignored, not rejected.
        if (frame.kind == kCaptureKindHostCall) {
            if (!IsValidHostCall(frame.hostCall)) {
                error = "frame " + std::to_string(index) + " has unknown host call " +
                        std::to_string(frame.hostCall);
                return false;
            }
            AppendWord(bytes, frame.kind);
            AppendWord(bytes, frame.hostCall);
            AppendWord(bytes, frame.hostAddress);
            AppendWord(bytes, frame.hostSize);
            continue;
        }
        if (!IsKnownFrameKind(frame.kind)) {
            error = "frame " + std::to_string(index) + " has unknown kind " +
                    std::to_string(frame.kind);
            return false;
        }
        // The parser accepts only images of exactly the header's size, so any other would make an
        // unreadable capture.
        if (frame.rdram.size() != capture.rdramSize) {
            error = "frame " + std::to_string(index) + " RDRAM holds " +
                    std::to_string(frame.rdram.size()) + " bytes, expected " +
                    Hex(capture.rdramSize);
            return false;
        }
        AppendWord(bytes, frame.kind);
        for (uint32_t value : frame.vi)
            AppendWord(bytes, value);
        for (uint32_t value : frame.dpc)
            AppendWord(bytes, value);
        AppendBytes(bytes, frame.dmem, sizeof(frame.dmem));
        AppendBytes(bytes, frame.imem, sizeof(frame.imem));
        if (compress) {
            // The worst-case size goes in as the buffer's capacity; compress2 replaces it with the
            // bytes actually used. `packed` keeps the larger size, so the length written below
            // must be `packedSize`.
            uLongf packedSize = compressBound(uLong(frame.rdram.size()));
            packed.resize(packedSize);
            if (compress2(packed.data(), &packedSize, frame.rdram.data(), uLong(frame.rdram.size()),
                          Z_BEST_COMPRESSION) != Z_OK) {
                error = "frame " + std::to_string(index) + " RDRAM does not compress";
                return false;
            }
            AppendWord(bytes, kCaptureEncodingZlib);
            AppendWord(bytes, uint32_t(packedSize));
            AppendBytes(bytes, packed.data(), packedSize);
        } else {
            AppendWord(bytes, kCaptureEncodingRaw);
            AppendWord(bytes, uint32_t(frame.rdram.size()));
            AppendBytes(bytes, frame.rdram.data(), frame.rdram.size());
        }
    }
    out = std::move(bytes);
    return true;
}

namespace {

// Reads a whole file, sized once from its length so that its bytes are never held twice
// while they grow.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    // Binary mode matters on Windows, where text mode would translate line ends and so change the
    // data.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot open the file";
        return false;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff length = file.tellg();
    file.seekg(0, std::ios::beg);
    // tellg gives -1 when the stream has failed, which must not reach the unsigned cast below.
    if (length < 0 || !file) {
        error = path + ": read error";
        return false;
    }
    if (!SizeFor(bytes, uint64_t(length))) {
        error =
            path + ": too large for memory (the file holds " + std::to_string(length) + " bytes)";
        return false;
    }
    file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    // Catches a read that delivers less than the measured length. An empty file passes with 0
    // bytes and is then refused by the parser as a truncated header.
    if (file.gcount() != std::streamsize(bytes.size())) {
        error = path + ": read error";
        return false;
    }
    return true;
}

} // namespace

bool CheckCaptureLayout(const std::vector<uint8_t>& bytes, const std::string& name,
                        CaptureLayout& out, std::string& error) {
    // Receives only the RDRAM size and ROM header; its frame list stays empty, which is why the
    // count comes back separately.
    CaptureFile header;
    uint32_t frameCount = 0;
    if (!ParseOrThrow(bytes, name, false, header, frameCount, error)) return false;
    out.rdramSize = header.rdramSize;
    out.frameCount = frameCount;
    return true;
}

bool ReadCaptureFile(const std::string& path, CaptureFile& out, std::string& error) {
    std::vector<uint8_t> bytes;
    // A failed read skips the parse, so its message is the one that stays.
    return ReadFileBytes(path, bytes, error) && ParseCaptureBytes(bytes, path, out, error);
}

bool CheckCaptureFileLayout(const std::string& path, CaptureLayout& out, std::string& error) {
    std::vector<uint8_t> bytes;
    // The whole file is still loaded; what is saved is the inflating and the storage of frames.
    return ReadFileBytes(path, bytes, error) && CheckCaptureLayout(bytes, path, out, error);
}

bool WriteCaptureFile(const std::string& path, const CaptureFile& capture, bool compress,
                      std::string& error) {
    std::vector<uint8_t> bytes;
    // Done before the file is opened, because opening truncates it: a capture that is refused
    // leaves an existing file intact.
    if (!SerializeCapture(capture, compress, bytes, error)) {
        error = path + ": " + error;
        return false;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        error = path + ": cannot create the file";
        return false;
    }
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes buffered bytes, so a write that fails only then, as on a full disk, is seen
    // by the check below.
    file.close();
    if (!file) {
        error = path + ": write error";
        return false;
    }
    return true;
}
