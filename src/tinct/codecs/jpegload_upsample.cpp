// Frequency-domain 2 x 2 chroma upsampling: each 8 x 8 chroma block becomes the low 4 x 4
// coefficients of the four blocks covering its 16 x 16 area.
#include <cstring>

#include "tinct/codecs/jpegload_state.h"

namespace tinct::codecs {

namespace {

// Weights of the odd input frequencies 1, 3, 5, 7 for output k, 10 fractional bits.
constexpr int32_t kOddWeight[4][4] = {
    {928, -325, 218, -184}, {426, 810, -360, 284}, {-75, 526, 787, -383}, {23, -99, 502, 887}};

inline int32_t descale10(int32_t x) { return (x + 512) >> 10; }

inline int32_t oddDot(int32_t k, const int32_t* x, int32_t stride) {
  return kOddWeight[k][0] * x[stride] + kOddWeight[k][1] * x[3 * stride] +
         kOddWeight[k][2] * x[5 * stride] + kOddWeight[k][3] * x[7 * stride];
}

// F: the first half's share of the doubled signal's low coefficients; G: the part whose sign
// flips between the halves (first half F + G, second half F - G).
inline void patterns(const int32_t* x, int32_t stride, int32_t* f, int32_t* g) {
  f[0] = x[0];
  f[1] = descale10(oddDot(1, x, stride));
  f[2] = x[4 * stride];
  f[3] = descale10(oddDot(3, x, stride));
  g[0] = descale10(oddDot(0, x, stride));
  g[1] = x[2 * stride];
  g[2] = descale10(oddDot(2, x, stride));
  g[3] = x[6 * stride];
}

void upsampleBlock(const int16_t* block, int32_t blockMaxZag, uint8_t* destination) {
  if (blockMaxZag <= 1) {
    // A DC-only block doubles into four DC-only blocks of the same DC: one flat value.
    jpegIdct(block, destination, 1);
    for (int32_t quadrant = 1; quadrant < 4; ++quadrant)
      memcpy(destination + 64 * quadrant, destination, 64);
    return;
  }
  const int32_t z = blockMaxZag <= 1 ? 0 : blockMaxZag > 64 ? 63 : blockMaxZag - 1;
  const int32_t rows = kJpegZagRows.rows[z];
  // Horizontal patterns of every row that may be non-zero; the others stay zero.
  int32_t fh[8][4] = {}, gh[8][4] = {};
  for (int32_t v = 0; v < rows; ++v) {
    int32_t x[8];
    for (int32_t u = 0; u < 8; ++u) x[u] = block[8 * v + u];
    patterns(x, 1, fh[v], gh[v]);
  }
  // P = F then F, Q = F then G, R = G then F, S = G then G; element [i][k].
  int32_t p[4][4], q[4][4], r[4][4], s[4][4];
  for (int32_t i = 0; i < 4; ++i) {
    int32_t column[8];
    for (int32_t v = 0; v < 8; ++v) column[v] = fh[v][i];
    patterns(column, 1, p[i], q[i]);
    for (int32_t v = 0; v < 8; ++v) column[v] = gh[v][i];
    patterns(column, 1, r[i], s[i]);
  }
  static constexpr int32_t kSigns[4][3] = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
  for (int32_t quadrant = 0; quadrant < 4; ++quadrant) {
    const int32_t sq = kSigns[quadrant][0], sr = kSigns[quadrant][1], ss = kSigns[quadrant][2];
    int16_t coefficients[64] = {};
    for (int32_t k = 0; k < 4; ++k)
      for (int32_t i = 0; i < 4; ++i)
        coefficients[8 * k + i] =
            int16_t(uint16_t(p[i][k] + sq * q[i][k] + sr * r[i][k] + ss * s[i][k]));
    jpegIdct4x4(coefficients, destination + 64 * quadrant);
  }
}

}  // namespace

void JpegDecodeState::idctExpandedMcu(int32_t mcu) {
  uint8_t* out = sampleBuffer + size_t(mcu) * 64 * 12;
  for (int32_t b = 0; b < 4; ++b) jpegIdct(mcuCoefficients + 64 * b, out + 64 * b, blockMaxZag[b]);
  upsampleBlock(mcuCoefficients + 64 * 4, blockMaxZag[4], out + 64 * 4);
  upsampleBlock(mcuCoefficients + 64 * 5, blockMaxZag[5], out + 64 * 8);
}

}  // namespace tinct::codecs
