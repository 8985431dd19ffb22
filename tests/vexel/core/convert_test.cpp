/*
 * Pins down the number conversions: casts cut toward zero, clamp at the limits of the target type
 * and turn NaN into 0, while the wrapping operations keep the low bits.
 */
#include "vexel/core/convert.h"

#include <gtest/gtest.h>

#include <limits>

namespace vexel {
namespace {

TEST(SaturateCast, Table) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double in;
    int32_t out32;
    int64_t out64;
  };
  const Case cases[] = {
      {0.0, 0, 0},
      {-0.9, 0, 0},
      {2.9, 2, 2},
      {-2.9, -2, -2},
      {nan, 0, 0},
      {inf, INT32_MAX, INT64_MAX},
      {-inf, INT32_MIN, INT64_MIN},
      {2147483647.0, INT32_MAX, 2147483647},
      {2147483648.0, INT32_MAX, 2147483648},
      {-2147483648.0, INT32_MIN, -2147483648LL},
      {-2147483649.0, INT32_MIN, -2147483649LL},
      {9.3e18, INT32_MAX, INT64_MAX},
      {-9.3e18, INT32_MIN, INT64_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(saturateToInt32(c.in), c.out32) << c.in;
    EXPECT_EQ(saturateToInt64(c.in), c.out64) << c.in;
    // Compared with the double route, not the table, because float(2147483647.0) already rounds to
    // 2147483648.
    EXPECT_EQ(saturateToInt32(float(c.in)), saturateToInt32(double(float(c.in)))) << c.in;
  }
  EXPECT_EQ((saturateCast<uint8_t>(300.0f)), 255);
  EXPECT_EQ((saturateCast<uint8_t>(-3.0f)), 0);
  // A half goes up to 3, not to the even 2.
  EXPECT_EQ((saturateRound<int32_t>(2.5)), 3);
  // Floor goes down, where a plain cast would cut -0.5 to 0.
  EXPECT_EQ((saturateFloor<int32_t>(-0.5)), -1);
}

TEST(WrappingArithmetic, WrapsInsteadOfOverflowing) {
  EXPECT_EQ(wrappingAdd<int32_t>(INT32_MAX, 1), INT32_MIN);
  EXPECT_EQ(wrappingSub<int32_t>(INT32_MIN, 1), INT32_MAX);
  // The product is 2^32, whose low 32 bits are all zero.
  EXPECT_EQ(wrappingMul<int32_t>(0x10000, 0x10000), 0);
  EXPECT_EQ(wrappingAdd<int64_t>(INT64_MAX, 2), INT64_MIN + 1);
}

}  // namespace
}  // namespace vexel
