#pragma once
// Counts every malloc, calloc and realloc, and every blocking entry into a lock, made by
// the thread that started counting (other threads, such as the editor's idle workers,
// are not the audio thread's doing). The program links with the GNU linker's wrapping of
// those symbols; include this in exactly one of its source files.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "vexel/core/platform.h"

namespace halverd::testing {
inline std::atomic<uint64_t> countedThread{0};
inline std::atomic<int> allocations{0};
inline std::atomic<int> lockWaits{0};
inline std::atomic<int> largeReallocations{0};  // 64 KiB or more
inline void startCounting() { countedThread = vexel::platform::currentThreadId(); }
inline void stopCounting() { countedThread = 0; }
inline bool counting() { return countedThread.load() == vexel::platform::currentThreadId(); }
}  // namespace halverd::testing

extern "C" {
void* __real_malloc(size_t);
void* __real_calloc(size_t, size_t);
void* __real_realloc(void*, size_t);
void* __wrap_malloc(size_t n) {
  if (halverd::testing::counting()) ++halverd::testing::allocations;
  return __real_malloc(n);
}
void* __wrap_calloc(size_t n, size_t s) {
  if (halverd::testing::counting()) ++halverd::testing::allocations;
  return __real_calloc(n, s);
}
void* __wrap_realloc(void* p, size_t n) {
  if (halverd::testing::counting()) {
    ++halverd::testing::allocations;
    if (n >= 65536) ++halverd::testing::largeReallocations;
  }
  return __real_realloc(p, n);
}
}

namespace vexel::platform {
struct CriticalSection;
}
extern "C" void __real__ZN5vexel8platform20enterCriticalSectionEPNS0_15CriticalSectionE(
    vexel::platform::CriticalSection*);
extern "C" void __wrap__ZN5vexel8platform20enterCriticalSectionEPNS0_15CriticalSectionE(
    vexel::platform::CriticalSection* cs) {
  if (halverd::testing::counting()) ++halverd::testing::lockWaits;
  __real__ZN5vexel8platform20enterCriticalSectionEPNS0_15CriticalSectionE(cs);
}
