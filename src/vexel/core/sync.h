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
  platform::CriticalSection* native() const { return handle_.load(std::memory_order_acquire); }

 private:
  std::atomic<platform::CriticalSection*> handle_{nullptr};
};

// Lets a thread sleep, with an optional time-out, until another thread notifies it.
// Built on the platform's native condition variable: a waiter that has released the
// lock can never miss a notify issued after that release. Created by its owner's
// constructor, like the lock it is used with.
class ConditionVariable {
 public:
  constexpr ConditionVariable() = default;
  ConditionVariable(const ConditionVariable&) = delete;
  ConditionVariable& operator=(const ConditionVariable&) = delete;
  ~ConditionVariable() { destroy(); }

  void create();
  // Harmless when already destroyed.
  void destroy();

  // The caller holds `mutex` exactly once; it is released while waiting and held again
  // on return. timeoutMs = -1 waits without limit. Returns false when the wait timed out.
  // Wake-ups can be spurious: callers wait in a loop on their own condition.
  bool wait(int32_t timeoutMs, LazyMutex& mutex);
  // Wakes one waiter, or all current waiters; nothing happens when no one waits.
  void notify(bool all);

 private:
  std::atomic<platform::ConditionVar*> handle_{nullptr};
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
