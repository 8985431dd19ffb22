/*
 * Divides in 64 bits, then rounds each quotient to float and widens it back for 64-bit filtering.
 */
#include "halverd/sos64.h"

namespace halverd {

SosCoefficients normalizedToFloat(double b0, double b1, double b2, double a0, double a1, double a2) {
  return {double(float(b0 / a0)), double(float(b1 / a0)), double(float(b2 / a0)),
          double(float(a1 / a0)), double(float(a2 / a0))};
}

}  // namespace halverd
