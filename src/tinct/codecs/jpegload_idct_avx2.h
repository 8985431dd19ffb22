#pragma once
// AVX2 forms of jpegIdct's full and 4 x 4 transforms for two blocks at once, each giving
// the bytes of the SSE2 form (for processors that have AVX2: vexel::cpu::simdLevel()).
#include <cstdint>

namespace tinct::codecs {

// Blocks a and b (64 coefficients each, natural order) to samples at da and db.
void jpegIdctPairAvx2(const int16_t* a, const int16_t* b, uint8_t* da, uint8_t* db);
// The same for blocks whose coefficients lie in the top-left 4 x 4 (reads 32 of each).
void jpegIdct4x4PairAvx2(const int16_t* a, const int16_t* b, uint8_t* da, uint8_t* db);

}  // namespace tinct::codecs
