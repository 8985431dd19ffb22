// Accurate integer 8 x 8 inverse DCT (Loeffler-Ligtenberg-Moschytz, 13-bit constants):
// a row pass keeping two extra bits, then a column pass with the +128 level shift.
#include "tinct/codecs/jpegload_state.h"

namespace tinct::codecs {

namespace {

constexpr int64_t k0_298631336 = 2446, k0_390180644 = 3196, k0_541196100 = 4433,
                  k0_765366865 = 6270, k0_899976223 = 7373, k1_175875602 = 9633,
                  k1_501321110 = 12299, k1_847759065 = 15137, k1_961570560 = 16069,
                  k2_053119869 = 16819, k2_562915447 = 20995, k3_072711026 = 25172;

// One 8-point transform, results scaled by 2^13. 64-bit so that no input, however wild,
// overflows; legal data never leaves 32 bits, where the result is the same.
inline void transform8(const int64_t* in, int64_t* out) {
  int64_t z2 = in[2], z3 = in[6];
  int64_t z1 = (z2 + z3) * k0_541196100;
  const int64_t even2 = z1 - z3 * k1_847759065;
  const int64_t even3 = z1 + z2 * k0_765366865;
  const int64_t even0 = (in[0] + in[4]) * 8192;
  const int64_t even1 = (in[0] - in[4]) * 8192;
  const int64_t t10 = even0 + even3, t13 = even0 - even3;
  const int64_t t11 = even1 + even2, t12 = even1 - even2;

  int64_t o0 = in[7], o1 = in[5], o2 = in[3], o3 = in[1];
  z1 = o0 + o3;
  z2 = o1 + o2;
  z3 = o0 + o2;
  int64_t z4 = o1 + o3;
  const int64_t z5 = (z3 + z4) * k1_175875602;
  o0 *= k0_298631336;
  o1 *= k2_053119869;
  o2 *= k3_072711026;
  o3 *= k1_501321110;
  z1 *= -k0_899976223;
  z2 *= -k2_562915447;
  z3 = z3 * -k1_961570560 + z5;
  z4 = z4 * -k0_390180644 + z5;
  o0 += z1 + z3;
  o1 += z2 + z4;
  o2 += z2 + z3;
  o3 += z1 + z4;

  out[0] = t10 + o3;
  out[7] = t10 - o3;
  out[1] = t11 + o2;
  out[6] = t11 - o2;
  out[2] = t12 + o1;
  out[5] = t12 - o1;
  out[3] = t13 + o0;
  out[4] = t13 - o0;
}

inline uint8_t clampSample(int64_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// columnRows[x]: leading rows of column x that may be non-zero; columns: leading columns.
void idctCore(const int16_t* coefficients, uint8_t* destination, const uint8_t* columnRows,
              int32_t columns) {
  int64_t ws[64];
  int64_t in[8], out[8];
  for (int32_t x = 0; x < 8; ++x) {
    if (columnRows[x] == 0) {
      for (int32_t y = 0; y < 8; ++y) ws[8 * y + x] = 0;
    } else if (columnRows[x] == 1) {
      for (int32_t y = 0; y < 8; ++y) ws[8 * y + x] = int64_t(coefficients[x]) * 4;
    } else {
      for (int32_t y = 0; y < 8; ++y) in[y] = coefficients[8 * y + x];
      transform8(in, out);
      for (int32_t y = 0; y < 8; ++y) ws[8 * y + x] = (out[y] + 1024) >> 11;
    }
  }
  constexpr int64_t kRound = (int64_t(1) << 17) + (int64_t(128) << 18);
  for (int32_t y = 0; y < 8; ++y) {
    const int64_t* w = ws + 8 * y;
    uint8_t* d = destination + 8 * y;
    if (columns <= 1) {
      const uint8_t v = clampSample((w[0] + 4112) >> 5);
      for (int32_t x = 0; x < 8; ++x) d[x] = v;
      continue;
    }
    transform8(w, out);
    for (int32_t x = 0; x < 8; ++x) d[x] = clampSample((out[x] + kRound) >> 18);
  }
}

}  // namespace

void jpegIdct(const int16_t* coefficients, uint8_t* destination, int32_t blockMaxZag) {
  if (blockMaxZag <= 1) {
    const uint8_t v = clampSample(((int64_t(coefficients[0]) + 4) >> 3) + 128);
    for (int32_t i = 0; i < 64; ++i) destination[i] = v;
    return;
  }
  const int32_t z = blockMaxZag > 64 ? 63 : blockMaxZag - 1;
  idctCore(coefficients, destination, kJpegZagExtent.columnRows[z], kJpegZagExtent.columns[z]);
}

void jpegIdct4x4(const int16_t* coefficients, uint8_t* destination) {
  static constexpr uint8_t kColumnRows[8] = {4, 4, 4, 4, 0, 0, 0, 0};
  idctCore(coefficients, destination, kColumnRows, 4);
}

}  // namespace tinct::codecs
