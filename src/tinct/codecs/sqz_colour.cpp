#include "tinct/codecs/sqz_colour.h"

#include <immintrin.h>

#include <cmath>
#include <cstring>

#include "tinct/codecs/sqz_format.h"
#include "vexel/core/cpu.h"

namespace tinct::codecs {

constexpr uint8_t kSqzSrgbEncode[512] = {
    0, 6, 13, 18, 22, 25, 28, 31, 34, 36, 38, 40, 42, 44, 46, 48,
    50, 51, 53, 54, 56, 57, 59, 60, 61, 62, 64, 65, 66, 67, 69, 70,
    71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86,
    86, 87, 88, 89, 90, 91, 91, 92, 93, 94, 95, 95, 96, 97, 98, 98,
    99, 100, 101, 101, 102, 103, 103, 104, 105, 106, 106, 107, 108, 108, 109, 110,
    110, 111, 111, 112, 113, 113, 114, 115, 115, 116, 116, 117, 118, 118, 119, 119,
    120, 121, 121, 122, 122, 123, 123, 124, 125, 125, 126, 126, 127, 127, 128, 128,
    129, 129, 130, 130, 131, 132, 132, 133, 133, 134, 134, 135, 135, 136, 136, 137,
    137, 138, 138, 139, 139, 140, 140, 140, 141, 141, 142, 142, 143, 143, 144, 144,
    145, 145, 146, 146, 147, 147, 147, 148, 148, 149, 149, 150, 150, 151, 151, 151,
    152, 152, 153, 153, 154, 154, 154, 155, 155, 156, 156, 156, 157, 157, 158, 158,
    159, 159, 159, 160, 160, 161, 161, 161, 162, 162, 163, 163, 163, 164, 164, 165,
    165, 165, 166, 166, 166, 167, 167, 168, 168, 168, 169, 169, 169, 170, 170, 171,
    171, 171, 172, 172, 172, 173, 173, 174, 174, 174, 175, 175, 175, 176, 176, 176,
    177, 177, 177, 178, 178, 179, 179, 179, 180, 180, 180, 181, 181, 181, 182, 182,
    182, 183, 183, 183, 184, 184, 184, 185, 185, 185, 186, 186, 186, 187, 187, 187,
    188, 188, 188, 189, 189, 189, 190, 190, 190, 191, 191, 191, 192, 192, 192, 193,
    193, 193, 193, 194, 194, 194, 195, 195, 195, 196, 196, 196, 197, 197, 197, 198,
    198, 198, 198, 199, 199, 199, 200, 200, 200, 201, 201, 201, 201, 202, 202, 202,
    203, 203, 203, 204, 204, 204, 204, 205, 205, 205, 206, 206, 206, 206, 207, 207,
    207, 208, 208, 208, 208, 209, 209, 209, 210, 210, 210, 210, 211, 211, 211, 212,
    212, 212, 212, 213, 213, 213, 214, 214, 214, 214, 215, 215, 215, 215, 216, 216,
    216, 217, 217, 217, 217, 218, 218, 218, 218, 219, 219, 219, 220, 220, 220, 220,
    221, 221, 221, 221, 222, 222, 222, 222, 223, 223, 223, 224, 224, 224, 224, 225,
    225, 225, 225, 226, 226, 226, 226, 227, 227, 227, 227, 228, 228, 228, 228, 229,
    229, 229, 229, 230, 230, 230, 230, 231, 231, 231, 231, 232, 232, 232, 232, 233,
    233, 233, 233, 234, 234, 234, 234, 235, 235, 235, 235, 236, 236, 236, 236, 237,
    237, 237, 237, 238, 238, 238, 238, 239, 239, 239, 239, 239, 240, 240, 240, 240,
    241, 241, 241, 241, 242, 242, 242, 242, 243, 243, 243, 243, 243, 244, 244, 244,
    244, 245, 245, 245, 245, 246, 246, 246, 246, 246, 247, 247, 247, 247, 248, 248,
    248, 248, 249, 249, 249, 249, 249, 250, 250, 250, 250, 251, 251, 251, 251, 251,
    252, 252, 252, 252, 253, 253, 253, 253, 253, 254, 254, 254, 254, 255, 255, 255,
};

const uint16_t kSqzSrgbDecode[256] = {
    0, 20, 40, 60, 80, 99, 119, 139, 159, 179, 199, 219,
    241, 264, 288, 313, 340, 367, 396, 427, 458, 491, 526, 562,
    599, 637, 677, 718, 761, 805, 851, 898, 947, 997, 1048, 1101,
    1156, 1212, 1270, 1330, 1391, 1453, 1517, 1583, 1651, 1720, 1790, 1863,
    1937, 2013, 2090, 2170, 2250, 2333, 2418, 2504, 2592, 2681, 2773, 2866,
    2961, 3058, 3157, 3258, 3360, 3464, 3570, 3678, 3788, 3900, 4014, 4129,
    4247, 4366, 4488, 4611, 4736, 4864, 4993, 5124, 5257, 5392, 5530, 5669,
    5810, 5953, 6099, 6246, 6395, 6547, 6700, 6856, 7014, 7174, 7335, 7500,
    7666, 7834, 8004, 8177, 8352, 8528, 8708, 8889, 9072, 9258, 9445, 9635,
    9828, 10022, 10219, 10417, 10619, 10822, 11028, 11235, 11446, 11658, 11873, 12090,
    12309, 12530, 12754, 12980, 13209, 13440, 13673, 13909, 14146, 14387, 14629, 14874,
    15122, 15371, 15623, 15878, 16135, 16394, 16656, 16920, 17187, 17456, 17727, 18001,
    18277, 18556, 18837, 19121, 19407, 19696, 19987, 20281, 20577, 20876, 21177, 21481,
    21787, 22096, 22407, 22721, 23038, 23357, 23678, 24002, 24329, 24658, 24990, 25325,
    25662, 26001, 26344, 26688, 27036, 27386, 27739, 28094, 28452, 28813, 29176, 29542,
    29911, 30282, 30656, 31033, 31412, 31794, 32179, 32567, 32957, 33350, 33745, 34143,
    34544, 34948, 35355, 35764, 36176, 36591, 37008, 37429, 37852, 38278, 38706, 39138,
    39572, 40009, 40449, 40891, 41337, 41785, 42236, 42690, 43147, 43606, 44069, 44534,
    45002, 45473, 45947, 46423, 46903, 47385, 47871, 48359, 48850, 49344, 49841, 50341,
    50844, 51349, 51858, 52369, 52884, 53401, 53921, 54445, 54971, 55500, 56032, 56567,
    57105, 57646, 58190, 58737, 59287, 59840, 60396, 60955, 61517, 62082, 62650, 63221,
    63795, 64372, 64952, 65535,
};

namespace {

inline uint8_t clampByte(int64_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }
inline int16_t wrap16(int64_t v) { return int16_t(uint16_t(uint64_t(v))); }

void greyToPixels(const int16_t* y, uint8_t* out, uint64_t w) {
  for (uint64_t x = 0; x < w; ++x) out[x] = clampByte(wrap16(y[x] + 128));
}

void pixelsToGrey(const uint8_t* in, int16_t* y, uint64_t w) {
  for (uint64_t x = 0; x < w; ++x) y[x] = int16_t(in[x] - 128);
}

// Intermediates wrap to 16 bits as the format's 16-bit arithmetic does.
inline void yCoCgRPixel(int16_t Y, int16_t Co, int16_t Cg, uint8_t* out) {
  int16_t t = wrap16(Y + 128 - (Cg >> 1));
  int16_t g = wrap16(t + Cg);
  int16_t b = wrap16(t - (Co >> 1));
  int16_t r = wrap16(b + Co);
  out[0] = clampByte(r);
  out[1] = clampByte(g);
  out[2] = clampByte(b);
}

// Eight pixels at a time in 16-bit lanes, whose adds wrap as the format's do; the bytes are
// clamped by the saturating pack and interleaved from a small buffer.
inline void yCoCgRLanes(const int16_t* Y, const int16_t* Co, const int16_t* Cg, __m128i& r, __m128i& g, __m128i& b) {
  const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Y));
  const __m128i co = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Co));
  const __m128i cg = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Cg));
  const __m128i t = _mm_sub_epi16(_mm_add_epi16(y, _mm_set1_epi16(128)), _mm_srai_epi16(cg, 1));
  g = _mm_add_epi16(t, cg);
  b = _mm_sub_epi16(t, _mm_srai_epi16(co, 1));
  r = _mm_add_epi16(b, co);
}

void yCoCgRToPixels(const int16_t* Y, const int16_t* Co, const int16_t* Cg, uint8_t* out, uint64_t w) {
  uint64_t x = 0;
  for (; x + 16 <= w; x += 16) {
    __m128i r0, g0, b0, r1, g1, b1;
    yCoCgRLanes(Y + x, Co + x, Cg + x, r0, g0, b0);
    yCoCgRLanes(Y + x + 8, Co + x + 8, Cg + x + 8, r1, g1, b1);
    // Bytes r, g, b, 0 per pixel; each pixel is stored as four bytes, the fourth overwritten
    // by the next pixel, except for the last one, which must not write past its three.
    const __m128i r = _mm_packus_epi16(r0, r1), g = _mm_packus_epi16(g0, g1), b = _mm_packus_epi16(b0, b1);
    const __m128i zero = _mm_setzero_si128();
    const __m128i rgLo = _mm_unpacklo_epi8(r, g), rgHi = _mm_unpackhi_epi8(r, g);
    const __m128i bLo = _mm_unpacklo_epi8(b, zero), bHi = _mm_unpackhi_epi8(b, zero);
    alignas(16) uint32_t pixel[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(pixel), _mm_unpacklo_epi16(rgLo, bLo));
    _mm_store_si128(reinterpret_cast<__m128i*>(pixel + 4), _mm_unpackhi_epi16(rgLo, bLo));
    _mm_store_si128(reinterpret_cast<__m128i*>(pixel + 8), _mm_unpacklo_epi16(rgHi, bHi));
    _mm_store_si128(reinterpret_cast<__m128i*>(pixel + 12), _mm_unpackhi_epi16(rgHi, bHi));
    uint8_t* o = out + 3 * x;
    for (int i = 0; i < 15; ++i) std::memcpy(o + 3 * i, pixel + i, 4);
    std::memcpy(o + 45, pixel + 15, 3);
  }
  for (; x < w; ++x) yCoCgRPixel(Y[x], Co[x], Cg[x], out + 3 * x);
}

void pixelsToYCoCgR(const uint8_t* in, int16_t* Y, int16_t* Co, int16_t* Cg, uint64_t w) {
  for (uint64_t x = 0; x < w; ++x) {
    int32_t r = in[3 * x], g = in[3 * x + 1], b = in[3 * x + 2];
    int32_t co = r - b;
    int32_t t = (r + b) >> 1;
    int32_t cg = g - t;
    Co[x] = int16_t(co);
    Cg[x] = int16_t(cg);
    Y[x] = int16_t(((t + g) >> 1) - 128);
  }
}

// Linear light in 1/65536 units, within [0, 65535], to an sRGB byte, interpolating the
// 512-step table.
constexpr uint8_t encodeSrgbStep(int32_t v) {
  const int32_t t = v * 511;
  const int32_t i = t >> 16, f = t & 65535;
  const int32_t lo = kSqzSrgbEncode[i], hi = kSqzSrgbEncode[i + 1];
  return uint8_t(lo + (((hi - lo) * f) >> 16));
}

// Every step's byte, so that a pixel's three channels take one load each.
struct SrgbSteps {
  uint8_t byte[65536];
};

constexpr SrgbSteps makeSrgbSteps() {
  SrgbSteps steps{};
  for (int32_t v = 0; v < 65536; ++v) steps.byte[v] = encodeSrgbStep(v);
  return steps;
}

constexpr SrgbSteps kSrgbSteps = makeSrgbSteps();

// Below 0 the table gives 0 and from 65535 on 255, so clamping first changes nothing.
inline uint8_t encodeSrgb(int64_t v) { return kSrgbSteps.byte[v < 0 ? 0 : v > 65535 ? 65535 : v]; }

// Everything in 64 bits: cubes of out-of-range values and the matrix sums exceed 32.
inline void oklabPixel(int16_t Lp, int16_t Ap, int16_t Bp, uint8_t* out) {
  int64_t L16 = int64_t(wrap16(Lp + 2048)) * 16;
  int64_t A = Ap, B = Bp;
  int64_t l_ = L16 + ((25974 * A + 14143 * B) >> 12);
  int64_t m_ = L16 + ((-6918 * A - 4185 * B) >> 12);
  int64_t s_ = L16 + ((-5864 * A - 84638 * B) >> 12);
  int64_t l = (l_ * l_ * l_) >> 32;
  int64_t m = (m_ * m_ * m_) >> 32;
  int64_t s = (s_ * s_ * s_) >> 32;
  out[0] = encodeSrgb((267169 * l - 216771 * m + 15137 * s) >> 16);
  out[1] = encodeSrgb((-83127 * l + 171030 * m - 22368 * s) >> 16);
  out[2] = encodeSrgb((-275 * l - 46099 * m + 111909 * s) >> 16);
}

// Two 16-bit factors for _mm_madd_epi16 over (A, B) pairs.
inline __m128i factorPair(int32_t a, int32_t b) {
  return _mm_set1_epi32(int32_t((uint32_t(uint16_t(b)) << 16) | uint16_t(a)));
}

// floor(v) of lanes 0 and 1 as 32-bit integers in lanes 0 and 1; |v| < 2^31.
inline __m128i floorToInt(__m128d v) {
  const __m128i t = _mm_cvttpd_epi32(v);
  const __m128d above = _mm_cmpgt_pd(_mm_cvtepi32_pd(t), v);  // negative non-integers
  return _mm_add_epi32(t, _mm_shuffle_epi32(_mm_castpd_si128(above), _MM_SHUFFLE(3, 3, 2, 0)));
}

// floor(x^3 / 2^32) of two lanes, exact while |x| <= 2^17: the cube stays below 2^53.
inline __m128d cubeStep(__m128d x) {
  return _mm_cvtepi32_pd(floorToInt(_mm_mul_pd(_mm_mul_pd(_mm_mul_pd(x, x), x), _mm_set1_pd(0x1p-32))));
}

// One output channel of two lanes: floor(matrix row / 2^16), clamped to [0, 65535]. The
// products and sums stay below 2^40, so they are exact in doubles.
inline __m128i encodeInput(__m128d l, __m128d m, __m128d s, double kl, double km, double ks) {
  __m128d v = _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(kl), l), _mm_mul_pd(_mm_set1_pd(km), m)),
                         _mm_mul_pd(_mm_set1_pd(ks), s));
  v = _mm_min_pd(_mm_max_pd(_mm_mul_pd(v, _mm_set1_pd(0x1p-16)), _mm_setzero_pd()), _mm_set1_pd(65535.0));
  return _mm_cvttpd_epi32(v);  // truncation is the floor from 0 up
}

// The three 12-bit fixed-point sums of four pixels in 32-bit lanes (the B factor of s, 84638,
// split as 65536 + 19102 so that both halves fit 16 bits). False when a sum passes 2^17,
// beyond which the doubles' steps are no longer exact (only corrupt planes reach there).
inline bool oklabSums(const int16_t* Lp, const int16_t* Ap, const int16_t* Bp, __m128i& l_, __m128i& m_,
                      __m128i& s_) {
  const __m128i L = _mm_add_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Lp)), _mm_set1_epi16(2048));
  const __m128i A = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Ap));
  const __m128i B = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Bp));
  const __m128i L16 = _mm_slli_epi32(_mm_srai_epi32(_mm_unpacklo_epi16(L, L), 16), 4);
  const __m128i B16 = _mm_slli_epi32(_mm_srai_epi32(_mm_unpacklo_epi16(B, B), 16), 4);
  const __m128i AB = _mm_unpacklo_epi16(A, B);
  l_ = _mm_add_epi32(L16, _mm_srai_epi32(_mm_madd_epi16(AB, factorPair(25974, 14143)), 12));
  m_ = _mm_add_epi32(L16, _mm_srai_epi32(_mm_madd_epi16(AB, factorPair(-6918, -4185)), 12));
  s_ = _mm_sub_epi32(_mm_add_epi32(L16, _mm_srai_epi32(_mm_madd_epi16(AB, factorPair(-5864, -19102)), 12)), B16);
  const __m128i limit = _mm_set1_epi32(1 << 17), negativeLimit = _mm_set1_epi32(-(1 << 17));
  __m128i outside = _mm_or_si128(_mm_cmpgt_epi32(l_, limit), _mm_cmplt_epi32(l_, negativeLimit));
  outside = _mm_or_si128(outside, _mm_or_si128(_mm_cmpgt_epi32(m_, limit), _mm_cmplt_epi32(m_, negativeLimit)));
  outside = _mm_or_si128(outside, _mm_or_si128(_mm_cmpgt_epi32(s_, limit), _mm_cmplt_epi32(s_, negativeLimit)));
  return _mm_movemask_epi8(outside) == 0;
}

// Four pixels' encoded channels (v[channel][pixel]) to sRGB bytes.
inline void storeSrgbPixels(const int32_t (&v)[3][4], uint8_t* o) {
  for (int i = 0; i < 4; ++i) {
    o[3 * i] = kSrgbSteps.byte[v[0][i]];
    o[3 * i + 1] = kSrgbSteps.byte[v[1][i]];
    o[3 * i + 2] = kSrgbSteps.byte[v[2][i]];
  }
}

// Four pixels at a time: the integer sums, then cubes and matrix in doubles, where all the
// integer steps' values are exact; groups outside the sums' range take the 64-bit form.
void oklabToPixels(const int16_t* Lp, const int16_t* Ap, const int16_t* Bp, uint8_t* out, uint64_t w) {
  uint64_t x = 0;
  for (; x + 4 <= w; x += 4) {
    __m128i l_, m_, s_;
    if (!oklabSums(Lp + x, Ap + x, Bp + x, l_, m_, s_)) {
      for (uint64_t i = x; i < x + 4; ++i) oklabPixel(Lp[i], Ap[i], Bp[i], out + 3 * i);
      continue;
    }
    alignas(16) int32_t v[3][4];
    for (int half = 0; half < 2; ++half) {
      // The conversions take lanes 0 and 1; the second half moves lanes 2 and 3 there.
      const __m128d l = cubeStep(_mm_cvtepi32_pd(half == 0 ? l_ : _mm_unpackhi_epi64(l_, l_)));
      const __m128d m = cubeStep(_mm_cvtepi32_pd(half == 0 ? m_ : _mm_unpackhi_epi64(m_, m_)));
      const __m128d s = cubeStep(_mm_cvtepi32_pd(half == 0 ? s_ : _mm_unpackhi_epi64(s_, s_)));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(&v[0][2 * half]), encodeInput(l, m, s, 267169, -216771, 15137));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(&v[1][2 * half]), encodeInput(l, m, s, -83127, 171030, -22368));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(&v[2][2 * half]), encodeInput(l, m, s, -275, -46099, 111909));
    }
    storeSrgbPixels(v, out + 3 * x);
  }
  for (; x < w; ++x) oklabPixel(Lp[x], Ap[x], Bp[x], out + 3 * x);
}

// One output channel of four lanes, the operations of encodeInput in the same order.
__attribute__((target("avx2"))) inline __m128i encodeInput4(__m256d l, __m256d m, __m256d s, double kl, double km,
                                                             double ks) {
  __m256d v = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(kl), l), _mm256_mul_pd(_mm256_set1_pd(km), m)),
                            _mm256_mul_pd(_mm256_set1_pd(ks), s));
  v = _mm256_min_pd(_mm256_max_pd(_mm256_mul_pd(v, _mm256_set1_pd(0x1p-16)), _mm256_setzero_pd()),
                    _mm256_set1_pd(65535.0));
  return _mm256_cvttpd_epi32(v);
}

// cubeStep of four lanes; the rounding down is exact, the cube's floor being below 2^19.
__attribute__((target("avx2"))) inline __m256d cubeStep4(__m128i x32) {
  const __m256d x = _mm256_cvtepi32_pd(x32);
  const __m256d cube = _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(x, x), x), _mm256_set1_pd(0x1p-32));
  return _mm256_round_pd(cube, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
}

// oklabToPixels with the four pixels' doubles in one register each: the same integer sums,
// products, sums and clamps lane for lane, so the same bytes.
__attribute__((target("avx2"))) void oklabToPixelsAvx2(const int16_t* Lp, const int16_t* Ap, const int16_t* Bp,
                                                       uint8_t* out, uint64_t w) {
  uint64_t x = 0;
  for (; x + 4 <= w; x += 4) {
    __m128i l_, m_, s_;
    if (!oklabSums(Lp + x, Ap + x, Bp + x, l_, m_, s_)) {
      for (uint64_t i = x; i < x + 4; ++i) oklabPixel(Lp[i], Ap[i], Bp[i], out + 3 * i);
      continue;
    }
    const __m256d l = cubeStep4(l_), m = cubeStep4(m_), s = cubeStep4(s_);
    alignas(16) int32_t v[3][4];
    _mm_store_si128(reinterpret_cast<__m128i*>(v[0]), encodeInput4(l, m, s, 267169, -216771, 15137));
    _mm_store_si128(reinterpret_cast<__m128i*>(v[1]), encodeInput4(l, m, s, -83127, 171030, -22368));
    _mm_store_si128(reinterpret_cast<__m128i*>(v[2]), encodeInput4(l, m, s, -275, -46099, 111909));
    storeSrgbPixels(v, out + 3 * x);
  }
  for (; x < w; ++x) oklabPixel(Lp[x], Ap[x], Bp[x], out + 3 * x);
}

// Cube root of v / 2^32 in 1/65536 units, i.e. the integer nearest cbrt(v * 2^16);
// values below 65536 give 0. The floating-point estimate is corrected exactly.
int64_t cubeRoot(int64_t v) {
  if (v < 65536) return 0;
  const uint64_t target = uint64_t(v) << 16;  // below 2^49
  uint64_t r = uint64_t(std::cbrt(double(target)));
  while (r * r * r > target) --r;
  while ((r + 1) * (r + 1) * (r + 1) <= target) ++r;
  // Round to nearest: compare against the cube of r + 1/2, scaled by 8.
  const uint64_t twice = 2 * r + 1;
  return int64_t(twice * twice * twice <= 8 * target ? r + 1 : r);
}

void pixelsToOklab(const uint8_t* in, int16_t* Lp, int16_t* Ap, int16_t* Bp, uint64_t w) {
  for (uint64_t x = 0; x < w; ++x) {
    int64_t R = kSqzSrgbDecode[in[3 * x]], G = kSqzSrgbDecode[in[3 * x + 1]], B = kSqzSrgbDecode[in[3 * x + 2]];
    int64_t l = cubeRoot(27015 * R + 35149 * G + 3372 * B);
    int64_t m = cubeRoot(13887 * R + 44610 * G + 7038 * B);
    int64_t s = cubeRoot(5787 * R + 18462 * G + 41286 * B);
    Lp[x] = int16_t(((862 * l + 3250 * m - 17 * s + 32767) >> 16) - 2048);
    Ap[x] = int16_t((8100 * l - 9945 * m + 1845 * s + 32767) >> 16);
    Bp[x] = int16_t((106 * l + 3205 * m - 3311 * s + 32767) >> 16);
  }
}

// 64-bit sums: corrupt planes can push the 32-bit products past their range.
void rotationToPixels(const int16_t* Y, const int16_t* U, const int16_t* V, uint8_t* out, uint64_t w) {
  for (uint64_t x = 0; x < w; ++x) {
    int64_t lum = wrap16(Y[x] + 221);
    int64_t u = U[x], v = V[x];
    out[3 * x] = clampByte((33779 * lum - 52830 * u + 19051 * v) >> 16);
    out[3 * x + 1] = clampByte((41184 * lum + 8188 * u - 50317 * v) >> 16);
    out[3 * x + 2] = clampByte((38182 * lum + 37906 * u + 37420 * v) >> 16);
  }
}

void pixelsToRotation(const uint8_t* in, int16_t* Y, int16_t* U, int16_t* V, uint64_t w) {
  for (uint64_t x = 0; x < w; ++x) {
    int32_t r = in[3 * x], g = in[3 * x + 1], b = in[3 * x + 2];
    Y[x] = int16_t(((33779 * r + 41184 * g + 38182 * b) >> 16) - 221);
    U[x] = int16_t((-52830 * r + 8188 * g + 37906 * b) >> 16);
    V[x] = int16_t((19051 * r - 50317 * g + 37420 * b) >> 16);
  }
}

}  // namespace

void convertColour(int16_t* const* planes, uint32_t colourMode, uint64_t width, uint64_t height,
                   uint8_t* pixels, uint64_t pitch, int direction) {
  using ToPixels = void (*)(const int16_t*, const int16_t*, const int16_t*, uint8_t*, uint64_t);
  using ToPlanes = void (*)(const uint8_t*, int16_t*, int16_t*, int16_t*, uint64_t);
  static constexpr ToPixels kToPixels[4] = {nullptr, yCoCgRToPixels, oklabToPixels, rotationToPixels};
  static constexpr ToPlanes kToPlanes[4] = {nullptr, pixelsToYCoCgR, pixelsToOklab, pixelsToRotation};
  const uint32_t mode = colourMode & 3;
  const ToPixels toPixels = mode == kSqzOklab && vexel::cpu::simdLevel() == vexel::cpu::SimdLevel::Avx2
                                ? oklabToPixelsAvx2
                                : kToPixels[mode];
  for (uint64_t y = 0; y < height; ++y) {
    uint8_t* row = pixels + y * pitch;
    const uint64_t at = y * width;
    if (mode == kSqzGrey) {
      if (direction == kSqzPlanesToPixels)
        greyToPixels(planes[0] + at, row, width);
      else
        pixelsToGrey(row, planes[0] + at, width);
    } else if (direction == kSqzPlanesToPixels) {
      toPixels(planes[0] + at, planes[1] + at, planes[2] + at, row, width);
    } else {
      kToPlanes[mode](row, planes[0] + at, planes[1] + at, planes[2] + at, width);
    }
  }
}

}  // namespace tinct::codecs
