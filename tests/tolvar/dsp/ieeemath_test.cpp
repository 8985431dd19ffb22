#include "tolvar/dsp/ieeemath.h"
#include "tolvar/dsp/ieeemath_sse2.h"
#include "tolvar/dsp/ieeemath_avx2.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>

namespace tolvar::dsp {
namespace {

using Long = long double;

// The reference needs the 64-bit significand; a process whose x87 unit rounds to 53 bits
// would make it no better than the functions it checks.
TEST(IeeeMath, TheReferenceHasMorePrecisionThanDouble) {
  volatile Long one = 1.0L;
  volatile Long tiny = Long(DBL_EPSILON) / 1024.0L;
  EXPECT_NE(one + tiny, one);
}

// One unit in the last place of the double nearest v (subnormals included).
Long ulpOf(Long v) {
  const double d = double(std::fabs(v));
  if (d < DBL_MIN) return Long(std::numeric_limits<double>::denorm_min());
  int e;
  std::frexp(d, &e);
  return std::ldexp(1.0L, e - 53);
}

// sin and cos of x reduced to |r| <= pi / 4 in long double first: the x87 routines are
// accurate there, but reduce large arguments with a 66-bit pi.
Long reducedQuarterTurns(Long x, int& n) {
  // pi / 2 in parts whose products with k stay exact or nearly: 33, 33, 53 and 53 bits.
  constexpr Long kPart1 = 0x1.921fb544p+0L;
  constexpr Long kPart2 = 0x1.0b4611a6p-34L;
  constexpr Long kPart3 = 0x1.3198a2e037073p-69L;
  constexpr Long kPart4 = 0x1.129024e088a68p-123L;
  const Long k = std::nearbyint(x * 0.636619772367581343076L);
  n = int(int64_t(k) & 3);
  return (((x - k * kPart1) - k * kPart2) - k * kPart3) - k * kPart4;
}
Long referenceSin(Long x) {
  int n;
  const Long r = reducedQuarterTurns(x, n);
  return n == 0 ? std::sin(r) : n == 1 ? std::cos(r) : n == 2 ? -std::sin(r) : -std::cos(r);
}
Long referenceCos(Long x) {
  int n;
  const Long r = reducedQuarterTurns(x, n);
  return n == 0 ? std::cos(r) : n == 1 ? -std::sin(r) : n == 2 ? -std::cos(r) : std::sin(r);
}

struct Domain {
  double low, high;
  bool logarithmic;  // spaced evenly in log |x| (low and high of one sign)
};

// The largest error of `ours` against `reference` over `count` points of the domain, in ulp.
double largestError(const std::function<double(double)>& ours, const std::function<Long(Long)>& reference,
                    Domain d, int count = 40001) {
  double worst = 0.0;
  for (int i = 0; i < count; ++i) {
    const double t = double(i) / double(count - 1);
    const double x = d.logarithmic ? d.low * std::pow(d.high / d.low, t) : d.low + (d.high - d.low) * t;
    const Long exact = reference(Long(x));
    const double error = double(std::fabs(Long(ours(x)) - exact) / ulpOf(exact));
    if (error > worst) worst = error;
  }
  return worst;
}

TEST(IeeeMath, EachFunctionStaysWithinItsStatedBound) {
  struct Case {
    const char* name;
    std::function<double(double)> ours;
    std::function<Long(Long)> reference;
    Domain domain;
    double boundUlp;
  };
  const Case cases[] = {
      {"exp", [](double x) { return ieee::exp(x); }, [](Long x) { return std::exp(x); }, {-745.0, 709.7, false}, 1.0},
      {"exp near 0", [](double x) { return ieee::exp(x); }, [](Long x) { return std::exp(x); }, {-1.0, 1.0, false}, 1.0},
      {"log", [](double x) { return ieee::log(x); }, [](Long x) { return std::log(x); }, {1e-320, 1e300, true}, 1.0},
      {"log near 1", [](double x) { return ieee::log(x); }, [](Long x) { return std::log(x); }, {0.5, 2.0, false}, 1.0},
      {"log10", [](double x) { return ieee::log10(x); }, [](Long x) { return std::log10(x); }, {1e-30, 1e30, true}, 3.0},
      {"expm1", [](double x) { return ieee::expm1(x); }, [](Long x) { return std::expm1(x); }, {-40.0, 40.0, false}, 4.0},
      {"expm1 near 0", [](double x) { return ieee::expm1(x); }, [](Long x) { return std::expm1(x); }, {-1.0, 1.0, false}, 4.0},
      {"expm1 tiny", [](double x) { return ieee::expm1(x); }, [](Long x) { return std::expm1(x); }, {1e-300, 1e-3, true}, 4.0},
      {"log1p", [](double x) { return ieee::log1p(x); }, [](Long x) { return std::log1p(x); }, {-0.999, 10.0, false}, 4.0},
      {"log1p tiny", [](double x) { return ieee::log1p(x); }, [](Long x) { return std::log1p(x); }, {1e-300, 1e-3, true}, 4.0},
      {"sin", [](double x) { return ieee::sin(x); }, referenceSin, {-1e5, 1e5, false}, 1.0},
      {"sin, a turn", [](double x) { return ieee::sin(x); }, referenceSin, {-7.0, 7.0, false}, 1.0},
      {"sin tiny", [](double x) { return ieee::sin(x); }, referenceSin, {1e-300, 1e-2, true}, 1.0},
      {"cos", [](double x) { return ieee::cos(x); }, referenceCos, {-1e5, 1e5, false}, 1.0},
      {"cos, a turn", [](double x) { return ieee::cos(x); }, referenceCos, {-7.0, 7.0, false}, 1.0},
      {"tan", [](double x) { return ieee::tan(x); }, [](Long x) { return referenceSin(x) / referenceCos(x); },
       {-1.5, 1.5, false}, 3.0},
      {"sinh", [](double x) { return ieee::sinh(x); }, [](Long x) { return std::sinh(x); }, {-20.0, 20.0, false}, 4.0},
      {"sinh tiny", [](double x) { return ieee::sinh(x); }, [](Long x) { return std::sinh(x); }, {1e-300, 1e-2, true}, 4.0},
      {"cosh", [](double x) { return ieee::cosh(x); }, [](Long x) { return std::cosh(x); }, {-20.0, 20.0, false}, 4.0},
      {"asinh", [](double x) { return ieee::asinh(x); }, [](Long x) { return std::asinh(x); }, {-1e6, 1e6, false}, 4.0},
      {"asinh near 0", [](double x) { return ieee::asinh(x); }, [](Long x) { return std::asinh(x); },
       {-0.5, 0.5, false}, 4.0},
  };
  for (const Case& c : cases) {
    const double error = largestError(c.ours, c.reference, c.domain);
    EXPECT_LE(error, c.boundUlp) << c.name;
    std::printf("%-14s %.3f ulp\n", c.name, error);
  }
}

// x^y within its bound, over bases across the range and exponents beyond those the engine uses
// (the integers and halves up to 4 among them).
TEST(IeeeMath, PowerStaysWithinItsBound) {
  double worst = 0.0;
  for (int i = 0; i <= 400; ++i) {
    const double x = 1e-6 * std::pow(1e12, double(i) / 400.0);
    for (int j = 0; j <= 200; ++j) {
      const double y = j <= 16 ? -4.0 + 0.5 * double(j) : -20.0 + 40.0 * double(j) / 200.0;
      const Long exact = std::pow(Long(x), Long(y));
      const double error = double(std::fabs(Long(ieee::pow(x, y)) - exact) / ulpOf(exact));
      const double general = 2.0 + 2.0 * std::fabs(y * std::log(x));
      const double bound = std::nearbyint(y) == y && std::fabs(y) <= 4.0 ? std::max(general, std::fabs(y)) : general;
      EXPECT_LE(error, bound) << x << " ^ " << y;
      if (error / bound > worst) worst = error / bound;
    }
  }
  std::printf("pow: %.3f of the bound at most\n", worst);
}

TEST(IeeeMath, EdgeValues) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(ieee::exp(0.0), 1.0);
  EXPECT_EQ(ieee::exp(-inf), 0.0);
  EXPECT_EQ(ieee::exp(-800.0), 0.0);
  EXPECT_EQ(ieee::exp(710.0), inf);
  EXPECT_TRUE(std::isnan(ieee::exp(std::nan(""))));
  EXPECT_EQ(ieee::log(1.0), 0.0);
  EXPECT_EQ(ieee::log(0.0), -inf);
  EXPECT_EQ(ieee::log(inf), inf);
  EXPECT_TRUE(std::isnan(ieee::log(-1.0)));
  EXPECT_TRUE(std::isnan(ieee::log(std::nan(""))));
  EXPECT_EQ(ieee::log(std::numeric_limits<double>::denorm_min()), -744.4400719213812);
  EXPECT_EQ(ieee::pow(3.0, 0.0), 1.0);
  EXPECT_EQ(ieee::pow(0.0, 2.5), 0.0);
  EXPECT_EQ(ieee::pow(0.0, -1.0), inf);
  EXPECT_EQ(ieee::pow(-2.0, 3.0), -8.0);
  EXPECT_EQ(ieee::pow(-2.0, 2.0), 4.0);
  EXPECT_EQ(ieee::pow(-2.0, 1e300), inf);
  EXPECT_TRUE(std::isnan(ieee::pow(-2.0, 0.5)));
  EXPECT_EQ(ieee::pow(0.5, -3.0), 8.0);
  EXPECT_EQ(ieee::pow(-0.5, -3.0), -8.0);
  EXPECT_EQ(ieee::pow(10.0, 2.0), 100.0);
  EXPECT_EQ(ieee::expm1(0.0), 0.0);
  EXPECT_EQ(ieee::log1p(0.0), 0.0);
  EXPECT_EQ(ieee::log1p(-1.0), -inf);
  EXPECT_EQ(ieee::sin(0.0), 0.0);
  EXPECT_EQ(ieee::cos(0.0), 1.0);
  EXPECT_TRUE(std::isnan(ieee::sin(inf)));
  EXPECT_TRUE(std::isnan(ieee::cos(-inf)));
  EXPECT_TRUE(std::isnan(ieee::tan(std::nan(""))));
  EXPECT_EQ(ieee::sinh(0.0), 0.0);
  EXPECT_EQ(ieee::cosh(0.0), 1.0);
  EXPECT_EQ(ieee::asinh(0.0), 0.0);
}

// A constant folded by the compiler has the bits the same call gives at run time.
TEST(IeeeMath, ConstantsAreTheRunTimeValues) {
  constexpr double kAt[] = {ieee::exp(0.3), ieee::log(7.5), ieee::sin(2.0), ieee::cos(2.0), ieee::tan(0.7),
                            ieee::pow(10.0, -0.45), ieee::expm1(1e-3), ieee::asinh(3.0)};
  constexpr float kLn = ieee::log(14.207474f);
  volatile double x[] = {0.3, 7.5, 2.0, 0.7, -0.45, 1e-3, 3.0};
  const double atRunTime[] = {ieee::exp(x[0]), ieee::log(x[1]), ieee::sin(x[2]), ieee::cos(x[2]), ieee::tan(x[3]),
                              ieee::pow(10.0, x[4]), ieee::expm1(x[5]), ieee::asinh(x[6])};
  for (size_t i = 0; i < std::size(kAt); ++i) EXPECT_EQ(kAt[i], atRunTime[i]) << i;
  volatile float f = 14.207474f;
  EXPECT_EQ(kLn, ieee::log(float(f)));
}

// The two-lane logarithm gives each lane the scalar bits, over the whole normal range.
TEST(IeeeMath, TwoLaneLogarithmIsTheScalarOne) {
  for (int i = 0; i <= 200000; ++i) {
    const double a = std::exp(std::log(2.3e-308) + (std::log(1e307) - std::log(2.3e-308)) * double(i) / 200000.0);
    const double b = 0.25 + 3.75 * double(i) / 200000.0;  // about 1, where the halving happens
    double lanes[2];
    _mm_storeu_pd(lanes, ieee::logPositiveNormal2(_mm_setr_pd(a, b)));
    ASSERT_EQ(lanes[0], ieee::log(a)) << a;
    ASSERT_EQ(lanes[1], ieee::log(b)) << b;
  }
}

// Over the whole finite range, the ends and the subnormal results included; a lane out of
// range is reported so that the caller takes the scalar form.
TEST(IeeeMath, TwoLaneExponentialIsTheScalarOne) {
  for (int i = 0; i <= 200000; ++i) {
    const double t = double(i) / 200000.0;
    const double a = -745.1332191019412 + (709.782712893384 + 745.1332191019412) * t;
    const double b = (t - 0.5) * 1.5;  // about 0, where the halving of the power is even
    const __m128d x = _mm_setr_pd(a, b);
    ASSERT_TRUE(ieee::expInRange2(x)) << a;
    double lanes[2];
    _mm_storeu_pd(lanes, ieee::expInRange2Lanes(x));
    ASSERT_EQ(std::bit_cast<uint64_t>(lanes[0]), std::bit_cast<uint64_t>(ieee::exp(a))) << a;
    ASSERT_EQ(std::bit_cast<uint64_t>(lanes[1]), std::bit_cast<uint64_t>(ieee::exp(b))) << b;
  }
  for (double edge : {709.782712893384, -745.1332191019412, -709.0, -708.4, 0.0, -0.0}) {
    double lanes[2];
    _mm_storeu_pd(lanes, ieee::expInRange2Lanes(_mm_set1_pd(edge)));
    EXPECT_EQ(std::bit_cast<uint64_t>(lanes[0]), std::bit_cast<uint64_t>(ieee::exp(edge))) << edge;
  }
  for (double outside : {std::nextafter(709.782712893384, 1e300), std::nextafter(-745.1332191019412, -1e300),
                         std::nan(""), HUGE_VAL, -HUGE_VAL})
    EXPECT_FALSE(ieee::expInRange2(_mm_setr_pd(0.0, outside))) << outside;
}

__attribute__((target("avx2"))) void logFourLanes(const double* x, double* out) {
  _mm256_storeu_pd(out, ieee::logPositiveNormal4(_mm256_loadu_pd(x)));
}

TEST(IeeeMath, FourLaneLogarithmIsTheScalarOne) {
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 here";
  for (int i = 0; i <= 200000; ++i) {
    const double t = double(i) / 200000.0;
    const double x[4] = {std::exp(std::log(2.3e-308) + (std::log(1e307) - std::log(2.3e-308)) * t),
                         0.25 + 3.75 * t,  // about 1, where the halving happens
                         std::sqrt(2.0) * (1.0 + (t - 0.5) * 1e-9), 2e-4 + t};
    double lanes[4];
    logFourLanes(x, lanes);
    for (int k = 0; k < 4; ++k) ASSERT_EQ(lanes[k], ieee::log(x[k])) << x[k];
  }
}

// The float forms round the double result: the nearest float to the exact value apart from
// rare ties, so a sweep finds them one float step from it at most.
TEST(IeeeMath, FloatFormsRoundTheDoubleResult) {
  for (int i = 0; i <= 100000; ++i) {
    const float x = float(1e-4 * std::pow(1e8, double(i) / 100000.0));
    const float exact = float(std::log(Long(x)));
    EXPECT_LE(std::fabs(ieee::log(x) - exact), std::fabs(std::nextafter(exact, 0.0f) - exact)) << x;
    EXPECT_EQ(ieee::log(x), float(ieee::log(double(x))));
  }
  EXPECT_EQ(ieee::exp(0.5f), float(ieee::exp(0.5)));
  EXPECT_EQ(ieee::pow(10.0f, -0.3f), float(ieee::pow(10.0, double(-0.3f))));
  EXPECT_EQ(ieee::log10(7.0f), float(ieee::log10(7.0)));
  EXPECT_EQ(ieee::sin(0.25f), float(ieee::sin(0.25)));
  EXPECT_EQ(ieee::cos(0.25f), float(ieee::cos(0.25)));
}

}  // namespace
}  // namespace tolvar::dsp
