#pragma once
// The lock of the system: a recursive critical section (spin count 40), created when
// its owner is constructed and installed with a compare-and-swap.
#include <atomic>

#include "vexel/core/platform.h"

namespace vexel {

class LazyMutex {
 public:
  static constexpr uint32_t kSpinCount = 40;

  constexpr LazyMutex() = default;
  LazyMutex(const LazyMutex&) = delete;
  LazyMutex& operator=(const LazyMutex&) = delete;
  ~LazyMutex() { destroy(); }

  // Create-if-absent; a thread that loses the race deletes its own section.
  void create();
  // Harmless when already destroyed.
  void destroy();
  bool created() const { return handle_.load(std::memory_order_acquire) != nullptr; }

  void lock() { platform::enterCriticalSection(handle_.load(std::memory_order_acquire)); }
  bool tryLock() { return platform::tryEnterCriticalSection(handle_.load(std::memory_order_acquire)); }
  void unlock() { platform::leaveCriticalSection(handle_.load(std::memory_order_acquire)); }

 private:
  std::atomic<platform::CriticalSection*> handle_{nullptr};
};

class LockGuard {
 public:
  explicit LockGuard(LazyMutex& m) : m_(m) { m_.lock(); }
  ~LockGuard() { m_.unlock(); }
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;

 private:
  LazyMutex& m_;
};

}  // namespace vexel
