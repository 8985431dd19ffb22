#pragma once
// The engine's transcendental functions, built from IEEE additions, multiplications,
// divisions and square roots only, so that a design or a sample has the same bits with
// every C runtime (glibc, and mingw-w64's x87 routines, which are also slow). Each works in
// double; the float forms round the double result once, which is the correctly rounded
// float in all but rare ties, as the C runtimes' float functions give. All are constexpr
// (asinh with GCC only), so that a constant's value is the one the same call computes at
// run time.
//
// Error bounds against the exact value, in units of the double result's last place (ulp),
// over the stated domains (tests/tolvar/dsp/ieeemath_test.cpp checks them against long
// double on both builds):
//   exp, log, sin, cos      1 ulp        (sin, cos for |x| <= 1e5)
//   log10, tan              3 ulp        (tan for |x| <= 1e5, away from its poles)
//   expm1, log1p            4 ulp
//   pow(x, y), x > 0        2 + 2 |y ln x| ulp (|y| for integer |y| <= 4)
//   sinh, cosh, asinh       4 ulp
#include <bit>
#include <cstdint>

namespace tolvar::dsp::ieee {

namespace detail {

constexpr uint64_t bitsOf(double v) { return std::bit_cast<uint64_t>(v); }
constexpr double fromBits(uint64_t b) { return std::bit_cast<double>(b); }

// 2^n for n in -1022 .. 1023.
constexpr double powerOfTwo(int32_t n) { return fromBits(uint64_t(int64_t(n) + 1023) << 52); }

// Round to the nearest integer, ties to even, for |x| < 2^51: exact, and with no call.
constexpr double roundToInteger(double x) {
  constexpr double kShift = 6755399441055744.0;  // 1.5 x 2^52
  return (x + kShift) - kShift;  // not folded to x: the build never reassociates
}

constexpr double kInf = __builtin_inf();
constexpr double kNaN = __builtin_nan("");
// ln 2 in two parts; the first has 42 significant bits, so k x kLn2Hi is exact for |k| < 2^11.
constexpr double kLn2Hi = 0x1.62e42fefa3800p-1;
constexpr double kLn2Lo = 0x1.ef35793c76730p-45;
constexpr double kLog2e = 1.4426950408889634;
constexpr double kInvLn10 = 0.4342944819032518;
// pi / 2 in three parts; the first two have 33 significant bits, so n times either is exact
// for |n| < 2^20.
constexpr double kHalfPi1 = 0x1.921fb54400000p+0;
constexpr double kHalfPi2 = 0x1.0b4611a600000p-34;
constexpr double kHalfPi3 = 0x1.3198a2e037073p-69;
constexpr double kTwoOverPi = 0.6366197723675814;
// exp's finite range: infinity above, 0 below.
constexpr double kExpLargest = 709.782712893384;
constexpr double kExpSmallest = -745.1332191019412;

// e^r - 1 for |r| <= ln 2 / 2: its Taylor series to r^14, whose remainder is below 2^-60 of it.
constexpr double expm1Reduced(double r) {
  double p = 1.0 / 87178291200.0;  // 1 / 14!
  p = 1.0 / 6227020800.0 + r * p;
  p = 1.0 / 479001600.0 + r * p;
  p = 1.0 / 39916800.0 + r * p;
  p = 1.0 / 3628800.0 + r * p;
  p = 1.0 / 362880.0 + r * p;
  p = 1.0 / 40320.0 + r * p;
  p = 1.0 / 5040.0 + r * p;
  p = 1.0 / 720.0 + r * p;
  p = 1.0 / 120.0 + r * p;
  p = 1.0 / 24.0 + r * p;
  p = 1.0 / 6.0 + r * p;
  p = 0.5 + r * p;
  return r + r * r * p;
}

// sin and cos of hi + lo for |hi| <= pi / 4, |lo| below an ulp of hi: their Taylor series
// (remainders below 2^-58), the first-order effect of lo added in.
constexpr double sinReduced(double hi, double lo) {
  const double z = hi * hi, v = z * hi;
  double p = -1.0 / 121645100408832000.0;  // -1 / 19!
  p = 1.0 / 355687428096000.0 + z * p;
  p = -1.0 / 1307674368000.0 + z * p;
  p = 1.0 / 6227020800.0 + z * p;
  p = -1.0 / 39916800.0 + z * p;
  p = 1.0 / 362880.0 + z * p;
  p = -1.0 / 5040.0 + z * p;
  p = 1.0 / 120.0 + z * p;
  // hi - hi^3 / 6 + hi^5 p + lo (1 - hi^2 / 2), the small terms summed first.
  return hi - ((z * (0.5 * lo - v * p) - lo) - v * (-1.0 / 6.0));
}

constexpr double cosReduced(double hi, double lo) {
  const double z = hi * hi;
  double q = 1.0 / 6402373705728000.0;  // 1 / 18!
  q = -1.0 / 20922789888000.0 + z * q;
  q = 1.0 / 87178291200.0 + z * q;
  q = -1.0 / 479001600.0 + z * q;
  q = 1.0 / 3628800.0 + z * q;
  q = -1.0 / 40320.0 + z * q;
  q = 1.0 / 720.0 + z * q;
  q = -1.0 / 24.0 + z * q;
  q = -q;  // 1/24 - z/720 + ...
  // 1 - z/2 + z^2 q - hi lo: the rounding of 1 - z/2 is carried into the small part.
  const double hz = 0.5 * z;
  const double w = 1.0 - hz;
  return w + (((1.0 - w) - hz) + (z * z * q - hi * lo));
}

// x = n pi / 2 + hi + lo with |hi| <= pi / 4 (a little more near |x| = 1e5); returns n mod 4.
constexpr int32_t reduceQuarterTurns(double x, double& hi, double& lo) {
  const double n = roundToInteger(x * kTwoOverPi);
  const double a = x - n * kHalfPi1;  // exact: n kHalfPi1 is, and lies within a factor 2 of x
  // a - n kHalfPi2 as a sum of two doubles (both parts of the product are exact).
  const double b = -(n * kHalfPi2);
  const double r = a + b;
  const double bPart = r - a;
  const double tail = (a - (r - bPart)) + (b - bPart);
  const double low = tail - n * kHalfPi3;
  hi = r + low;
  lo = (r - hi) + low;
  return int32_t(int64_t(n) & 3);
}

}  // namespace detail

// e^x for every double: 0 below -745.14, infinity above 709.78, NaN for NaN.
constexpr double exp(double x) {
  if (!(x <= detail::kExpLargest)) return x != x ? x : detail::kInf;
  if (x < detail::kExpSmallest) return 0.0;
  const double k = detail::roundToInteger(x * detail::kLog2e);
  const double r = (x - k * detail::kLn2Hi) - k * detail::kLn2Lo;
  const double p = 1.0 + detail::expm1Reduced(r);
  const int32_t whole = int32_t(k);
  const int32_t half = whole / 2;  // two steps, so that neither factor leaves the normal range
  return p * detail::powerOfTwo(half) * detail::powerOfTwo(whole - half);
}

// Natural logarithm: -infinity at 0, NaN below 0 and for NaN, infinity at infinity.
constexpr double log(double x) {
  if (!(x > 0.0)) return x == 0.0 ? -detail::kInf : detail::kNaN;
  if (x == detail::kInf) return x;
  uint64_t bits = detail::bitsOf(x);
  int32_t exponent = int32_t(bits >> 52) - 1023;
  if (exponent == -1023) {  // subnormal: scaled into the normal range first
    bits = detail::bitsOf(x * 18014398509481984.0);  // 2^54
    exponent = int32_t(bits >> 52) - 1023 - 54;
  }
  // x = 2^e m with m in [sqrt(1/2), sqrt 2), and f = m - 1 exactly.
  uint64_t mantissa = (bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull;
  if (mantissa > 0x3FF6A09E667F3BCDull) {  // above sqrt 2: halved
    mantissa -= 0x0010000000000000ull;
    exponent += 1;
  }
  const double f = detail::fromBits(mantissa) - 1.0;
  // log(1 + f) = 2 atanh(s), s = f / (2 + f); |s| < 0.1716, the series to s^21 (remainder
  // below 2^-62 of the result).
  const double s = f / (2.0 + f);
  const double z = s * s;
  double R = 2.0 / 21.0;
  R = 2.0 / 19.0 + z * R;
  R = 2.0 / 17.0 + z * R;
  R = 2.0 / 15.0 + z * R;
  R = 2.0 / 13.0 + z * R;
  R = 2.0 / 11.0 + z * R;
  R = 2.0 / 9.0 + z * R;
  R = 2.0 / 7.0 + z * R;
  R = 2.0 / 5.0 + z * R;
  R = 2.0 / 3.0 + z * R;
  R = z * R;
  // log(1 + f) = f - (f^2 / 2 - s (f^2 / 2 + R)), with e ln 2 added in two parts.
  const double hfsq = 0.5 * f * f;
  const double e = double(exponent);
  return e * detail::kLn2Hi - ((hfsq - (s * (hfsq + R) + e * detail::kLn2Lo)) - f);
}

constexpr double log10(double x) { return log(x) * detail::kInvLn10; }

// e^x - 1, exact near 0 to the bound above.
constexpr double expm1(double x) {
  if (x > -0.34657359027997264 && x < 0.34657359027997264) return detail::expm1Reduced(x);
  return exp(x) - 1.0;
}

constexpr double sin(double x) {
  if (x - x != 0.0) return detail::kNaN;  // infinity or NaN
  double hi, lo;
  switch (detail::reduceQuarterTurns(x, hi, lo)) {
    case 0: return detail::sinReduced(hi, lo);
    case 1: return detail::cosReduced(hi, lo);
    case 2: return -detail::sinReduced(hi, lo);
    default: return -detail::cosReduced(hi, lo);
  }
}

constexpr double cos(double x) {
  if (x - x != 0.0) return detail::kNaN;
  double hi, lo;
  switch (detail::reduceQuarterTurns(x, hi, lo)) {
    case 0: return detail::cosReduced(hi, lo);
    case 1: return -detail::sinReduced(hi, lo);
    case 2: return -detail::cosReduced(hi, lo);
    default: return detail::sinReduced(hi, lo);
  }
}

constexpr double tan(double x) {
  if (x - x != 0.0) return detail::kNaN;
  double hi, lo;
  const int32_t n = detail::reduceQuarterTurns(x, hi, lo);
  const double s = detail::sinReduced(hi, lo), c = detail::cosReduced(hi, lo);
  return (n & 1) ? -c / s : s / c;
}

// x^y. Integer y up to 4 in size by products (|y| ulp), so that small powers of small
// integers are exact; others by e^(y ln x). For x < 0 only integer y have a real value (its
// sign by y's parity; |y| >= 2^52 count as even); 0^y is 0 for y > 0, infinity for y < 0;
// x^0 and 1^y are 1.
constexpr double pow(double x, double y) {
  if (y == 0.0 || x == 1.0) return 1.0;
  if (x != x || y != y) return detail::kNaN;
  const double size = y < 0.0 ? -y : y;
  const bool huge = size >= 4503599627370496.0;  // 2^52: an integer, rounding cannot tell
  const bool integer = huge || detail::roundToInteger(y) == y;
  if (integer && size <= 4.0) {
    const double square = x * x;
    const double result = size == 1.0 ? x : size == 2.0 ? square : size == 3.0 ? square * x : square * square;
    return y < 0.0 ? 1.0 / result : result;
  }
  if (x == 0.0) return y > 0.0 ? 0.0 : detail::kInf;
  if (x < 0.0) {
    if (!integer) return detail::kNaN;
    const bool odd = !huge && detail::roundToInteger(0.5 * y) * 2.0 != y;
    const double magnitude = pow(-x, y);
    return odd ? -magnitude : magnitude;
  }
  return exp(y * log(x));
}

// log(1 + x) for x > -1: 1 + x rounded, and the rounding's first-order effect added back.
constexpr double log1p(double x) {
  const double u = 1.0 + x;
  if (u == 1.0) return x;
  if (!(u > 0.0) || u == detail::kInf) return log(u);
  return log(u) + (x - (u - 1.0)) / u;
}

constexpr double sinh(double x) {
  const double m = expm1(x < 0.0 ? -x : x);
  const double v = 0.5 * (m + m / (m + 1.0));
  return x < 0.0 ? -v : v;
}

constexpr double cosh(double x) {
  const double e = exp(x < 0.0 ? -x : x);
  return 0.5 * (e + 1.0 / e);
}

// asinh for |x| <= 1e150 (beyond, x^2 overflows): log1p(a + a^2 / (1 + sqrt(1 + a^2))).
// clang cannot evaluate __builtin_sqrt in a constant expression and refuses a constexpr
// function that never gives one, so there asinh is computed at run time only.
#if defined(__clang__)
inline double asinh(double x) {
#else
constexpr double asinh(double x) {
#endif
  const double a = x < 0.0 ? -x : x;
  const double v = log1p(a + a * a / (1.0 + __builtin_sqrt(1.0 + a * a)));
  return x < 0.0 ? -v : v;
}

// The float forms, as the C runtime's float overloads are called.
constexpr float exp(float x) { return float(exp(double(x))); }
constexpr float log(float x) { return float(log(double(x))); }
constexpr float log10(float x) { return float(log10(double(x))); }
constexpr float pow(float x, float y) { return float(pow(double(x), double(y))); }
constexpr float sin(float x) { return float(sin(double(x))); }
constexpr float cos(float x) { return float(cos(double(x))); }

}  // namespace tolvar::dsp::ieee
