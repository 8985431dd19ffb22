/*
 * Rewrites runs of RGBA pixels in the byte order of the window's pixel format, with alpha forced
 * to opaque. A prepare call fixes the format first; convert then only reorders channels, while
 * grade also maps each channel through a lookup table. Grading needs a prepare that was given
 * tables for the current format, because a null pointer leaves the stored words as they were.
 */
#include "vexel/gui/windowpixels.h"

#include <emmintrin.h>

#include <cstring>

#include "vexel/window/pixelformat.h"

namespace vexel::gui {
namespace {

using window::PixelFormat::argb;
using window::PixelFormat::bgra;

// Pixels as little-endian words: red in the low byte, alpha in the high one.
constexpr uint32_t kAlphaHigh = 0xFF000000u;

uint32_t load(const RGBA8* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void store(RGBA8* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

uint32_t convertWord(uint32_t p, int32_t format) {
  // Red and blue trade places while green stays: 0x80332211 becomes 0xFF112233.
  if (format == bgra) return (p & 0x0000FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu) | kAlphaHigh;
  // The shift pushes the old alpha out and frees the low byte for the new one: 0x80332211 becomes
  // 0x332211FF.
  if (format == argb) return (p << 8) | 0xFFu;
  return p | kAlphaHigh;
}

// Has to match convertWord bit for bit, since one run can pass through both.
__m128i convertFour(__m128i p, int32_t format) {
  const __m128i low = _mm_set1_epi32(0xFF);
  if (format == bgra) {
    const __m128i g = _mm_and_si128(p, _mm_set1_epi32(0x0000FF00));
    const __m128i r = _mm_slli_epi32(_mm_and_si128(p, low), 16);
    const __m128i b = _mm_and_si128(_mm_srli_epi32(p, 16), low);
    return _mm_or_si128(_mm_or_si128(g, r), _mm_or_si128(b, _mm_set1_epi32(int32_t(kAlphaHigh))));
  }
  if (format == argb) return _mm_or_si128(_mm_slli_epi32(p, 8), low);
  return _mm_or_si128(p, _mm_set1_epi32(int32_t(kAlphaHigh)));
}

}  // namespace

void WindowPixelWriter::prepare(int32_t pixelFormat, const uint8_t* tables) {
  window::toPixelFormat({}, pixelFormat);  // an unknown format is fatal
  format_ = pixelFormat;
  if (!tables) return;
  const int32_t redShift = pixelFormat == bgra ? 16 : pixelFormat == argb ? 8 : 0;
  // Alpha sits in the red words only; each graded pixel ORs in exactly one of them, so it is
  // always set.
  const uint32_t alpha = pixelFormat == argb ? 0xFFu : kAlphaHigh;
  for (uint32_t i = 0; i < 256; ++i) {
    const uint32_t r = tables[i], g = tables[256 + i], b = tables[512 + i];
    red_[i] = (r << redShift) | alpha;
    green_[i] = pixelFormat == argb ? g << 16 : g << 8;
    blue_[i] = pixelFormat == bgra ? b : pixelFormat == argb ? b << 24 : b << 16;
  }
}

void WindowPixelWriter::convert(const RGBA8* from, RGBA8* to, int32_t count) const {
  int32_t i = 0;
  // Seven pixels take one step of four and three single ones. Each group is loaded before it is
  // stored, so from and to may be the same run.
  for (; i + 4 <= count; i += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), convertFour(p, format_));
  }
  for (; i < count; ++i) store(to + i, convertWord(load(from + i), format_));
}

// Three table reads a pixel, four pixels a step. Vector gathers of the same reads come out
// slower on processors whose gathers are microcoded or mitigated.
void WindowPixelWriter::grade(const RGBA8* from, RGBA8* to, int32_t count) const {
  const uint32_t* red = red_;
  const uint32_t* green = green_;
  const uint32_t* blue = blue_;
  auto one = [&](const RGBA8* p, RGBA8* q) { store(q, red[p->r] | green[p->g] | blue[p->b]); };
  for (; count >= 4; count -= 4, from += 4, to += 4) {
    one(from, to);
    one(from + 1, to + 1);
    one(from + 2, to + 2);
    one(from + 3, to + 3);
  }
  for (; count > 0; --count, ++from, ++to) one(from, to);
}

}  // namespace vexel::gui
