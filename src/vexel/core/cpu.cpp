#include "vexel/core/cpu.h"

#include <cpuid.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace vexel::cpu {
namespace {

// AVX state must be enabled by the operating system (XCR0 bits 1 and 2), not only
// reported by the processor.
bool osSavesAvxState() {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  const bool osxsave = (ecx & bit_OSXSAVE) != 0, avx = (ecx & bit_AVX) != 0;
  if (!osxsave || !avx) return false;
  uint32_t xcr0Low = 0, xcr0High = 0;
  __asm__("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
  return (xcr0Low & 0x6) == 0x6;
}

bool processorHasAvx2() {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  return (ebx & bit_AVX2) != 0;
}

bool forcedToBaseline() {
  const char* v = std::getenv("HALVERD_SIMD");
  return v != nullptr && std::strcmp(v, "sse2") == 0;
}

// 0: not decided yet; otherwise the level plus one.
std::atomic<int> decidedLevel{0};

}  // namespace

SimdLevel supportedSimdLevel() {
  return osSavesAvxState() && processorHasAvx2() ? SimdLevel::Avx2 : SimdLevel::Sse2;
}

SimdLevel simdLevel() {
  int level = decidedLevel.load(std::memory_order_relaxed);
  if (level == 0) {
    // Racing first callers decide the same value, so a plain store is enough.
    level = 1 + int(forcedToBaseline() ? SimdLevel::Sse2 : supportedSimdLevel());
    decidedLevel.store(level, std::memory_order_relaxed);
  }
  return SimdLevel(level - 1);
}

}  // namespace vexel::cpu
