#pragma once
// Reaches a TimedFIFO's lock and counters, to hold the lock as the other side would and
// to start the counters near their wrap point.
#include <cstdint>

#include "vexel/core/ringbuf.h"

namespace vexel {

struct TimedFIFOTestAccess {
  template <typename T>
  static LazyMutex& lock(TimedFIFO<T>& f) { return f.lock_; }
  template <typename T>
  static uint32_t count(const TimedFIFO<T>& f) { return f.count_; }
  template <typename T>
  static uint32_t readIndex(const TimedFIFO<T>& f) { return f.readIndex_; }
  template <typename T>
  static void startCountersAt(TimedFIFO<T>& f, uint32_t readIndex, uint32_t subsampleCounter) {
    f.readIndex_ = readIndex;
    f.subsampleCounter_ = subsampleCounter;
  }
};

}  // namespace vexel
