#pragma once
// The bits of a design's inputs, so that a design whose inputs have not changed since the
// last chunk is not computed again. Bits rather than ==: equal bits always give the same
// design (NaN included), while 0 and -0 compare equal and may not.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace halverd {

template <size_t N>
class DesignInputs {
 public:
  // Whether these inputs differ from the last ones given since forget(); remembers them.
  bool changed(const std::array<float, N>& inputs) {
    std::array<uint32_t, N> bits;
    for (size_t i = 0; i < N; ++i) bits[i] = std::bit_cast<uint32_t>(inputs[i]);
    if (known_ && bits == bits_) return false;
    bits_ = bits;
    known_ = true;
    return true;
  }
  void forget() { known_ = false; }

 private:
  std::array<uint32_t, N> bits_{};
  bool known_ = false;
};

// The same for a whole struct of 32-bit floats and integers (no padding), compared as bytes.
template <typename T>
class DesignRecord {
 public:
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % 4 == 0);

  bool changed(const T& inputs) {
    if (known_ && std::memcmp(&inputs, &last_, sizeof(T)) == 0) return false;
    std::memcpy(&last_, &inputs, sizeof(T));
    known_ = true;
    return true;
  }
  void forget() { known_ = false; }

 private:
  T last_{};
  bool known_ = false;
};

}  // namespace halverd
