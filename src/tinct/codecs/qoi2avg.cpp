#include "tinct/codecs/qoi2avg.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>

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

// The frequent forms by first byte (below 0xE0) and second byte; one object, so that the
// loop needs one base register for them.
struct FrequentForms {
  // The packed differences of the 1-byte form, the green part of the 2-byte form, 0 for
  // an index.
  uint32_t first[224];
  // All ones for an index, else 0.
  uint32_t indexMask[224];
  // By 256 + second byte for the 2-byte form: its red and blue corrections, which add to
  // the green part lane by lane; the 256 zeros before them are read by the other forms.
  uint32_t second[512];
};
constexpr FrequentForms kForms = [] {
  FrequentForms t{};
  for (int32_t op = 0; op < 128; ++op) {
    const int32_t dg = (op >> 4) - 4, s = op < 0x40 ? 1 : 0;
    t.first[op] = pack(dg + ((op >> 2) & 3) - 2 + s, dg, dg + (op & 3) - 2 + s);
  }
  for (int32_t g = 0; g < 32; ++g) t.first[0xC0 + g] = pack(g - 16, g - 16, g - 16);
  for (int32_t op = 0x80; op < 0xC0; ++op) t.indexMask[op] = ~0u;
  for (int32_t b = 0; b < 256; ++b) t.second[256 + b] = pack((b >> 4) - 8, 0, (b & 15) - 8);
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
  const uint8_t* in = bytes + kQoixHeaderBytes;
  // A pixel's first operation starts below this; the longest (5 bytes) ends inside the data.
  const uint8_t* const opsEnd = bytes + length - kQoixTailBytes;
  const size_t rowBytes = size_t(width) * Channels;
  const __m128i colour = lanes(kColourMask);
  uint8_t* const end = out + rowBytes * height;

  // One row; false when the data has ended and the rest of the image is filled.
  const auto decodeRow = [&](uint8_t* row, auto firstRow) __attribute__((always_inline)) {
    uint8_t* const rowEnd = row + rowBytes;
    const size_t carried = std::min<size_t>(run, width);
    fill<Channels>(row, carried, bits(cur));
    run -= uint32_t(carried);
    for (uint8_t* q = row + carried * Channels; q < rowEnd;) {
      if (in >= opsEnd) {
        // Every remaining pixel repeats the last one.
        fill<Channels>(q, size_t(end - q) / Channels, bits(cur));
        return false;
      }
      // Pixels above are read as 4 bytes; for 3 channels the fourth is masked off.
      __m128i prediction;
      if constexpr (firstRow) {
        prediction = cur;
      } else {
        const uint8_t* up = q - rowBytes;
        const __m128i b = _mm_and_si128(lanes(load4(up)), colour);
        if (q == row) {
          prediction = _mm_or_si128(b, _mm_andnot_si128(colour, cur));
        } else {
          const __m128i c = _mm_and_si128(lanes(load4(up - Channels)), colour);
          prediction = predict(cur, b, _mm_subs_epu8(b, c), _mm_subs_epu8(c, b));
        }
      }
      // Alpha adjustments chain to a further operation for the same pixel; a chain that
      // reaches the tail leaves the colour as it was.
      uint32_t repeats = 0;
      for (;;) {
        const uint32_t word = load4(in);  // in < opsEnd: inside the data
        const uint32_t op = word & 255;
        if (op < 0xE0) [[likely]] {
          // The 1-byte and 2-byte differences and the index, without a branch between them.
          const uint32_t twoBytes = (op + 0x40) >> 8;
          const uint32_t index = kForms.indexMask[op];
          const __m128i delta = _mm_add_epi8(
              lanes(kForms.first[op]), lanes(kForms.second[((word >> 8) & 255) + (twoBytes << 8)]));
          const __m128i fromIndex = lanes(index);
          cur = _mm_or_si128(_mm_and_si128(fromIndex, lanes(ring[op & 63])),
                             _mm_andnot_si128(fromIndex, _mm_add_epi8(prediction, delta)));
          ring[(ringCounter & 63) | (index & 64)] = bits(cur);
          ringCounter += index + 1;  // unchanged by an index
          in += 1 + twoBytes;
          break;
        }
        if (op < 0xE8) {
          const uint32_t b1 = (word >> 8) & 255, b2 = word >> 16 & 255;
          const int32_t dg = int32_t(((op & 7) << 4) | (b1 >> 4)) - 64;
          const uint32_t delta = pack(dg + int32_t(((b1 & 15) << 2) | (b2 >> 6)) - 32, dg,
                                      dg + int32_t(b2 & 63) - 32);
          cur = _mm_add_epi8(prediction, lanes(delta));
          in += 3;
        } else if (op < 0xF0) {
          // The prediction carries the current alpha: both change.
          const __m128i step = lanes(uint32_t((op & 7) - 4) << 24);
          cur = _mm_add_epi8(cur, step);
          prediction = _mm_add_epi8(prediction, step);
          if (++in < opsEnd) continue;
          break;
        } else if (op < 0xF8) {
          repeats = op & 7;
          ++in;
          break;
        } else if (op < 0xFC) {
          repeats = ((op & 3) << 8) | ((word >> 8) & 255);
          in += 2;
          break;
        } else if (op == 0xFC) {
          const uint32_t v = (word >> 8) & 255;
          cur = lanes((v | v << 8 | v << 16) | (bits(cur) & ~kColourMask));
          in += 2;
        } else if (op == 0xFD) {
          cur = lanes((load4(in + 1) & kColourMask) | (bits(cur) & ~kColourMask));
          in += 4;
        } else if (op == 0xFE) {
          cur = lanes(load4(in + 1));
          in += 5;
        } else {
          // The reserved byte ends the data: every remaining pixel repeats this one.
          in = opsEnd;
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
    return true;
  };

  if (!decodeRow(out, std::true_type())) return;
  for (uint8_t* row = out + rowBytes; row < end; row += rowBytes) {
    if (!decodeRow(row, std::false_type())) return;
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
