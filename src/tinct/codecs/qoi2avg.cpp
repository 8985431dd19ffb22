#include "tinct/codecs/qoi2avg.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace tinct::codecs {
namespace {

// Pixels are packed R | G << 8 | B << 16 | A << 24, their byte order in memory, and held
// in the low lane of a vector while decoding.
constexpr uint32_t kColourMask = 0x00FFFFFF;

inline uint32_t load4(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline __m128i lanes(uint32_t v) { return _mm_cvtsi32_si128(int(v)); }
inline uint32_t bits(__m128i v) { return uint32_t(_mm_cvtsi128_si32(v)); }

// Per channel the median of a (left), b (up) and a + b - c (c up-left), which is the
// rule "c not above min(a, b) gives max(a, b), c not below max(a, b) gives min(a, b),
// else a + b - c". a + b - c saturates, which leaves the median unchanged; b - c and
// c - b come from the row above, so the left pixel's chain is four operations long.
// With b = c = 0 in a lane the result is a's: alpha is carried that way.
inline __m128i predict(__m128i a, __m128i b, __m128i bOverC, __m128i cOverB) {
  const __m128i plane = _mm_subs_epu8(_mm_adds_epu8(a, bOverC), cOverB);
  return _mm_max_epu8(_mm_min_epu8(a, b), _mm_min_epu8(_mm_max_epu8(a, b), plane));
}

constexpr uint32_t pack(int32_t dr, int32_t dg, int32_t db) {
  return uint32_t(dr & 255) | uint32_t(dg & 255) << 8 | uint32_t(db & 255) << 16;
}

// By first byte below 0xE0: the packed differences of the 1-byte form, the green part of
// the 2-byte form, 0 for an index. Then by second byte, after 256 zeros read by the
// 1-byte forms and the index: the red and blue corrections of the 2-byte form. The parts
// add up lane by lane. One table, so one base register.
constexpr uint32_t kSecondByte = 224 + 256;
constexpr auto kDifferences = [] {
  std::array<uint32_t, kSecondByte + 256> t{};
  for (int32_t op = 0; op < 128; ++op) {
    const int32_t dg = (op >> 4) - 4, s = op < 0x40 ? 1 : 0;
    t[size_t(op)] = pack(dg + ((op >> 2) & 3) - 2 + s, dg, dg + (op & 3) - 2 + s);
  }
  for (int32_t g = 0; g < 32; ++g) t[size_t(0xC0 + g)] = pack(g - 16, g - 16, g - 16);
  for (int32_t b = 0; b < 256; ++b) t[size_t(kSecondByte + b)] = pack((b >> 4) - 8, 0, (b & 15) - 8);
  return t;
}();

template <int Channels>
inline void fill(uint8_t* p, size_t count, uint32_t pixel) {
  // Four bytes also for 3 channels: the next pixel (or the block's slack) takes the fourth.
  for (size_t i = 0; i < count; ++i) std::memcpy(p + i * Channels, &pixel, 4);
}

template <int Channels>
void decodeRows(const uint8_t* bytes, size_t length, uint8_t* out, uint32_t width,
                uint32_t height) {
  // Index operations store into the upper half, which nothing reads: no branch for them.
  uint32_t ring[128] = {};
  uint32_t ringCounter = 0;
  __m128i cur = lanes(0xFF000000);
  uint32_t run = 0;  // pixels still to repeat, carried across rows
  size_t pos = kQoixHeaderBytes;
  // A pixel's first operation starts below this; the longest (5 bytes) ends inside the data.
  const size_t opsEnd = length - kQoixTailBytes;
  const size_t rowBytes = size_t(width) * Channels;
  const __m128i colour = lanes(kColourMask);
  uint8_t* const end = out + rowBytes * height;
  for (uint8_t* row = out; row < end; row += rowBytes) {
    uint8_t* const rowEnd = row + rowBytes;
    const bool firstRow = row == out;
    const size_t carried = std::min<size_t>(run, width);
    fill<Channels>(row, carried, bits(cur));
    run -= uint32_t(carried);
    for (uint8_t* q = row + carried * Channels; q < rowEnd;) {
      if (pos >= opsEnd) {
        // The data has ended: every remaining pixel repeats the last one.
        fill<Channels>(q, size_t(end - q) / Channels, bits(cur));
        return;
      }
      // Pixels above are read as 4 bytes; for 3 channels the fourth is masked off.
      __m128i prediction;
      if (firstRow) {
        prediction = cur;
      } else if (q == row) {
        prediction = _mm_or_si128(_mm_and_si128(lanes(load4(q - rowBytes)), colour),
                                  _mm_andnot_si128(colour, cur));
      } else {
        const __m128i b = _mm_and_si128(lanes(load4(q - rowBytes)), colour);
        const __m128i c = _mm_and_si128(lanes(load4(q - rowBytes - Channels)), colour);
        prediction = predict(cur, b, _mm_subs_epu8(b, c), _mm_subs_epu8(c, b));
      }
      // Alpha adjustments chain to a further operation for the same pixel; a chain that
      // reaches the tail leaves the colour as it was.
      uint32_t repeats = 0;
      for (;;) {
        const uint32_t word = load4(bytes + pos);  // pos < opsEnd: inside the data
        const uint32_t op = word & 255;
        if (op < 0xE0) [[likely]] {
          // The 1-byte and 2-byte differences and the index, without a branch between them.
          const uint32_t twoBytes = (op + 0x40) >> 8;
          const uint32_t index = (op ^ 0x80) < 0x40;
          const uint32_t second = kSecondByte - 256 + ((word >> 8) & 255) + (twoBytes << 8);
          const __m128i delta =
              _mm_add_epi8(lanes(kDifferences[op]), lanes(kDifferences[second]));
          const __m128i fromIndex = lanes(0u - index);
          cur = _mm_or_si128(_mm_and_si128(fromIndex, lanes(ring[op & 63])),
                             _mm_andnot_si128(fromIndex, _mm_add_epi8(prediction, delta)));
          ring[(ringCounter & 63) | index << 6] = bits(cur);
          ringCounter += index ^ 1;
          pos += 1 + twoBytes;
          break;
        }
        if (op < 0xE8) {
          const uint32_t b1 = (word >> 8) & 255, b2 = word >> 16 & 255;
          const int32_t dg = int32_t(((op & 7) << 4) | (b1 >> 4)) - 64;
          const uint32_t delta = pack(dg + int32_t(((b1 & 15) << 2) | (b2 >> 6)) - 32, dg,
                                      dg + int32_t(b2 & 63) - 32);
          cur = _mm_add_epi8(prediction, lanes(delta));
          pos += 3;
        } else if (op < 0xF0) {
          // The prediction carries the current alpha: both change.
          const __m128i step = lanes(uint32_t((op & 7) - 4) << 24);
          cur = _mm_add_epi8(cur, step);
          prediction = _mm_add_epi8(prediction, step);
          if (++pos < opsEnd) continue;
          break;
        } else if (op < 0xF8) {
          repeats = op & 7;
          ++pos;
          break;
        } else if (op < 0xFC) {
          repeats = ((op & 3) << 8) | ((word >> 8) & 255);
          pos += 2;
          break;
        } else if (op == 0xFC) {
          const uint32_t v = (word >> 8) & 255;
          cur = lanes((v | v << 8 | v << 16) | (bits(cur) & ~kColourMask));
          pos += 2;
        } else if (op == 0xFD) {
          cur = lanes((load4(bytes + pos + 1) & kColourMask) | (bits(cur) & ~kColourMask));
          pos += 4;
        } else if (op == 0xFE) {
          cur = lanes(load4(bytes + pos + 1));
          pos += 5;
        } else {
          // The reserved byte ends the data: every remaining pixel repeats this one.
          pos = opsEnd;
          break;
        }
        ring[ringCounter++ & 63] = bits(cur);
        break;
      }
      const uint32_t pixel = bits(cur);
      std::memcpy(q, &pixel, 4);  // four bytes also for 3 channels, as in fill
      q += Channels;
      if (repeats > 0) [[unlikely]] {
        // The repeats as far as the row goes; the rest carries over.
        const size_t count = std::min<size_t>(repeats, size_t(rowEnd - q) / Channels);
        fill<Channels>(q, count, pixel);
        q += count * Channels;
        run = repeats - uint32_t(count);
      }
    }
  }
}

}  // namespace

uint8_t* decodeQoi2avg(const uint8_t* bytes, size_t length, QoixDescriptor* descriptor,
                       int32_t channels, const DecodeBudget& budget) {
  QoixHeader h;
  if (!descriptor || !qoixHeaderValidForCoding(bytes, length, 29, &h) || h.bitDepth != 8 ||
      (h.channels != 3 && h.channels != 4) || h.alphaMode > 2 ||
      (channels != 0 && channels != 3 && channels != 4)) {
    return nullptr;
  }
  if (channels == 0) channels = h.channels;
  // One byte of slack for the last pixel's four-byte store.
  const uint64_t blockBytes = uint64_t(h.width) * h.height * uint64_t(channels) + 1;
  if (!describeQoix(h, channels, 1, blockBytes, budget, descriptor)) return nullptr;
  auto* out = static_cast<uint8_t*>(std::malloc(size_t(blockBytes)));
  if (!out) return nullptr;
  if (channels == 3) {
    decodeRows<3>(bytes, length, out, h.width, h.height);
  } else {
    decodeRows<4>(bytes, length, out, h.width, h.height);
  }
  return out;
}

}  // namespace tinct::codecs
