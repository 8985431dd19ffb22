#include "tinct/codecs/qoi2avg.h"

#include <emmintrin.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace tinct::codecs {
namespace {

// Pixels are packed R | G << 8 | B << 16 | A << 24, their byte order in memory.
constexpr uint32_t kColourMask = 0x00FFFFFF;

inline uint32_t load4(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline __m128i lanes(uint32_t v) { return _mm_cvtsi32_si128(int(v)); }

inline __m128i select(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Per channel: c not above min(a, b) gives max(a, b); c not below max(a, b) gives
// min(a, b); else a + b - c. Byte lanes, no branches: on textured rows the case is random.
inline __m128i predict(uint32_t left, uint32_t up, uint32_t upLeft) {
  const __m128i a = lanes(left), b = lanes(up), c = lanes(upLeft);
  const __m128i lo = _mm_min_epu8(a, b), hi = _mm_max_epu8(a, b);
  const __m128i plane = _mm_sub_epi8(_mm_add_epi8(a, b), c);
  const __m128i atOrAboveHi = _mm_cmpeq_epi8(_mm_max_epu8(c, hi), c);
  const __m128i atOrBelowLo = _mm_cmpeq_epi8(_mm_min_epu8(c, lo), c);
  return select(atOrBelowLo, hi, select(atOrAboveHi, lo, plane));
}

constexpr uint32_t pack(int32_t dr, int32_t dg, int32_t db) {
  return uint32_t(dr & 255) | uint32_t(dg & 255) << 8 | uint32_t(db & 255) << 16;
}

// Packed differences of the 1-byte form, and the two halves of the 2-byte form (the green
// difference from the first byte, the red and blue corrections from the second), which
// add up lane by lane.
constexpr auto kOneByte = [] {
  std::array<uint32_t, 128> t{};
  for (int32_t op = 0; op < 128; ++op) {
    const int32_t dg = (op >> 4) - 4, s = op < 0x40 ? 1 : 0;
    t[size_t(op)] = pack(dg + ((op >> 2) & 3) - 2 + s, dg, dg + (op & 3) - 2 + s);
  }
  return t;
}();
constexpr auto kTwoByteGreen = [] {
  std::array<uint32_t, 32> t{};
  for (int32_t g = 0; g < 32; ++g) t[size_t(g)] = pack(g - 16, g - 16, g - 16);
  return t;
}();
constexpr auto kTwoByteRedBlue = [] {
  std::array<uint32_t, 256> t{};
  for (int32_t b = 0; b < 256; ++b) t[size_t(b)] = pack((b >> 4) - 8, 0, (b & 15) - 8);
  return t;
}();

// The prediction plus packed differences modulo 256, keeping the current alpha.
inline uint32_t applyDifference(__m128i prediction, __m128i delta, uint32_t cur) {
  const uint32_t sum = uint32_t(_mm_cvtsi128_si32(_mm_add_epi8(prediction, delta)));
  return (sum & kColourMask) | (cur & ~kColourMask);
}

template <int Channels>
void decodeRows(const uint8_t* bytes, size_t length, uint8_t* out, uint32_t width,
                uint32_t height) {
  uint32_t ring[64] = {};
  uint32_t ringCounter = 0;
  uint32_t cur = 0xFF000000;
  uint32_t run = 0;
  size_t pos = kQoixHeaderBytes;
  // A pixel's first operation starts below this; the longest (5 bytes) ends inside the data.
  const size_t opsEnd = length - kQoixTailBytes;
  const size_t rowBytes = size_t(width) * Channels;
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = out + y * rowBytes;
    const uint8_t* above = y > 0 ? row - rowBytes : row;
    for (uint32_t x = 0; x < width; ++x) {
      if (run > 0) {
        --run;
      } else if (pos < opsEnd) {
        // Pixels above are read as 4 bytes; for 3 channels the fourth is not used.
        __m128i prediction;
        if (y == 0) {
          prediction = lanes(cur);
        } else if (x == 0) {
          prediction = lanes(load4(above));
        } else {
          const uint8_t* up = above + size_t(x) * Channels;
          prediction = predict(cur, load4(up), load4(up - Channels));
        }
        // Alpha adjustments chain to a further operation for the same pixel; a chain that
        // reaches the tail leaves the colour as it was.
        for (;;) {
          const uint32_t op = bytes[pos++];
          if (op < 0x80) {
            cur = applyDifference(prediction, lanes(kOneByte[op]), cur);
          } else if (op < 0xC0) {
            cur = ring[op & 63];
            break;
          } else if (op < 0xE0) {
            const __m128i green = lanes(kTwoByteGreen[op & 31]);
            cur = applyDifference(prediction, _mm_add_epi8(green, lanes(kTwoByteRedBlue[bytes[pos++]])),
                                  cur);
          } else if (op < 0xE8) {
            const uint32_t b1 = bytes[pos], b2 = bytes[pos + 1];
            pos += 2;
            const int32_t dg = int32_t(((op & 7) << 4) | (b1 >> 4)) - 64;
            const uint32_t delta = pack(dg + int32_t(((b1 & 15) << 2) | (b2 >> 6)) - 32, dg,
                                        dg + int32_t(b2 & 63) - 32);
            cur = applyDifference(prediction, lanes(delta), cur);
          } else if (op < 0xF0) {
            const uint32_t alpha = ((cur >> 24) + (op & 7) - 4) & 255;
            cur = (cur & kColourMask) | alpha << 24;
            if (pos < opsEnd) continue;
            break;
          } else if (op < 0xF8) {
            run = op & 7;
            break;
          } else if (op < 0xFC) {
            run = ((op & 3) << 8) | bytes[pos++];
            break;
          } else if (op == 0xFC) {
            const uint32_t v = bytes[pos++];
            cur = (v | v << 8 | v << 16) | (cur & ~kColourMask);
          } else if (op == 0xFD) {
            cur = (load4(bytes + pos) & kColourMask) | (cur & ~kColourMask);
            pos += 3;
          } else if (op == 0xFE) {
            cur = load4(bytes + pos);
            pos += 4;
          } else {
            // The reserved byte ends the data: every remaining pixel repeats this one.
            pos = opsEnd;
            break;
          }
          ring[ringCounter++ & 63] = cur;
          break;
        }
      }
      // Four bytes also for 3 channels: the next pixel (or the block's slack) takes the fourth.
      std::memcpy(row + size_t(x) * Channels, &cur, 4);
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
