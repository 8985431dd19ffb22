#pragma once
// Counts consecutive exactly-zero samples; once 60 seconds of them have passed, a
// silent chunk is skipped. A fresh reset starts closed, so silence after a reset is
// output as zeros at once.
#include <cstdint>

#include "vexel/core/convert.h"

namespace halverd {

class SilenceGate {
 public:
  static constexpr double kSeconds = 60.0;

  void reset(double sampleRate) {
    limit_ = vexel::saturateToInt32(kSeconds * sampleRate + 0.5);
    count_ = limit_;
  }

  // Feeds one chunk of two channels (-0.0 counts as silence, NaN as sound). Returns
  // true when the chunk is silent and the gate had already seen the limit: the caller
  // then outputs zeros and leaves its processing state untouched.
  bool skipChunk(const float* a, const float* b, int32_t frames) {
    if (!allZero(a, frames) || !allZero(b, frames)) {
      count_ = 0;
      return false;
    }
    int64_t old = count_;
    count_ = old + frames;
    return old >= limit_;
  }

  int64_t count() const { return count_; }
  int64_t limit() const { return limit_; }

 private:
  static bool allZero(const float* x, int32_t frames) {
    for (int32_t i = 0; i < frames; ++i)
      if (!(x[i] == 0.0f)) return false;
    return true;
  }

  int64_t count_ = 0;
  int64_t limit_ = 0;
};

}  // namespace halverd
