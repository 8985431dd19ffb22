#include "tinct/codecs/sqz_wavelet.h"

#include <cstdlib>

namespace tinct::codecs {
namespace {

// Every row update is a whole-row loop over independent columns, which the compiler
// vectorises; sums are formed in 32 bits and stored back wrapped to 16.

// row -= (a + b + 2) >> 2
void updateEven(int16_t* row, const int16_t* a, const int16_t* b, uint64_t w) {
  for (uint64_t x = 0; x < w; ++x) row[x] = int16_t(row[x] - ((a[x] + b[x] + 2) >> 2));
}

// row += (a + b) >> 1
void predictOdd(int16_t* row, const int16_t* a, const int16_t* b, uint64_t w) {
  for (uint64_t x = 0; x < w; ++x) row[x] = int16_t(row[x] + ((a[x] + b[x]) >> 1));
}

// Row of L low-pass then M high-pass values becomes the interleaved samples.
void inverseRow(int16_t* row, int16_t* scratch, uint64_t w) {
  const uint64_t L = (w + 1) >> 1, M = w >> 1;
  const int16_t* s = row;
  const int16_t* d = row + L;
  // Even samples first, into their interleaved places.
  for (uint64_t i = 0; i < L; ++i) {
    int32_t left = d[i == 0 ? 0 : i - 1];
    int32_t right = d[i < M ? i : M - 1];
    scratch[2 * i] = int16_t(s[i] - ((left + right + 2) >> 2));
  }
  for (uint64_t i = 0; i < M; ++i) {
    int32_t left = scratch[2 * i];
    int32_t right = scratch[i + 1 < L ? 2 * i + 2 : 2 * i];
    scratch[2 * i + 1] = int16_t(d[i] - ((-(left + right)) >> 1));
  }
  for (uint64_t i = 0; i < w; ++i) row[i] = scratch[i];
}

void inverseLevel(int16_t* plane, uint64_t width, uint64_t height, uint64_t n, int16_t* scratch) {
  const uint64_t w = sqzLevelSide(width, n), h = sqzLevelSide(height, n);
  const uint64_t stride = width << n;
  const int64_t H = int64_t(h);
  auto row = [&](int64_t r) { return plane + uint64_t(sqzMirror(r, H)) * stride; };
  for (int64_t r = 0; r < H; r += 2) updateEven(row(r), row(r - 1), row(r + 1), w);
  for (int64_t r = 1; r < H; r += 2) predictOdd(row(r), row(r - 1), row(r + 1), w);
  for (int64_t r = 0; r < H; ++r) inverseRow(row(r), scratch, w);
}

}  // namespace

bool inverseWavelet(int16_t* plane, uint64_t width, uint64_t height, uint64_t levels) {
  int16_t* scratch = static_cast<int16_t*>(std::malloc(width * sizeof(int16_t)));
  if (!scratch) return false;
  for (uint64_t n = levels; n-- > 0;) inverseLevel(plane, width, height, n, scratch);
  std::free(scratch);
  return true;
}

}  // namespace tinct::codecs
