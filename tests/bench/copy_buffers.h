// Source and destination for a memcpy baseline, in one block with the destination half a
// page after the source modulo 4096: two buffers a multiple of 4096 bytes apart (plus a
// few) make every load look like a store it does not depend on, and the copy stalls.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

class CopyBuffers {
  public:
    CopyBuffers(size_t size, uint8_t fill) : size_(size), block_(2 * size + 4 * kPage) {
        const uintptr_t start = reinterpret_cast<uintptr_t>(block_.data());
        uint8_t* base = block_.data() + ((kPage - start % kPage) % kPage);
        from_ = base;
        to_ = base + (size + kPage - 1) / kPage * kPage + kPage / 2;
        std::memset(from_, fill, size);
    }
    const uint8_t* from() const { return from_; }
    uint8_t* to() { return to_; }
    size_t size() const { return size_; }

  private:
    static constexpr size_t kPage = 4096;
    size_t size_;
    std::vector<uint8_t> block_;
    uint8_t* from_;
    uint8_t* to_;
};
