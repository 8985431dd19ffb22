/*
 * Converts rows between pixel types through a four-channel intermediate: RGBA floats, which serve
 * every type, or RGBA bytes, which serve the four 8-bit types without premultiplied alpha. For
 * each row convertScanlines chooses a plain copy, a single step when one end already is the
 * intermediate, a shortcut to grey bytes, or two steps through the caller's scratch row. The float
 * steps are templates picked from tables indexed by type number, with SSE2 loops for four-channel
 * integer rows; the byte steps are plain switches. Grey differs between the routes: floats average
 * the colours, bytes take red.
 */
#include "tinct/scanline.h"

#include <emmintrin.h>

#include <array>
#include <cstring>
#include <utility>

#include "tinct/image.h"
#include "vexel/core/alloc.h"

namespace tinct {
namespace {

// A type is group x 3 + depth; groups 0 l, 1 la, 2 lap, 3 rgb, 4 rgba, 5 rgbap.
template <int32_t T>
struct Traits {
  // All of this is arithmetic on the type's number, so it holds only while PixelType keeps that
  // order. Type 7, for example, gives group 2 and depth 1: premultiplied grey and alpha, 2
  // channels of 2 bytes, scale 65535.
  static constexpr int32_t group = T / 3;
  static constexpr int32_t depth = T % 3;  // 0: 8-bit, 1: 16-bit, 2: float
  static constexpr bool colour = group >= 3;
  static constexpr bool hasAlpha = group % 3 != 0;
  static constexpr bool premultiplied = group % 3 == 2;
  static constexpr int32_t channels = (colour ? 3 : 1) + (hasAlpha ? 1 : 0);
  static constexpr int32_t sampleBytes = depth == 0 ? 1 : depth == 1 ? 2 : 4;
  static constexpr float scale = depth == 0 ? 255.0f : depth == 1 ? 65535.0f : 1.0f;
};

// Gives the stored value unscaled, so a byte of 255 comes back as 255.0; dividing by the scale is
// left to the caller.
template <int32_t Depth>
inline float readSample(const uint8_t* p) {
  if constexpr (Depth == 0) {
    return float(*p);
  } else if constexpr (Depth == 1) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return float(v);
  } else {
    float v;
    std::memcpy(&v, p, 4);
    return v;
  }
}

// trunc(y) of y = x * scale + 0.5, saturated to the sample range; NaN gives 0.
template <int32_t Depth>
inline void writeQuantised(uint8_t* p, float y) {
  if constexpr (Depth == 2) {
    std::memcpy(p, &y, 4);
  } else {
    constexpr float top = Depth == 0 ? 255.0f : 65535.0f;
    // NaN fails both comparisons and keeps this 0, as do negative values. The range is tested
    // before the cast because converting an out-of-range float to an integer is undefined. A full
    // 1.0 arrives as 255.5 for bytes and saturates to 255.
    uint32_t q = 0;
    if (y >= top) {
      q = uint32_t(top);
    } else if (y >= 1.0f) {
      q = uint32_t(y);
    }
    if constexpr (Depth == 0) {
      *p = uint8_t(q);
    } else {
      const uint16_t v = uint16_t(q);
      std::memcpy(p, &v, 2);
    }
  }
}

// Adding a half makes the later truncation round to nearest: 0.5 as a byte gives 127.5 + 0.5 =
// 128. Floats pass unchanged and unclamped, so values outside 0 to 1 survive in float types.
template <int32_t T>
inline float quantiseArgument(float x) {
  if constexpr (Traits<T>::depth == 2) {
    return x;
  } else {
    return x * Traits<T>::scale + 0.5f;
  }
}

// Four-channel integer types, four pixels at a time in SSE2 (one pixel per vector). The
// operations and their order are those of the scalar loops, so the results are the same.
inline __m128 pixelMask(bool colour, bool alpha) {
  // _mm_set_epi32 lists the highest lane first, so alpha lands in lane 3, matching R, G, B, A in
  // memory.
  const int c = colour ? -1 : 0, a = alpha ? -1 : 0;
  return _mm_castsi128_ps(_mm_set_epi32(a, c, c, c));
}

// Works bit by bit, so each lane of the mask must be all ones or all zeros.
inline __m128 select(__m128 mask, __m128 yes, __m128 no) {
  return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

template <int32_t T>
int32_t simdToF32(const uint8_t* src, uint8_t* dst, int32_t width) {
  using Tr = Traits<T>;
  const __m128 scale = _mm_set1_ps(Tr::scale), one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
  const __m128 colourLanes = pixelMask(true, false);
  const __m128i zeroInt = _mm_setzero_si128();
  // Rounded down to a multiple of four and returned, so that the scalar loop can finish the row: a
  // width of 10 converts 8 pixels here and leaves 2.
  const int32_t groups = width & ~3;
  for (int32_t x = 0; x < groups; x += 4) {
    __m128i wide[4];
    if constexpr (Tr::depth == 0) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + size_t(x) * 4));
      // Interleaving with zero widens without sign extension: 16 bytes become 8 + 8 words, then
      // four vectors of four 32-bit integers, each one pixel.
      const __m128i lo = _mm_unpacklo_epi8(bytes, zeroInt), hi = _mm_unpackhi_epi8(bytes, zeroInt);
      wide[0] = _mm_unpacklo_epi16(lo, zeroInt), wide[1] = _mm_unpackhi_epi16(lo, zeroInt);
      wide[2] = _mm_unpacklo_epi16(hi, zeroInt), wide[3] = _mm_unpackhi_epi16(hi, zeroInt);
    } else {
      const auto* p = reinterpret_cast<const __m128i*>(src + size_t(x) * 8);
      // Four pixels of 16-bit samples fill 32 bytes, hence two loads and a single widening step.
      const __m128i first = _mm_loadu_si128(p), second = _mm_loadu_si128(p + 1);
      wide[0] = _mm_unpacklo_epi16(first, zeroInt), wide[1] = _mm_unpackhi_epi16(first, zeroInt);
      wide[2] = _mm_unpacklo_epi16(second, zeroInt), wide[3] = _mm_unpackhi_epi16(second, zeroInt);
    }
    for (int i = 0; i < 4; ++i) {
      __m128 v = _mm_div_ps(_mm_cvtepi32_ps(wide[i]), scale);
      if constexpr (Tr::premultiplied) {
        const __m128 alpha = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
        // A fully transparent pixel divides by one instead of zero and keeps its stored colours.
        // The alpha lane also divides by one, so alpha itself comes through unchanged.
        const __m128 divisor = select(_mm_cmpeq_ps(alpha, zero), one, alpha);
        v = _mm_div_ps(v, select(colourLanes, divisor, one));
      }
      _mm_storeu_ps(reinterpret_cast<float*>(dst + size_t(x + i) * 16), v);
    }
  }
  return groups;
}

template <int32_t T>
int32_t simdFromF32(const uint8_t* src, uint8_t* dst, int32_t width) {
  using Tr = Traits<T>;
  const __m128 scale = _mm_set1_ps(Tr::scale), half = _mm_set1_ps(0.5f), one = _mm_set1_ps(1.0f);
  const __m128 zero = _mm_setzero_ps(), top = _mm_set1_ps(Tr::scale);
  const __m128 colourLanes = pixelMask(true, false);
  const int32_t groups = width & ~3;
  for (int32_t x = 0; x < groups; x += 4) {
    __m128i q[4];
    for (int i = 0; i < 4; ++i) {
      __m128 v = _mm_loadu_ps(reinterpret_cast<const float*>(src + size_t(x + i) * 16));
      if constexpr (Tr::premultiplied) {
        const __m128 alpha = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
        // Only the colours are multiplied; the alpha lane takes the factor one, otherwise alpha
        // would be squared.
        v = _mm_mul_ps(v, select(colourLanes, alpha, one));
      }
      // max(y, 0) returns 0 for NaN: the scalar rule's "below 1 gives 0".
      const __m128 y = _mm_add_ps(_mm_mul_ps(v, scale), half);
      // Clamping has to precede the conversion, which turns floats beyond the 32-bit range into
      // the most negative integer. The upper clamp also brings 255.5 down to 255, as the scalar
      // code does.
      q[i] = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(y, zero), top));
    }
    if constexpr (Tr::depth == 0) {
      // The values are already within 0 to 255, so neither packing step saturates, and pixel order
      // is kept from q[0] to q[3].
      const __m128i words = _mm_packs_epi32(q[0], q[1]), words2 = _mm_packs_epi32(q[2], q[3]);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + size_t(x) * 4), _mm_packus_epi16(words, words2));
    } else {
      // Unsigned 16-bit packing from signed saturation: shift into range and back.
      const __m128i bias = _mm_set1_epi32(32768), flip = _mm_set1_epi16(-32768);
      for (int i = 0; i < 4; i += 2) {
        // Traced for the ends of the range: 65535 becomes 32767, packs unchanged and flips to
        // 0xFFFF; 0 becomes -32768 and flips back to 0. Each pair of pixels fills one 16-byte
        // store.
        const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(q[i], bias), _mm_sub_epi32(q[i + 1], bias));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + size_t(x + i) * 8), _mm_xor_si128(packed, flip));
      }
    }
  }
  return groups;
}

// True for the 8-bit and 16-bit forms of rgba and rgbap; other types use the scalar loops for the
// whole row.
template <int32_t T>
constexpr bool kHasSimd = Traits<T>::channels == 4 && Traits<T>::depth != 2;

template <int32_t T>
void rowToF32(const uint8_t* src, uint8_t* dst, int32_t width) {
  using Tr = Traits<T>;
  // Stays 0 without a vector loop; otherwise the scalar loop resumes at the first pixel not yet
  // converted.
  int32_t x = 0;
  if constexpr (kHasSimd<T>) x = simdToF32<T>(src, dst, width);
  for (; x < width; ++x) {
    const uint8_t* p = src + size_t(x) * Tr::channels * Tr::sampleBytes;
    float c[3];
    for (int32_t i = 0; i < (Tr::colour ? 3 : 1); ++i) {
      c[i] = readSample<Tr::depth>(p + i * Tr::sampleBytes);
      // A true division, as in the vector loop: multiplying by a reciprocal could round
      // differently, and a pixel's result would then depend on its position in the row.
      if constexpr (Tr::depth != 2) c[i] = c[i] / Tr::scale;
    }
    // Grey fills all three colours, and a type without alpha reads as opaque.
    if constexpr (!Tr::colour) c[1] = c[2] = c[0];
    float a = 1.0f;
    if constexpr (Tr::hasAlpha) {
      a = readSample<Tr::depth>(p + (Tr::channels - 1) * Tr::sampleBytes);
      const bool zeroAlpha = a == 0.0f;
      if constexpr (Tr::depth != 2) a = a / Tr::scale;
      if constexpr (Tr::premultiplied) {
        // With zero alpha the colours cannot be recovered by division, so they are passed on as
        // stored rather than becoming infinity or NaN.
        const float divisor = zeroAlpha ? 1.0f : a;
        for (float& v : c) v = v / divisor;
      }
    }
    const float q[4] = {c[0], c[1], c[2], a};
    std::memcpy(dst + size_t(x) * 16, q, 16);
  }
}

template <int32_t T>
void rowFromF32(const uint8_t* src, uint8_t* dst, int32_t width) {
  using Tr = Traits<T>;
  constexpr int32_t d = Tr::depth;
  int32_t x = 0;
  if constexpr (kHasSimd<T>) x = simdFromF32<T>(src, dst, width);
  for (; x < width; ++x) {
    float s[4];
    std::memcpy(s, src + size_t(x) * 16, 16);
    uint8_t* p = dst + size_t(x) * Tr::channels * Tr::sampleBytes;
    const float a = s[3];
    if constexpr (Tr::colour) {
      for (int32_t i = 0; i < 3; ++i) {
        // Premultiplying happens in float before quantising, so the product is rounded once.
        const float v = Tr::premultiplied ? s[i] * a : s[i];
        writeQuantised<d>(p + i * Tr::sampleBytes, quantiseArgument<T>(v));
      }
    } else {
      // Grey is the plain mean of the three colours, scaled before the division and rounded once.
      // Colours 0.2, 0.4 and 0.6 sum to 1.2, so a byte gets 1.2 * 255 / 3 + 0.5 = 102.5, stored as
      // 102. For types without alpha the source alpha is dropped, not blended in.
      float sum = s[0] + s[1] + s[2];
      if constexpr (Tr::premultiplied) sum = sum * a;
      const float grey = d == 2 ? sum / 3.0f : sum * Tr::scale / 3.0f + 0.5f;
      writeQuantised<d>(p, grey);
    }
    if constexpr (Tr::hasAlpha) {
      writeQuantised<d>(p + (Tr::channels - 1) * Tr::sampleBytes, quantiseArgument<T>(a));
    }
  }
}

// Float rows are accessed through memcpy: callers' rows need not be 4-byte aligned.
using ToF32 = void (*)(const uint8_t*, uint8_t*, int32_t);
using FromF32 = void (*)(const uint8_t*, uint8_t*, int32_t);

template <size_t... I>
constexpr auto makeToF32(std::index_sequence<I...>) {
  return std::array<ToF32, sizeof...(I)>{&rowToF32<int32_t(I)>...};
}
template <size_t... I>
constexpr auto makeFromF32(std::index_sequence<I...>) {
  return std::array<FromF32, sizeof...(I)>{&rowFromF32<int32_t(I)>...};
}

// Built at compile time, with as many entries as there are types. Nothing checks the index at the
// call, which is why checkPairing runs first.
constexpr auto kToF32 = makeToF32(std::make_index_sequence<PixelType::count>());
constexpr auto kFromF32 = makeFromF32(std::make_index_sequence<PixelType::count>());

// The byte path, one plain loop per type so that the compiler can vectorise it.
void rowToRgba8(int32_t type, const uint8_t* src, uint8_t* dst, int32_t width) {
  const size_t n = size_t(width);
  switch (type) {
    case PixelType::l8:
      for (size_t x = 0; x < n; ++x) {
        dst[4 * x] = dst[4 * x + 1] = dst[4 * x + 2] = src[x];
        dst[4 * x + 3] = 255;
      }
      break;
    case PixelType::la8:
      for (size_t x = 0; x < n; ++x) {
        dst[4 * x] = dst[4 * x + 1] = dst[4 * x + 2] = src[2 * x];
        dst[4 * x + 3] = src[2 * x + 1];
      }
      break;
    case PixelType::rgb8:
      // Four bytes copied per pixel, the fourth then replaced by opaque alpha; the last
      // pixel's copy would read past the row, so it takes its three bytes alone.
      for (size_t x = 0; x + 1 < n; ++x) {
        std::memcpy(dst + 4 * x, src + 3 * x, 4);
        dst[4 * x + 3] = 255;
      }
      // The guard matters for an empty row, where 4 * n - 4 would wrap around to a huge offset.
      if (n > 0) {
        dst[4 * n - 4] = src[3 * n - 3];
        dst[4 * n - 3] = src[3 * n - 2];
        dst[4 * n - 2] = src[3 * n - 1];
        dst[4 * n - 1] = 255;
      }
      break;
    // Only rgba8 can arrive here, since checkPairing stops other types before the call; it needs
    // no conversion.
    default:
      std::memcpy(dst, src, n * 4);
      break;
  }
}

// Grey from this intermediate is its red channel, not an average.
void rowFromRgba8(const uint8_t* src, int32_t type, uint8_t* dst, int32_t width) {
  const size_t n = size_t(width);
  switch (type) {
    // Alpha is discarded here, and for rgb8 below, without being applied to the colours.
    case PixelType::l8:
      for (size_t x = 0; x < n; ++x) dst[x] = src[4 * x];
      break;
    case PixelType::la8:
      for (size_t x = 0; x < n; ++x) {
        dst[2 * x] = src[4 * x];
        dst[2 * x + 1] = src[4 * x + 3];
      }
      break;
    case PixelType::rgb8:
      for (size_t x = 0; x < n; ++x) {
        dst[3 * x] = src[4 * x];
        dst[3 * x + 1] = src[4 * x + 1];
        dst[3 * x + 2] = src[4 * x + 2];
      }
      break;
    default:
      std::memcpy(dst, src, n * 4);
      break;
  }
}

// The range test comes first because the type later indexes the float tables. With the float
// intermediate each valid type is accepted; with the byte one only the four of isRgba8Family are,
// as the switches would treat others as rgba8.
void checkPairing(int32_t intermediateType, int32_t type) {
  if (type < 0 || type >= PixelType::count) vexel::fatalTrap("tinct: invalid pixel type");
  if (intermediateType == PixelType::rgbaf32) return;
  if (intermediateType != PixelType::rgba8) vexel::fatalTrap("tinct: invalid intermediate type");
  if (!isRgba8Family(type)) vexel::fatalTrap("tinct: type outside the 8-bit intermediate's family");
}

// Grey through the 8-bit intermediate without building it: its red channel is the first
// sample of each source pixel.
template <size_t Step>
void firstSamplesOf(const uint8_t* src, uint8_t* dst, size_t n) {
  // Step is the number of bytes per source pixel: with 3, the bytes at 0, 3, 6 and so on are
  // taken.
  for (size_t x = 0; x < n; ++x) dst[x] = src[x * Step];
}

// Must agree with toIntermediate followed by fromIntermediate to l8. For la8 that means the grey
// sample with its alpha ignored, for the colour types red alone.
void firstSamples(int32_t srcType, const uint8_t* src, uint8_t* dst, int32_t width) {
  const size_t n = size_t(width);
  switch (srcType) {
    case PixelType::l8:
      std::memcpy(dst, src, n);
      break;
    case PixelType::la8:
      firstSamplesOf<2>(src, dst, n);
      break;
    case PixelType::rgb8:
      firstSamplesOf<3>(src, dst, n);
      break;
    default:
      firstSamplesOf<4>(src, dst, n);
      break;
  }
}

}  // namespace

// Premultiplied 8-bit types are left out, because the byte path has no division or multiplication
// by alpha; they have to go through floats.
bool isRgba8Family(int32_t type) {
  return type == PixelType::l8 || type == PixelType::la8 || type == PixelType::rgb8 ||
         type == PixelType::rgba8;
}

void toIntermediate(int32_t srcType, const uint8_t* src, int32_t intermediateType, uint8_t* dst,
                    int32_t width) {
  checkPairing(intermediateType, srcType);
  if (intermediateType == PixelType::rgba8) {
    rowToRgba8(srcType, src, dst, width);
  } else {
    kToF32[size_t(srcType)](src, dst, width);
  }
}

void fromIntermediate(int32_t intermediateType, const uint8_t* src, int32_t dstType, uint8_t* dst,
                      int32_t width) {
  checkPairing(intermediateType, dstType);
  if (intermediateType == PixelType::rgba8) {
    rowFromRgba8(src, dstType, dst, width);
  } else {
    kFromF32[size_t(dstType)](src, dst, width);
  }
}

// The scratch row must hold width pixels of the intermediate, 16 bytes each for floats or 4 for
// bytes. Only the last branch uses it, overwriting it for each row. Pitches count bytes and are
// 64-bit, so row offsets are computed in 64 bits.
void convertScanlines(int32_t srcType, const uint8_t* src, int64_t srcPitch, int32_t dstType,
                      uint8_t* dst, int64_t dstPitch, int32_t width, int32_t rows,
                      int32_t intermediateType, uint8_t* scratch) {
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* s = src + y * srcPitch;
    uint8_t* d = dst + y * dstPitch;
    // Tested first so that equal types are copied bit for bit, with no rounding and no loss of
    // colours under zero alpha. Only the pixels are copied; padding up to the pitch stays
    // untouched.
    if (srcType == dstType) {
      std::memcpy(d, s, size_t(width) * size_t(pixelTypeBytes(srcType)));
    } else if (srcType == intermediateType) {
      fromIntermediate(intermediateType, s, dstType, d, width);
    } else if (dstType == intermediateType) {
      toIntermediate(srcType, s, intermediateType, d, width);
    } else if (intermediateType == PixelType::rgba8 && dstType == PixelType::l8) {
      // This shortcut bypasses toIntermediate, which would otherwise make the check, so it is made
      // here.
      checkPairing(intermediateType, srcType);
      firstSamples(srcType, s, d, width);
    } else {
      toIntermediate(srcType, s, intermediateType, scratch, width);
      fromIntermediate(intermediateType, scratch, dstType, d, width);
    }
  }
}

}  // namespace tinct
