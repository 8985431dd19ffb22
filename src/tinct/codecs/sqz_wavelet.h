#pragma once
// Inverse integer 5/3 lifting wavelet of one SQZ channel plane, in place.
#include <cstdint>

#include "tinct/codecs/sqz_format.h"

namespace tinct::codecs {

// plane: width x height values, row stride width, holding the subbands of `levels`
// levels. Returns false when the row buffer can't be allocated (plane untouched).
bool inverseWavelet(int16_t* plane, uint64_t width, uint64_t height, uint64_t levels);

// Whole-sample symmetric extension of an index into [0, n).
inline int64_t sqzMirror(int64_t i, int64_t n) {
  if (i < 0) return -i;
  if (i > n - 1) return 2 * (n - 1) - i;
  return i;
}

}  // namespace tinct::codecs
