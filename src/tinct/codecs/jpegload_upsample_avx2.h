#pragma once
// AVX2 form of the frequency-domain chroma upsampling for two blocks at once (an MCU's Cb
// and Cr, neither of them DC-only), with the bytes of the SSE2 form.
#include <cstdint>

namespace tinct::codecs {

// Each block's four 8 x 8 sample blocks (256 bytes) at cbOut and crOut.
void jpegUpsamplePairAvx2(const int16_t* cb, const int16_t* cr, uint8_t* cbOut, uint8_t* crOut);

}  // namespace tinct::codecs
