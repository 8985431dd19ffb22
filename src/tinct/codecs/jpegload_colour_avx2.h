#pragma once
// AVX2 forms of the decoder's commonest colour conversions, for processors that have it
// (the caller asks vexel::cpu::simdLevel()). samples points at the row's first MCU, already
// offset to the output row within it; out receives RGBA.
#include <cstdint>

namespace tinct::codecs {

// 4:4:4 MCUs (Y, Cb, Cr blocks) two at a time; returns how many it converted (an even
// count), leaving a last odd one to the caller.
int32_t jpegConvertH1V1Avx2(const uint8_t* samples, uint8_t* out, int32_t mcus, bool rgb);

// MCUs of four luma and four upsampled blocks of each chroma component (12 blocks), the
// row's 16 pixels each.
void jpegConvertExpandedAvx2(const uint8_t* samples, uint8_t* out, int32_t mcus, bool rgb);

}  // namespace tinct::codecs
