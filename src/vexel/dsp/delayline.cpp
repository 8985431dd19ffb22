#include "vexel/dsp/delayline.h"

#include <cstdlib>
#include <cstring>

#include "vexel/core/alloc.h"

namespace vexel::dsp {

namespace {
// Beyond this the mirror offset half = mask + 1 no longer fits in 32 bits.
constexpr int32_t kLargestCapacity = (int32_t(1) << 30) - 1;
}  // namespace

void DelayLine::initialize(int32_t capacity) {
  if (capacity < 0) fatalTrap("DelayLine: negative capacity");
  if (capacity > kLargestCapacity) fatalOutOfMemory();
  uint32_t mask = uint32_t(capacity);
  mask |= mask >> 1;
  mask |= mask >> 2;
  mask |= mask >> 4;
  mask |= mask >> 8;
  mask |= mask >> 16;
  mask_ = int32_t(mask);
  half_ = mask_ + 1;
  storageLength_ = 2 * size_t(half_);
  // The old contents are not wanted: a fresh zeroed block costs no copy, and large ones
  // come zeroed from the system.
  std::free(storage_);
  storage_ = static_cast<float*>(callocOrDie(storageLength_, sizeof(float)));
  index_ = mask_;
  capacity_ = capacity;
}

void DelayLine::release() {
  std::free(storage_);
  storage_ = nullptr;
  storageLength_ = 0;
}

void DelayLine::clear() {
  if (storage_) std::memset(storage_, 0, storageLength_ * sizeof(float));
}

void DelayLine::copyIn(const float* in, int32_t n) {
  if (n <= 0) return;
  int32_t m = n < capacity_ + 1 ? n : capacity_ + 1;
  in += n - m;
  int32_t start = (index_ + 1) & mask_;
  // Up to the end of the ring, then the rest from position 0; each run goes to both copies.
  int32_t first = m < half_ - start ? m : half_ - start;
  std::memcpy(storage_ + start, in, size_t(first) * sizeof(float));
  std::memcpy(storage_ + start + half_, in, size_t(first) * sizeof(float));
  int32_t rest = m - first;
  if (rest > 0) {
    std::memcpy(storage_, in + first, size_t(rest) * sizeof(float));
    std::memcpy(storage_ + half_, in + first, size_t(rest) * sizeof(float));
  }
  index_ = (index_ + m) & mask_;
}

}  // namespace vexel::dsp
