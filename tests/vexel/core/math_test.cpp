/*
 * Tests the reduction of a phase to the range from minus half a turn to plus half a turn, in float
 * and double. Known values come first, then random ones against std::remainder, then non-finite
 * input.
 */
#include "vexel/core/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace vexel {
namespace {

constexpr float kTwoPiF = 6.2831855f;
constexpr double kTwoPi = 6.283185307179586;

TEST(NormalizePhase, TableAtBothPrecisions) {
  struct Case {
    double x, expected;
  };
  // The nearest whole number of turns is taken off: 1000 / 2π is about 159.15, so 159 turns go.
  const Case cases[] = {
      {7.0, 7.0 - kTwoPi},
      {-4.0, -4.0 + kTwoPi},
      {0.0, 0.0},
      {kTwoPi, 0.0},
      {kTwoPi / 2, kTwoPi / 2},    // quotient 0.5 rounds to the even 0
      {-kTwoPi / 2, -kTwoPi / 2},
      {1000.0, 1000.0 - 159 * kTwoPi},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(normalizePhase(c.x), c.expected, 1e-12) << c.x;
    EXPECT_NEAR(normalizePhase(float(c.x)), float(c.expected), 2e-4f) << c.x;
  }
}

// Each precision must divide by its own rounded 2π, or one full turn would leave a small rest
// instead of 0.
TEST(NormalizePhase, FloatDivisorIsExact) {
  EXPECT_EQ(normalizePhase(kTwoPiF), 0.0f);
  EXPECT_EQ(normalizePhase(kTwoPiF / 2), kTwoPiF / 2);
  EXPECT_EQ(normalizePhase(-kTwoPiF / 2), -kTwoPiF / 2);
  EXPECT_EQ(normalizePhase(kTwoPi), 0.0);
}

// The remainder is exact, so it matches the C library's remainder bit for bit.
TEST(NormalizePhase, MatchesExactRemainderOnRandomArguments) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> magnitude(-40.0, 40.0);
  for (int i = 0; i < 20000; ++i) {
    // Scales a fraction between -1 and 1 by a random power of two, so small and very large phases
    // both occur.
    double x = std::ldexp(magnitude(rng) / 40.0, int(std::fabs(magnitude(rng))));
    ASSERT_EQ(normalizePhase(x), std::remainder(x, kTwoPi)) << x;
    float xf = float(x);
    float r = normalizePhase(xf);
    ASSERT_EQ(r, std::remainder(xf, kTwoPiF)) << xf;
    ASSERT_LE(std::fabs(r), kTwoPiF / 2);
  }
}

TEST(NormalizePhase, NonFiniteGivesNaN) {
  EXPECT_TRUE(std::isnan(normalizePhase(INFINITY)));
  EXPECT_TRUE(std::isnan(normalizePhase(double(NAN))));
}

}  // namespace
}  // namespace vexel
