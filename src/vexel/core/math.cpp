#include "vexel/core/math.h"

namespace vexel {

namespace {

// fprem1 on the x87 unit: exact, and independent of the rounding and precision control.
// It is repeated while the status word's C2 bit says the reduction is partial, which
// only happens beyond 2^63 times the divisor.
long double ieeeRemainder(long double x, long double divisor) {
  long double r;
  __asm__("1:\n\t"
          "fprem1\n\t"
          "fnstsw %%ax\n\t"
          "testb $4, %%ah\n\t"
          "jnz 1b"
          : "=t"(r)
          : "0"(x), "u"(divisor)
          : "ax", "cc");
  return r;
}

}  // namespace

// The remainder of two floats is exactly representable in their format, so narrowing
// the extended result is exact.
float normalizePhase(float x) { return float(ieeeRemainder(x, 6.2831855f)); }
double normalizePhase(double x) { return double(ieeeRemainder(x, 6.283185307179586)); }

}  // namespace vexel
