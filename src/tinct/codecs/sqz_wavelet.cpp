#include "tinct/codecs/sqz_wavelet.h"

#include <emmintrin.h>

#include <cstdlib>

namespace tinct::codecs {
namespace {

// The steps work in 16-bit lanes with the format's sums formed exactly: for 16-bit a and b,
// floor((a + b) / 2) = (a & b) + ((a ^ b) >> 1) and ceil((a + b) / 2) = (a | b) - ((a ^ b) >> 1)
// never leave 16 bits, and floor((a + b + 2) / 4) = h - (h >> 1) with h = floor((a + b) / 2).
// The results are stored wrapped to 16 bits, as the format's arithmetic does.

inline __m128i load8(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store8(int16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

inline __m128i halfSumDown(__m128i a, __m128i b) {
  return _mm_add_epi16(_mm_and_si128(a, b), _mm_srai_epi16(_mm_xor_si128(a, b), 1));
}
inline __m128i halfSumUp(__m128i a, __m128i b) {
  return _mm_sub_epi16(_mm_or_si128(a, b), _mm_srai_epi16(_mm_xor_si128(a, b), 1));
}
// floor((a + b + 2) / 4)
inline __m128i quarterSum(__m128i a, __m128i b) {
  const __m128i h = halfSumDown(a, b);
  return _mm_sub_epi16(h, _mm_srai_epi16(h, 1));
}

inline int16_t updated(int32_t v, int32_t a, int32_t b) { return int16_t(v - ((a + b + 2) >> 2)); }
inline int16_t predicted(int32_t v, int32_t a, int32_t b) { return int16_t(v - ((-(a + b)) >> 1)); }

// row -= (a + b + 2) >> 2
void updateEven(int16_t* row, const int16_t* a, const int16_t* b, uint64_t w) {
  uint64_t x = 0;
  for (; x + 8 <= w; x += 8) store8(row + x, _mm_sub_epi16(load8(row + x), quarterSum(load8(a + x), load8(b + x))));
  for (; x < w; ++x) row[x] = updated(row[x], a[x], b[x]);
}

// row += (a + b) >> 1
void predictOdd(int16_t* row, const int16_t* a, const int16_t* b, uint64_t w) {
  uint64_t x = 0;
  for (; x + 8 <= w; x += 8) store8(row + x, _mm_add_epi16(load8(row + x), halfSumDown(load8(a + x), load8(b + x))));
  for (; x < w; ++x) row[x] = int16_t(row[x] + ((a[x] + b[x]) >> 1));
}

// Row of L low-pass then M high-pass values becomes the interleaved samples; `scratch`
// takes the even samples, then the odd ones.
void inverseRow(int16_t* row, int16_t* scratch, uint64_t w) {
  const uint64_t L = (w + 1) >> 1, M = w >> 1;
  const int16_t* s = row;
  const int16_t* d = row + L;
  int16_t* even = scratch;
  int16_t* odd = scratch + L;
  // even[i] from s[i], d[i - 1] and d[i]; the first reads d[0] twice, one past M reads d[M - 1].
  even[0] = updated(s[0], d[0], d[0]);
  uint64_t i = 1;
  for (; i + 8 <= M; i += 8) store8(even + i, _mm_sub_epi16(load8(s + i), quarterSum(load8(d + i - 1), load8(d + i))));
  for (; i < M; ++i) even[i] = updated(s[i], d[i - 1], d[i]);
  if (L > M) even[L - 1] = updated(s[L - 1], d[M - 1], d[M - 1]);
  // odd[i] from d[i], even[i] and even[i + 1]; the last of an even width reads even[L - 1] twice.
  const uint64_t pairs = L > M ? M : M - 1;
  i = 0;
  for (; i + 8 <= pairs; i += 8) store8(odd + i, _mm_add_epi16(load8(d + i), halfSumUp(load8(even + i), load8(even + i + 1))));
  for (; i < pairs; ++i) odd[i] = predicted(d[i], even[i], even[i + 1]);
  if (pairs < M) odd[M - 1] = predicted(d[M - 1], even[M - 1], even[M - 1]);
  i = 0;
  for (; i + 8 <= M; i += 8) {
    const __m128i e = load8(even + i), o = load8(odd + i);
    store8(row + 2 * i, _mm_unpacklo_epi16(e, o));
    store8(row + 2 * i + 8, _mm_unpackhi_epi16(e, o));
  }
  for (; i < M; ++i) {
    row[2 * i] = even[i];
    row[2 * i + 1] = odd[i];
  }
  if (L > M) row[w - 1] = even[L - 1];
}

// One pass down the rows: an even row's update needs the odd rows beside it unchanged, an odd
// row's prediction the even rows beside it updated, and a row's horizontal step comes last,
// so that the rows of a level go through the cache once.
void inverseLevel(int16_t* plane, uint64_t width, uint64_t height, uint64_t n, int16_t* scratch) {
  const uint64_t w = sqzLevelSide(width, n), h = sqzLevelSide(height, n);
  const uint64_t stride = width << n;
  const int64_t H = int64_t(h);
  auto row = [&](int64_t r) { return plane + uint64_t(sqzMirror(r, H)) * stride; };
  updateEven(row(0), row(-1), row(1), w);
  for (int64_t r = 0; r < H; r += 2) {
    if (r + 2 < H) updateEven(row(r + 2), row(r + 1), row(r + 3), w);
    if (r + 1 < H) predictOdd(row(r + 1), row(r), row(r + 2), w);
    inverseRow(row(r), scratch, w);
    if (r + 1 < H) inverseRow(row(r + 1), scratch, w);
  }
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
