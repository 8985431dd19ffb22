#pragma once
// TimedFIFO: carries display data from the audio thread to the editor without either
// side waiting. The producer pushes items as they are made (keeping every n-th); the
// consumer, once per frame, reads the oldest items and then drops as many as were
// produced, at the producer's stated rate, in the time since its last read, so that a
// display keeps pace with the audio whatever its frame rate. Both sides only try the
// lock: a push that finds it busy is dropped, a read that finds it busy returns 0.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "vexel/core/alloc.h"
#include "vexel/core/convert.h"
#include "vexel/core/sync.h"

namespace vexel {

template <typename T>
class TimedFIFO {
  static_assert(std::is_trivially_copyable_v<T>, "items are copied as bytes");

 public:
  constexpr TimedFIFO() = default;
  TimedFIFO(const TimedFIFO&) = delete;
  TimedFIFO& operator=(const TimedFIFO&) = delete;
  ~TimedFIFO() {
    std::free(storage_);
    lock_.destroy();
  }

  // Both counts must be powers of two (slots and kept items are found by masking);
  // capacity 0 frees the storage, after which pushes and reads do nothing. Must not run
  // concurrently with either side. The item rate is kept.
  void initialize(uint32_t capacity, uint32_t subsampling) {
    if ((capacity & (capacity - 1)) != 0 || capacity > (1u << 31)) fatalTrap("TimedFIFO capacity must be a power of two");
    if (subsampling == 0 || (subsampling & (subsampling - 1)) != 0) fatalTrap("TimedFIFO subsampling must be a power of two");
    mask_ = capacity - 1;
    count_ = 0;
    readIndex_ = 0;
    subsampleCounter_ = 0;
    subsampleMask_ = subsampling - 1;
    inverseSubsampling_ = 1.0f / float(subsampling);
    if (capacity == 0) {
      std::free(storage_);
      storage_ = nullptr;
    } else {
      storage_ = static_cast<T*>(reallocOrDie(storage_, size_t(capacity) * sizeof(T)));
    }
    capacity_ = capacity;
    lock_.create();
    elapsed_ = 0.0f;
    fractionalDrop_ = 0.0f;
  }

  // Producer side (audio thread): never waits, never allocates. itemRate is items per
  // second before subsampling.
  void pushData(const T* items, uint32_t n, float itemRate) {
    itemRate_.exchange(itemRate, std::memory_order_relaxed);
    if (!lock_.created() || !lock_.tryLock()) return;
    if (capacity_ != 0) {
      for (uint32_t i = 0; i < n; ++i) {
        if ((++subsampleCounter_ & subsampleMask_) != 0) continue;
        storage_[(count_ + readIndex_) & mask_] = items[i];
        if (count_ < capacity_)
          ++count_;
        else
          ++readIndex_;  // the oldest item was overwritten
      }
    }
    lock_.unlock();
  }

  // Consumer side (UI thread): copies up to `maximum` of the oldest items, oldest first,
  // then drops what the producer made during the time accumulated since the last read
  // that found items (at most all but `minimumKept` of them). Returns the number copied;
  // items copied but not dropped are copied again by the next read.
  uint32_t readOldestAndDrop(uint32_t maximum, T* destination, double elapsedSeconds, uint32_t minimumKept) {
    // Counted at 1.01 per second, and also while the lock is busy or the FIFO empty.
    elapsed_ = float(double(elapsed_) + elapsedSeconds * 1.01);
    if (!lock_.created() || !lock_.tryLock()) return 0;
    uint32_t n = count_ < maximum ? count_ : maximum;
    if (n == 0) {
      lock_.unlock();
      return 0;
    }
    uint32_t keep = minimumKept < n ? minimumKept : n - 1;
    for (uint32_t i = 0; i < n; ++i) destination[i] = storage_[(readIndex_ + i) & mask_];

    float due = itemRate_.load(std::memory_order_relaxed) * elapsed_ * inverseSubsampling_ + fractionalDrop_;
    float most = float(count_ - keep);
    if (!(due > 0.0f)) due = 0.0f;  // also a NaN rate or time
    if (due > most) due = most;
    uint32_t drop = uint32_t(saturateCast<int64_t>(due));
    fractionalDrop_ = due - float(drop);
    elapsed_ = 0.0f;
    count_ -= drop;
    readIndex_ += drop;
    lock_.unlock();
    return n;
  }

 private:
  friend struct TimedFIFOTestAccess;

  uint32_t capacity_ = 0;
  T* storage_ = nullptr;
  uint32_t count_ = 0;
  // Ever-growing counters: unsigned, so that they wrap after hours of audio; every use
  // masks them with a power of two, which divides 2^32.
  uint32_t readIndex_ = 0;
  uint32_t subsampleCounter_ = 0;
  std::atomic<float> itemRate_{44100.0f};  // written outside the lock
  uint32_t mask_ = 0;
  uint32_t subsampleMask_ = 0;
  float inverseSubsampling_ = 1.0f;
  LazyMutex lock_;  // guards everything but the item rate and the consumer's time
  float elapsed_ = 0.0f;         // consumer only
  float fractionalDrop_ = 0.0f;  // part of an item not yet dropped
};

}  // namespace vexel
