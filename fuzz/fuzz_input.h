#pragma once
// A fuzzer's input read as a stream of values; past the end every read gives zeros.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzz {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : p_(data), n_(size) {}
  bool empty() const { return n_ == 0; }
  uint8_t byte() {
    if (!n_) return 0;
    --n_;
    return *p_++;
  }
  // Little-endian.
  uint32_t u32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(byte()) << (8 * i);
    return v;
  }
  int32_t i32() { return int32_t(u32()); }
  std::vector<uint8_t> bytes(size_t count) {
    count = count < n_ ? count : n_;
    std::vector<uint8_t> out(p_, p_ + count);
    p_ += count;
    n_ -= count;
    return out;
  }

 private:
  const uint8_t* p_;
  size_t n_;
};

}  // namespace fuzz
