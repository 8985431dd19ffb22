#pragma once
// Conversions that C++ leaves undefined but the plug-in needs defined: float to integer
// saturates (NaN gives 0), and counters wrap modulo 2^N.
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace vexel {

// Truncates toward zero, clamps to Int's range; NaN maps to 0.
template <typename Int, typename Float>
constexpr Int saturateCast(Float x) {
  static_assert(std::is_integral_v<Int> && std::is_floating_point_v<Float>);
  if (!(x == x)) return 0;
  constexpr Float lo = Float(std::numeric_limits<Int>::min());
  // 2^N as a float is exact; anything at or above it is out of range.
  constexpr Float hiExclusive = Float(std::numeric_limits<Int>::max() / 2 + 1) * Float(2);
  if (x <= lo) return std::numeric_limits<Int>::min();
  if (x >= hiExclusive) return std::numeric_limits<Int>::max();
  return Int(x);
}

template <typename Float>
constexpr int32_t saturateToInt32(Float x) { return saturateCast<int32_t>(x); }
template <typename Float>
constexpr int64_t saturateToInt64(Float x) { return saturateCast<int64_t>(x); }

// Rounds to nearest (halves away from zero, as lround) with saturation.
template <typename Int, typename Float>
inline Int saturateRound(Float x) { return saturateCast<Int>(std::round(x)); }

// Floor with saturation.
template <typename Int, typename Float>
inline Int saturateFloor(Float x) { return saturateCast<Int>(std::floor(x)); }

// Two's-complement wrapping arithmetic on signed counters.
template <typename Int>
constexpr Int wrappingAdd(Int a, Int b) {
  using U = std::make_unsigned_t<Int>;
  return Int(U(a) + U(b));
}
template <typename Int>
constexpr Int wrappingSub(Int a, Int b) {
  using U = std::make_unsigned_t<Int>;
  return Int(U(a) - U(b));
}
template <typename Int>
constexpr Int wrappingMul(Int a, Int b) {
  using U = std::make_unsigned_t<Int>;
  return Int(U(a) * U(b));
}

}  // namespace vexel
