/*
 * Builds and samples image pyramids in which level n is level n - 1 halved, rounding odd sizes
 * down. size creates the levels, rebuildLevels fills those below level 0 from it, and
 * updateNextLevel refreshes just the part of one level that a changed area reaches. Levels have to
 * be updated in rising order, since a reduction reads the level before it and the area returned
 * for one level is the input for the next. propagateArea and the reductions must agree on how far
 * each filter reaches. sampleCubic only reads, taking positions in level 0 pixels.
 */
#include "vexel/graphics/mipmap.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "vexel/core/alloc.h"
#include "vexel/core/convert.h"
#include "vexel/core/object.h"

namespace vexel::graphics {
namespace {

// Every pyramid pixel type is a run of equal integer channels.
template <typename P>
struct Channels;
template <>
struct Channels<RGBA8> {
  using T = uint8_t;
  static constexpr int32_t count = 4;
};
template <>
struct Channels<RGBA16> {
  using T = uint16_t;
  static constexpr int32_t count = 4;
};
// The single channel lets the integer reductions treat grey with the same loops; sampleCubic reads
// four channels per pixel and therefore excludes this type.
template <>
struct Channels<L16> {
  using T = uint16_t;
  static constexpr int32_t count = 1;
};

// Four RGBA8 pixels of a box reduction at a time from eight of each source row, in 16-bit
// lanes: the same integer sums and rounding as the channel loop. Returns where it stopped.
int32_t reduceBoxRgba8(const uint8_t* top, const uint8_t* bottom, uint8_t* out, int32_t x0, int32_t x1) {
  const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
  int32_t x = x0;
  // Each target pixel takes 8 bytes from a source row, so a step of four reads 32 from each row.
  // Up to three leftover pixels go to the channel loop in reduceBox.
  for (; x + 4 <= x1; x += 4) {
    __m128i sums[2];
    for (int half = 0; half < 2; ++half) {
      const size_t at = size_t(x) * 8 + size_t(half) * 16;
      const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + at));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + at));
      // Pixels 0, 1 and 2, 3 of the eight bytes' columns summed down.
      const __m128i first = _mm_add_epi16(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(b, zero));
      const __m128i second = _mm_add_epi16(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(b, zero));
      // left holds the column sums of source pixels 0 and 2, right those of 1 and 3, so one add
      // pairs the neighbours. A lane reaches at most 4 * 255 + 2 = 1022 and cannot overflow.
      const __m128i left = _mm_unpacklo_epi64(first, second), right = _mm_unpackhi_epi64(first, second);
      sums[half] = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(left, right), two), 2);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(x) * 4), _mm_packus_epi16(sums[0], sums[1]));
  }
  return x;
}

template <typename P>
const typename Channels<P>::T* channelRow(const ImageRef<P>& image, int32_t y) {
  return reinterpret_cast<const typename Channels<P>::T*>(image.row(y));
}
template <typename P>
typename Channels<P>::T* channelRowForWriting(const ImageRef<P>& image, int32_t y) {
  return reinterpret_cast<typename Channels<P>::T*>(image.row(y));
}

template <typename P>
IntRect insideTarget(const ImageRef<P>& target, const IntRect& area) {
  return area.intersected({0, 0, target.width, target.height});
}

void checkFilter(int32_t filter) {
  if (filter < MipmapFilter::box || filter > MipmapFilter::boxAlphaPremul) fatalTrap("invalid mipmap filter");
}

// last must not be negative: with last -1, index 0 comes back as -1. sampleCubic therefore checks
// for missing levels and empty images first.
int32_t clampIndex(int32_t i, int32_t last) { return i < 0 ? 0 : i > last ? last : i; }

// Catmull-Rom through p[0..3] at t between p[1] and p[2].
float catmullRom(const float p[4], float t) {
  // Gives p[1] at t 0 and p[2] at t 1, but can overshoot between them: {255, 0, 0, 255} at 0.5
  // gives about -31.9.
  return p[1] + t * (p[2] - p[0]) * 0.5f + t * t * (p[0] - 2.5f * p[1] + 2.0f * p[2] - 0.5f * p[3]) +
         t * t * t * (1.5f * p[1] - 0.5f * p[0] - 1.5f * p[2] + 0.5f * p[3]);
}

}  // namespace

// maxLevel is the index of the last level wanted, and halving stops before a side reaches 0: 8 x 4
// gives at most 8 x 4, 4 x 2 and 2 x 1. Since setSize zeroes each level, level 0 included, the
// pixels have to be drawn again and the deeper levels rebuilt.
template <typename P>
void Mipmap<P>::size(int32_t maxLevel, int32_t width, int32_t height) {
  const int32_t w0 = std::max(width, 0), h0 = std::max(height, 0);
  int32_t n = 0;
  if (maxLevel >= 0) {
    for (int32_t w = w0, h = h0; w != 0 && h != 0 && n <= maxLevel; w >>= 1, h >>= 1) ++n;
  }
  if (n < levelCount()) fatalTrap("mipmap asked to lose levels");
  levels.reserve(size_t(n));
  while (levelCount() < n) levels.push(createObject<OwnedImage<P>>());
  for (int32_t i = 0; i < n; ++i) levels[size_t(i)]->setSize(w0 >> i, h0 >> i, 0, 0);
}

template <typename P>
void Mipmap<P>::destroy() {
  for (OwnedImage<P>* image : levels) destroyObject(image);
  levels.release();
}

// Takes ownership of image, which must not be the current level 0, as that one is destroyed first.
// Deeper levels keep their sizes and old contents: the new image has to fit those sizes, since the
// reductions read it by the target's dimensions, and the levels stay stale until they are rebuilt.
template <typename P>
void Mipmap<P>::replaceLevel0(OwnedImage<P>* image) {
  if (levels.empty()) {
    levels.push(image);
    return;
  }
  destroyObject(levels[0]);
  levels[0] = image;
}

template <typename P>
void Mipmap<P>::rebuildLevels(int32_t filter) {
  checkFilter(filter);
  if (levelCount() < 2) return;
  IntRect area{0, 0, level(0).width, level(0).height};
  for (int32_t n = 1; n < levelCount(); ++n) {
    // Deeper levels are smoothed with the cubic even when the first two are boxed.
    const int32_t levelFilter = n >= 3 && filter == MipmapFilter::box ? MipmapFilter::cubic : filter;
    area = updateNextLevel(levelFilter, area, n);
  }
}

template <typename P>
IntRect Mipmap<P>::propagateArea(int32_t filter, const IntRect& area, int32_t n) const {
  checkFilter(filter);
  if (n < 1 || n >= levelCount()) fatalTrap("mipmap level out of range");
  // 64-bit so that extreme coordinates cannot overflow; the halves fit 32 bits again.
  int64_t x0 = area.x0, y0 = area.y0, x1 = area.x1, y1 = area.y1;
  // Cubic target x reads source 2x - 1 to 2x + 2, a box reads 2x and 2x + 1, and the widening
  // inverts that. If only source column 5 changed, cubic gives [4 / 2, 8 / 2) = [2, 4) and a box
  // gives [5 / 2, 7 / 2) = [2, 3).
  if (filter == MipmapFilter::cubic) {
    x0 -= 1, y0 -= 1, x1 += 2, y1 += 2;
  } else {
    x1 += 1, y1 += 1;
  }
  IntRect r{int32_t(x0 / 2), int32_t(y0 / 2), int32_t(x1 / 2), int32_t(y1 / 2)};
  // Has to come before the next test, which would turn an area with nothing to do into the full
  // level.
  if (r.x1 <= r.x0 || r.y1 <= r.y0) return r;
  const OwnedImage<P>& above = level(n - 1);
  // A side of one pixel halves to 0, so the clamping below would leave no area; the full level is
  // reported instead.
  if (above.width < 2 || above.height < 2) return {0, 0, level(n).width, level(n).height};
  r.x0 = std::max(r.x0, 0);
  r.y0 = std::max(r.y0, 0);
  // Raising the maxima to the minima keeps an area that lies wholly past the edge empty instead of
  // inverted.
  r.x1 = std::max(std::min(r.x1, above.width / 2), r.x0);
  r.y1 = std::max(std::min(r.y1, above.height / 2), r.y0);
  return r;
}

// The result is the area changed in level n, ready to be passed in for level n + 1; an empty one
// writes nothing.
template <typename P>
IntRect Mipmap<P>::updateNextLevel(int32_t filter, const IntRect& area, int32_t n) {
  const IntRect r = propagateArea(filter, area, n);
  if (!r.empty()) generateNextLevel(n, filter, r);
  return r;
}

template <typename P>
void Mipmap<P>::generateNextLevel(int32_t n, int32_t filter, const IntRect& area) {
  if (n < 1 || n >= levelCount()) fatalTrap("mipmap level out of range");
  const ImageRef<P> source = level(n - 1).view(), target = level(n).view();
  switch (filter) {
    case MipmapFilter::box:
      reduceBox(source, target, area);
      return;
    case MipmapFilter::cubic:
      reduceCubic(source, target, area);
      return;
    case MipmapFilter::boxAlphaPremul:
      // Decided at compile time because the called function is constrained to RGBA8; the other
      // pixel types reach the trap.
      if constexpr (std::is_same_v<P, RGBA8>) {
        reduceBoxAlphaPremul(source, target, area);
        return;
      }
      fatalTrap("alpha-weighted mipmap filter on a type without alpha");
    default:
      fatalTrap("invalid mipmap filter");
  }
}

template <typename P>
void Mipmap<P>::reduceBox(const ImageRef<P>& source, const ImageRef<P>& target, const IntRect& area) {
  constexpr int32_t c = Channels<P>::count;
  const IntRect r = insideTarget(target, area);
  for (int32_t y = r.y0; y < r.y1; ++y) {
    // Source row 2y + 1 and column 2x + 1 must exist, which holds when the target is half the
    // source rounded down. The last row or column of an odd source is not read: width 5 gives 2
    // pixels from columns 0 to 3.
    const auto* top = channelRow(source, 2 * y);
    const auto* bottom = channelRow(source, 2 * y + 1);
    auto* out = channelRowForWriting(target, y);
    int32_t x = r.x0;
    if constexpr (std::is_same_v<P, RGBA8>) x = reduceBoxRgba8(top, bottom, out, r.x0, r.x1);
    for (int32_t i = x * c; i < r.x1 * c; ++i) {
      // With four channels, i 5 is green of pixel 1: left is 10 - 1 = 9, green of source pixel 2,
      // and right is 13, green of source pixel 3.
      const int32_t left = 2 * i - i % c, right = left + c;  // channel of pixels 2x and 2x + 1
      out[i] =
          typename Channels<P>::T((uint32_t(top[left]) + top[right] + bottom[left] + bottom[right] + 2) >> 2);
    }
  }
}

template <typename P>
void Mipmap<P>::reduceCubic(const ImageRef<P>& source, const ImageRef<P>& target, const IntRect& area) {
  constexpr int32_t c = Channels<P>::count;
  // Separable 1-3-3-1 taps: the vertical sums of a run of source columns first, then the
  // horizontal taps over them; integer sums, so the order does not change the result.
  constexpr int32_t kRunPixels = 128;
  // A run of 128 target pixels spans 256 source columns, and the taps reach one further on each
  // side, hence 258.
  uint32_t vertical[(2 * kRunPixels + 2) * c];
  const IntRect r = insideTarget(target, area);
  const int32_t lastRow = source.height - 1, lastColumn = source.width - 1;
  for (int32_t y = r.y0; y < r.y1; ++y) {
    const typename Channels<P>::T* rows[4];
    // Past the edge the outermost row repeats, so y 0 uses rows 0, 0, 1 and 2.
    for (int32_t j = 0; j < 4; ++j) rows[j] = channelRow(source, clampIndex(2 * y - 1 + j, lastRow));
    auto* out = channelRowForWriting(target, y);
    for (int32_t runStart = r.x0; runStart < r.x1; runStart += kRunPixels) {
      const int32_t runEnd = std::min(runStart + kRunPixels, r.x1);
      const int32_t firstColumn = 2 * runStart - 1, columns = 2 * (runEnd - runStart) + 2;
      for (int32_t k = 0; k < columns; ++k) {
        const int32_t s = clampIndex(firstColumn + k, lastColumn) * c;
        for (int32_t ch = 0; ch < c; ++ch) {
          vertical[k * c + ch] =
              rows[0][s + ch] + 3u * rows[1][s + ch] + 3u * rows[2][s + ch] + rows[3][s + ch];
        }
      }
      for (int32_t x = runStart; x < runEnd; ++x) {
        const uint32_t* v = vertical + 2 * (x - runStart) * c;  // source column 2x - 1
        for (int32_t ch = 0; ch < c; ++ch) {
          // The weights add up to 8 in each direction, 64 together, so adding 32 and shifting by 6
          // rounds to nearest. The largest sum, 64 * 65535 + 32, fits in 32 bits.
          const uint32_t sum = v[ch] + 3u * v[c + ch] + 3u * v[2 * c + ch] + v[3 * c + ch];
          out[x * c + ch] = typename Channels<P>::T((sum + 32) >> 6);
        }
      }
    }
  }
}

// (c / 255)^2 and a / 255 as the alpha-weighted box computes them, for every byte.
struct PremulTables {
  float squared[256];
  float alpha[256];
};
constexpr PremulTables makePremulTables() {
  PremulTables t{};
  for (int32_t i = 0; i < 256; ++i) {
    // Dividing by 255 and multiplying by its inverse can differ in the last bit, so both forms
    // must stay the same as in weighted; otherwise a pixel's value could depend on whether it fell
    // in a pair or in the remainder.
    const float v = float(i) / 255.0f;
    t.squared[i] = v * v;
    t.alpha[i] = float(i) * (1.0f / 255.0f);
  }
  return t;
}
constexpr PremulTables kPremul = makePremulTables();

// Two pixels of the alpha-weighted box at a time, each in one register as red, green, blue,
// alpha: the same products and sums in the same order as the channel loop (the alpha lane
// adds 1 x a, which is a), the tables' values computed exactly as they were. Returns where
// it stopped.
namespace {
int32_t reduceBoxAlphaPremulPairs(const uint8_t* top, const uint8_t* bottom, uint8_t* out, int32_t x0,
                                  int32_t x1) {
  const __m128i zero = _mm_setzero_si128();
  const __m128 by255 = _mm_set1_ps(255.0f), inverse255 = _mm_set1_ps(1.0f / 255.0f);
  const __m128 colourMask = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0)), alphaOne = _mm_setr_ps(0, 0, 0, 1.0f);
  const __m128 scale = _mm_set1_ps(255.0f * 0.25f), half = _mm_set1_ps(0.5f);
  // One source pixel's weighted contribution.
  auto weighted = [&](__m128i pixel32) {
    const __m128 f = _mm_cvtepi32_ps(pixel32);
    const __m128 v = _mm_div_ps(f, by255);
    // The alpha lane becomes 1, so the product below leaves plain alpha there and squared colour
    // times alpha in the other lanes.
    const __m128 squared = _mm_or_ps(_mm_and_ps(_mm_mul_ps(v, v), colourMask), alphaOne);
    const __m128 a = _mm_mul_ps(f, inverse255);
    return _mm_mul_ps(squared, _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 3, 3)));
  };
  int32_t x = x0;
  for (; x + 2 <= x1; x += 2) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + size_t(x) * 8));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + size_t(x) * 8));
    const __m128i tLow = _mm_unpacklo_epi8(t, zero), tHigh = _mm_unpackhi_epi8(t, zero);
    const __m128i bLow = _mm_unpacklo_epi8(b, zero), bHigh = _mm_unpackhi_epi8(b, zero);
    __m128i bytes[2];
    for (int k = 0; k < 2; ++k) {
      const __m128i tw = k == 0 ? tLow : tHigh, bw = k == 0 ? bLow : bHigh;
      // Top left, top right, bottom left, bottom right: float sums depend on their order, and the
      // channel loop adds in this one.
      __m128 sum = weighted(_mm_unpacklo_epi16(tw, zero));
      sum = _mm_add_ps(sum, weighted(_mm_unpackhi_epi16(tw, zero)));
      sum = _mm_add_ps(sum, weighted(_mm_unpacklo_epi16(bw, zero)));
      sum = _mm_add_ps(sum, weighted(_mm_unpackhi_epi16(bw, zero)));
      // At most 255.5, so the saturating packs are the clamp to 255.
      bytes[k] = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(scale, sum), half));
    }
    const __m128i words = _mm_packs_epi32(bytes[0], bytes[1]);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + size_t(x) * 4), _mm_packus_epi16(words, words));
  }
  return x;
}
}  // namespace

template <typename P>
void Mipmap<P>::reduceBoxAlphaPremul(const ImageRef<P>& source, const ImageRef<P>& target,
                                     const IntRect& area) requires(std::is_same_v<P, RGBA8>) {
  // clang 14 instantiates constrained members with the class all the same; the body only
  // exists for colour maps.
  if constexpr (std::is_same_v<P, RGBA8>) {
    const IntRect r = insideTarget(target, area);
    // At most 4 x 1 x 1 per channel, so 63.75 x sum + 0.5 stays within 0..255.5.
    auto toByte = [](float v) { return uint8_t(std::min(int32_t(v), 255)); };
    for (int32_t y = r.y0; y < r.y1; ++y) {
      const RGBA8* top = source.row(2 * y);
      const RGBA8* bottom = source.row(2 * y + 1);
      RGBA8* out = target.row(y);
      const int32_t pairsEnd =
          reduceBoxAlphaPremulPairs(reinterpret_cast<const uint8_t*>(top), reinterpret_cast<const uint8_t*>(bottom),
                                    reinterpret_cast<uint8_t*>(out), r.x0, r.x1);
      for (int32_t x = pairsEnd; x < r.x1; ++x) {
        const RGBA8 s[4] = {top[2 * x], top[2 * x + 1], bottom[2 * x], bottom[2 * x + 1]};
        float red = 0, green = 0, blue = 0, alpha = 0;
        for (const RGBA8& p : s) {
          const float a = kPremul.alpha[p.a];
          red += kPremul.squared[p.r] * a;
          green += kPremul.squared[p.g] * a;
          blue += kPremul.squared[p.b] * a;
          alpha += a;
        }
        // Colour is stored squared and weighted by alpha. One opaque pixel with red 255 among
        // three fully transparent ones gives 63.75 + 0.5, so red 64 and alpha 64.
        out[x] = {toByte(255.0f * 0.25f * red + 0.5f), toByte(255.0f * 0.25f * green + 0.5f),
                  toByte(255.0f * 0.25f * blue + 0.5f), toByte(255.0f * 0.25f * alpha + 0.5f)};
      }
    }
  }
}

template <typename P>
RGBAf Mipmap<P>::sampleCubic(int32_t n, float x, float y) const
    requires(!std::is_same_v<P, L16>) {
  if (levels.empty())
    return {0, 0, 0, 0};
  n = clampIndex(n, levelCount() - 1);
  const ImageRef<P> image = level(n).view();
  if (image.width < 1 || image.height < 1) return {0, 0, 0, 0};
  const float s = std::ldexp(1.0f, -n);
  // Pixel centres lie at halves. At n 1, x 5 becomes u 2.0, the centre of pixel 2, which covers 4
  // to 6 in level 0.
  const float u = x * s - 0.5f, v = y * s - 0.5f;
  const float us[4] = {u - 1.0f, u, u + 1.0f, u + 2.0f}, vs[4] = {v - 1.0f, v, v + 1.0f, v + 2.0f};
  int32_t columns[4], rows[4];
  for (int32_t k = 0; k < 4; ++k) {
    columns[k] = clampIndex(saturateToInt32(us[k]), image.width - 1);
    rows[k] = clampIndex(saturateToInt32(vs[k]), image.height - 1);
  }
  // Taken from u + 1, which is not negative down to u -1, so x 0 (u -0.5) gives 0.5; truncating u
  // itself would give -0.5. Further left the columns all clamp to 0 and the fraction has no
  // effect.
  const float tx = us[2] - std::trunc(us[2]), ty = vs[2] - std::trunc(vs[2]);

  float result[4];
  for (int32_t ch = 0; ch < 4; ++ch) {
    float down[4];
    for (int32_t j = 0; j < 4; ++j) {
      const auto* row = channelRow(image, rows[j]) + ch;
      const float across[4] = {float(row[columns[0] * 4]), float(row[columns[1] * 4]),
                               float(row[columns[2] * 4]), float(row[columns[3] * 4])};
      down[j] = catmullRom(across, tx);
    }
    // The cubic can fall below 0 between samples, hence the lower bound. Results stay in the
    // channels' own units and are not scaled to 0..1.
    result[ch] = std::clamp(catmullRom(down, ty), 0.0f, 65535.0f);
  }
  return {result[0], result[1], result[2], result[3]};
}

// Members are compiled here for these three types; another one would also need a Channels
// specialisation.
template class Mipmap<RGBA8>;
template class Mipmap<L16>;
template class Mipmap<RGBA16>;

}  // namespace vexel::graphics
