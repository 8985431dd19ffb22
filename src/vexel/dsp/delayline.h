#pragma once
// Mirrored ring of 32-bit samples: each sample is stored twice, half a buffer apart, so
// any run of up to capacity + 1 recent samples is one contiguous span (no wrap test).
#include <cstddef>
#include <cstdint>

namespace vexel::dsp {

class DelayLine {
 public:
  constexpr DelayLine() = default;
  DelayLine(const DelayLine&) = delete;
  DelayLine& operator=(const DelayLine&) = delete;
  ~DelayLine() { release(); }

  // Sizes the ring for delays up to capacity samples and clears it. The only call that
  // allocates; a negative capacity is a fatal trap, a failed allocation is fatal.
  void initialize(int32_t capacity);
  void release();
  // Zeroes every stored sample; allocates nothing.
  void clear();

  void feedSample(float x) {
    index_ = (index_ + 1) & mask_;
    storage_[index_] = x;
    storage_[index_ + half_] = x;
  }

  // Appends n samples, oldest first; only the last capacity + 1 of them can ever be read,
  // so only those are stored. A few samples are stored one by one, cheaper than the copies;
  // one (a host's one-frame call) without the checks.
  void feedBuffer(const float* in, int32_t n) {
    if (n == 1) {
      feedSample(in[0]);
      return;
    }
    if (n <= kShortFeed && n <= capacity_ + 1) {
      if (index_ + n <= mask_) {  // no wrap: both copies are runs of n
        float* lower = storage_ + index_ + 1;
        float* upper = lower + half_;
        for (int32_t i = 0; i < n; ++i) lower[i] = upper[i] = in[i];
        index_ += n;
        return;
      }
      for (int32_t i = 0; i < n; ++i) feedSample(in[i]);
    } else {
      copyIn(in, n);
    }
  }

  // The sample written delay samples before the newest (0 = newest), delay in [0, half - 1].
  float read(int32_t delay) const { return storage_[index_ + half_ - delay]; }

  // The n samples ending delay samples before the newest, oldest first; valid while
  // delay + n - 1 <= capacity.
  const float* block(int32_t delay, int32_t n) const { return storage_ + (index_ + half_ - delay - n + 1); }

  // The newest sample's upper copy: newest()[-d] is the sample d writes back, for
  // d in [0, half - 1]. Interpolating readers index around it without wrapping.
  const float* newest() const { return storage_ + index_ + half_; }

  size_t storageLength() const { return storageLength_; }
  const float* storage() const { return storage_; }
  int32_t index() const { return index_; }
  int32_t half() const { return half_; }
  int32_t mask() const { return mask_; }
  int32_t capacity() const { return capacity_; }

 private:
  static constexpr int32_t kShortFeed = 8;
  void copyIn(const float* in, int32_t n);

  size_t storageLength_ = 0;
  float* storage_ = nullptr;
  int32_t index_ = 0;
  int32_t half_ = 0;
  int32_t mask_ = 0;
  int32_t capacity_ = 0;
};

}  // namespace vexel::dsp
