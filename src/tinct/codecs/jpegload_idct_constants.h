#pragma once
// The accurate integer inverse DCT's rotation constants, 13 fractional bits, shared by its
// SSE2 and AVX2 forms.
#include <cstdint>

namespace tinct::codecs::idct {

inline constexpr int16_t k0_298631336 = 2446, k0_390180644 = 3196, k0_541196100 = 4433,
                         k0_765366865 = 6270, k0_899976223 = 7373, k1_175875602 = 9633,
                         k1_501321110 = 12299, k1_847759065 = 15137, k1_961570560 = 16069,
                         k2_053119869 = 16819, k2_562915447 = 20995, k3_072711026 = 25172;

}  // namespace tinct::codecs::idct
