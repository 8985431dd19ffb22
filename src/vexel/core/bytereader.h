#pragma once
// Bounded reader over bytes from outside: it knows how many bytes remain, and a read
// past the end reads nothing, returns zeros and leaves a sticky failure flag.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vexel/core/bytes.h"

namespace vexel {

class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : pos_(data), remaining_(size) {}

  size_t remaining() const { return remaining_; }
  bool failed() const { return failed_; }
  // For content checks that fail (a wrong tag, a bad count): reading stops here too.
  void fail() { failed_ = true; }

  bool require(size_t n) {
    if (failed_ || remaining_ < n) {
      failed_ = true;
      return false;
    }
    return true;
  }

  bool skip(size_t n) {
    if (!require(n)) return false;
    pos_ += n;
    remaining_ -= n;
    return true;
  }

  bool readBytes(void* out, size_t n) {
    if (!require(n)) return false;
    std::memcpy(out, pos_, n);
    return skip(n);
  }

  uint32_t readLE32() {
    if (!require(4)) return 0;
    uint32_t v = vexel::readLE32(pos_);
    skip(4);
    return v;
  }

  uint32_t readBE32() {
    if (!require(4)) return 0;
    uint32_t v = vexel::readBE32(pos_);
    skip(4);
    return v;
  }

  int32_t readLE32Signed() { return int32_t(readLE32()); }
  int32_t readBE32Signed() { return int32_t(readBE32()); }

  float readFloatLE() { return bitsToFloat(readLE32()); }
  float readFloatBE() { return bitsToFloat(readBE32()); }

  // Consumes four bytes and fails unless they equal the tag.
  bool expectTag(const char (&tag)[5]) {
    if (!require(4)) return false;
    bool same = std::memcmp(pos_, tag, 4) == 0;
    skip(4);
    if (!same) failed_ = true;
    return same;
  }

  const uint8_t* position() const { return pos_; }

 private:
  static float bitsToFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }

  const uint8_t* pos_;
  size_t remaining_;
  bool failed_ = false;
};

}  // namespace vexel
