#include "vexel/core/string.h"

#include <cfloat>
#include <cstdint>
#include <limits>

namespace vexel {

namespace {

bool isSpace(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Case-insensitive match of a lower-case word at p.
bool startsWithWord(const char* p, const char* word) {
  for (; *word; ++p, ++word)
    if (lower(*p) != *word) return false;
  return true;
}

// Value of c as a digit of the base, or -1.
int digitValue(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16) {
    char l = lower(c);
    if (l >= 'a' && l <= 'f') return l - 'a' + 10;
  }
  return -1;
}

// base^e by repeated squaring; overflows to infinity.
double power(double base, uint32_t e) {
  double result = 1.0;
  while (e) {
    if (e & 1) result *= base;
    base *= base;
    e >>= 1;
  }
  return result;
}

}  // namespace

double parseDouble(const char* text, const char** end, bool floatMode) {
  const char* p = text;
  while (isSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';

  double value = 0.0;
  if (floatMode && startsWithWord(p, "inf")) {
    value = std::numeric_limits<double>::infinity();
    p += startsWithWord(p + 3, "inity") ? 8 : 3;
  } else if (floatMode && startsWithWord(p, "nan")) {
    value = std::numeric_limits<double>::quiet_NaN();
    p += 3;
  } else {
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
      base = 16;
      p += 2;
    }
    for (int d; (d = digitValue(*p, base)) >= 0; ++p) value = value * base + d;

    if (floatMode && *p == '.') {
      ++p;
      double numerator = 0.0, scale = 1.0;
      for (int d; (d = digitValue(*p, base)) >= 0; ++p) {
        // Digits past what the scale can hold add nothing; accumulating them would
        // make infinity / infinity.
        if (scale > DBL_MAX / base) continue;
        numerator = numerator * base + d;
        scale *= base;
      }
      value += numerator / scale;
    }

    char marker = base == 16 ? 'p' : 'e';
    if (floatMode && lower(*p) == marker) {
      ++p;
      bool negativeExponent = false;
      if (*p == '+' || *p == '-') negativeExponent = *p++ == '-';
      // Saturates instead of wrapping: an enormous exponent overflows the factor to
      // infinity, which is what its sign asks for.
      uint32_t e = 0;
      for (; *p >= '0' && *p <= '9'; ++p) {
        uint32_t d = uint32_t(*p - '0');
        e = e > (uint32_t(INT32_MAX) - d) / 10 ? uint32_t(INT32_MAX) : e * 10 + d;
      }
      // Zero stays zero whatever the exponent (0 x infinity would be NaN).
      if (value != 0.0) {
        double factor = power(base == 16 ? 2.0 : 10.0, e);
        value = negativeExponent ? value / factor : value * factor;
      }
    }
  }

  if (end) *end = p;
  if (negative) value = -value;
  if (!floatMode) {
    if (value < -2147483648.0) value = -2147483648.0;
    if (value > 2147483647.0) value = 2147483647.0;
  }
  return value;
}

}  // namespace vexel
