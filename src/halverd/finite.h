#pragma once
// Per-chunk control values reach the filters through these, so that a NaN or infinite
// parameter can neither blow a filter up nor move a read outside its buffer.
namespace halverd {

// x limited to [lo, hi]; NaN becomes 0 (then limited).
constexpr float clampFinite(float x, float lo, float hi) {
  if (!(x == x)) x = 0.0f;
  return x < lo ? lo : (x > hi ? hi : x);
}

}  // namespace halverd
