#pragma once
// Guards of values a caller has already limited. A slip is a fatal trap in the checked
// builds (debug and sanitizers, where the death tests run); a release build clamps and
// carries on, since a trap on the audio thread would take the whole host down.
#include <cstdint>

#include "vexel/core/alloc.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VEXEL_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VEXEL_SANITIZED 1
#endif

namespace vexel {

#if !defined(NDEBUG) || defined(VEXEL_SANITIZED)
inline constexpr bool kCheckedBuild = true;
#else
inline constexpr bool kCheckedBuild = false;
#endif

// value when it lies in [lo, hi]; otherwise a trap, or in release builds the nearer end
// (lo for NaN).
template <typename T>
T guardRange(T value, T lo, T hi, const char* what) {
  if (value >= lo && value <= hi) return value;
  if constexpr (kCheckedBuild) fatalTrap(what);
  return value > hi ? hi : lo;
}

}  // namespace vexel
