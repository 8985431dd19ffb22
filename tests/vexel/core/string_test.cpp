/*
 * Runs parseDouble over tables of inputs in float and integer mode, checking both the value and
 * the place where reading stopped. Further cases push exponents and digit counts far beyond what a
 * double or a 32-bit integer can hold.
 */
#include "vexel/core/string.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace vexel {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct Case {
  const char* text;
  bool floatMode;
  double expected;
  // Counted from the start of the text, including skipped white space and the sign.
  size_t consumed;  // where reading stops
};

void check(const Case& c) {
  const char* end = nullptr;
  double v = parseDouble(c.text, &end, c.floatMode);
  // NaN compares unequal to everything, itself included, so it needs its own check.
  if (std::isnan(c.expected))
    EXPECT_TRUE(std::isnan(v)) << '"' << c.text << '"';
  else
    EXPECT_EQ(v, c.expected) << '"' << c.text << '"' << (c.floatMode ? " float" : " integer");
  EXPECT_EQ(size_t(end - c.text), c.consumed) << '"' << c.text << '"';
}

TEST(ParseDouble, FloatMode) {
  // In "+0x1Fp2" the exponent is a power of two: 31 x 4 = 124. "INFINITE" is not the full word, so
  // only its first three letters are consumed.
  const Case cases[] = {
      {"  -12.5e-1", true, -1.25, 10},
      {"+0x1Fp2", true, 124, 7},
      {"0x1.8", true, 1.5, 5},
      {"1e3x", true, 1000, 3},
      {"12abc", true, 12, 2},
      {"abc", true, 0, 0},
      {"", true, 0, 0},
      {"  -xyz", true, 0, 3},  // after white space and sign
      {"-inf", true, -kInf, 4},
      {"Infinity", true, kInf, 8},
      {"INFINITE", true, kInf, 3},
      {"NaNx", true, NAN, 3},
      {"-nan", true, NAN, 4},
      {"012", true, 12, 3},
      {"\v5", true, 0, 0},
      {"\t\n\f\r 5", true, 5, 6},
      {"0.25", true, 0.25, 4},
      {".5", true, 0.5, 2},
      {"1E+2", true, 100, 4},
      {"1e", true, 1, 2},       // no exponent digits: factor 1
      {"0x1e3", true, 0x1e3, 5},  // 'e' is a hexadecimal digit
      {"0x10p-4", true, 1, 7},
  };
  for (const Case& c : cases) check(c);
}

TEST(ParseDouble, IntegerMode) {
  // Integer mode stops at a point or decimal exponent. Values out of range are limited to the
  // int32_t bounds, yet all their digits are consumed.
  const Case cases[] = {
      {"3.7", false, 3, 1},
      {"0x10", false, 16, 4},
      {"99999999999", false, 2147483647, 11},
      {"-99999999999", false, -2147483648.0, 12},
      {"1e5", false, 1, 1},
      {"inf", false, 0, 0},
      {" -42 ", false, -42, 4},
  };
  for (const Case& c : cases) check(c);
}

TEST(ParseDouble, EnormousExponentSaturates) {
  const Case cases[] = {
      {"1e99999999999999999999", true, kInf, 22},
      {"-1e4294967297", true, -kInf, 13},     // would wrap to e = 1 in 32 bits
      {"1e-99999999999999999999", true, 0, 23},
      {"2e400", true, kInf, 5},
      {"0e99999999999", true, 0, 13},           // zero stays zero, not 0 x inf
      {"0x1p99999999999", true, kInf, 15},
  };
  for (const Case& c : cases) check(c);
}

TEST(ParseDouble, VeryLongNumbersStayFinite) {
  std::string integer(400, '7');
  // 400 digits exceed the largest double, about 1.8e308.
  EXPECT_EQ(parseDouble(integer.c_str(), nullptr, true), kInf);
  EXPECT_EQ(parseDouble(integer.c_str(), nullptr, false), 2147483647.0);
  std::string fraction = "0." + std::string(400, '3');
  double v = parseDouble(fraction.c_str(), nullptr, true);
  // A tolerance is used because rounding may build up over the many digits.
  EXPECT_NEAR(v, 1.0 / 3.0, 1e-15);
}

}  // namespace
}  // namespace vexel
