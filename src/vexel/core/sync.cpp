/*
 * Creates and releases the native lock and condition variable, each held in an atomic pointer
 * where null means not created. Acquire loads pair with the releasing exchange, so a thread that
 * sees the pointer also sees an initialised object. wait and notify pass the pointer on unchecked,
 * so create must come first.
 */
#include "vexel/core/sync.h"

namespace vexel {

namespace {

// Create-if-absent: the thread that loses the compare-and-swap releases its own object.
template <typename T, typename Make, typename Release>
void installOnce(std::atomic<T*>& slot, Make make, Release release) {
  // A repeated create keeps the existing object, which TimedFIFO::initialize relies on when it
  // runs again.
  if (slot.load(std::memory_order_acquire)) return;
  T* fresh = make();
  T* expected = nullptr;
  if (!slot.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) release(fresh);
}

// Only the thread whose compare-and-swap takes the object out releases it.
template <typename T, typename Release>
void uninstall(std::atomic<T*>& slot, Release release) {
  // TraceProfiler destroys its lock explicitly; the lock's own destructor then comes here again
  // and finds null.
  T* current = slot.load(std::memory_order_acquire);
  if (current && slot.compare_exchange_strong(current, nullptr, std::memory_order_acq_rel)) release(current);
}

}  // namespace

void LazyMutex::create() {
  installOnce(
      handle_, [] { return platform::createCriticalSection(kSpinCount); }, platform::destroyCriticalSection);
}

void LazyMutex::destroy() { uninstall(handle_, platform::destroyCriticalSection); }

void ConditionVariable::create() { installOnce(handle_, platform::createConditionVar, platform::destroyConditionVar); }

void ConditionVariable::destroy() { uninstall(handle_, platform::destroyConditionVar); }

bool ConditionVariable::wait(int32_t timeoutMs, LazyMutex& mutex) {
  return platform::waitConditionVar(handle_.load(std::memory_order_acquire), mutex.native(), timeoutMs);
}

void ConditionVariable::notify(bool all) { platform::wakeConditionVar(handle_.load(std::memory_order_acquire), all); }

}  // namespace vexel
