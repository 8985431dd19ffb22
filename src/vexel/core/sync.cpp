#include "vexel/core/sync.h"

namespace vexel {

void LazyMutex::create() {
  if (handle_.load(std::memory_order_acquire)) return;
  platform::CriticalSection* fresh = platform::createCriticalSection(kSpinCount);
  platform::CriticalSection* expected = nullptr;
  if (!handle_.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel))
    platform::destroyCriticalSection(fresh);
}

void LazyMutex::destroy() {
  platform::CriticalSection* current = handle_.load(std::memory_order_acquire);
  if (current && handle_.compare_exchange_strong(current, nullptr, std::memory_order_acq_rel))
    platform::destroyCriticalSection(current);
}

}  // namespace vexel
