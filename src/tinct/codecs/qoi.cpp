#include "tinct/codecs/qoi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tinct/image.h"
#include "vexel/core/bytes.h"

namespace tinct::codecs {
namespace {

constexpr size_t kHeaderBytes = 14;
constexpr size_t kEndMarkerBytes = 8;
constexpr uint32_t kMaxPixels = 400000000;

// A pixel packed as its bytes lie in memory (r first): x86 and Windows are little-endian,
// so one 32-bit store writes a pixel.
inline uint32_t pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return (r & 0xFFu) | (g & 0xFFu) << 8 | (b & 0xFFu) << 16 | a << 24;
}

// (3r + 5g + 7b + 11a) mod 64 in one multiply: spread to r, b, g, a at bits 0, 16, 32, 48;
// the four wanted products meet at bit 56 and nothing below carries into it.
inline uint32_t hashOf(uint32_t px) {
  const uint64_t v = (uint64_t(px & 0xFF00FF00u) << 24) | (px & 0x00FF00FFu);
  return uint32_t((v * 0x0300070005000B00ull) >> 56) & 63u;
}

// Packed per-channel differences, alpha 0, added lane by lane to a packed pixel.
constexpr uint32_t packDelta(int32_t dr, int32_t dg, int32_t db) {
  return uint32_t(dr & 255) | uint32_t(dg & 255) << 8 | uint32_t(db & 255) << 16;
}
inline uint32_t addLanes(uint32_t px, uint32_t delta) {
  return ((px & 0x7F7F7F7Fu) + (delta & 0x7F7F7F7Fu)) ^ ((px ^ delta) & 0x80808080u);
}

// The difference and luma operations (first byte 0x40 to 0xBF) by first and second byte,
// in one object so that the loop needs one base register for them.
struct DifferenceOps {
  // By first byte: the difference, or the luma form's green part.
  uint32_t first[192];
  // By 256 + second byte for the luma form: its red and blue parts; the 256 zeros before
  // them are read by the difference form.
  uint32_t second[512];
};
constexpr DifferenceOps kOps = [] {
  DifferenceOps t{};
  for (int32_t b1 = 0x40; b1 < 0x80; ++b1) {
    t.first[b1] = packDelta(((b1 >> 4) & 3) - 2, ((b1 >> 2) & 3) - 2, (b1 & 3) - 2);
  }
  for (int32_t b1 = 0x80; b1 < 0xC0; ++b1) {
    const int32_t vg = (b1 & 0x3F) - 32;
    t.first[b1] = packDelta(vg - 8, vg, vg - 8);
  }
  for (int32_t b2 = 0; b2 < 256; ++b2) t.second[256 + b2] = packDelta(b2 >> 4, 0, b2 & 15);
  return t;
}();

// Writes a pixel of Channels bytes as four: the output block has one spare byte at its end.
template <int Channels>
inline uint8_t* put(uint8_t* q, uint32_t px) {
  std::memcpy(q, &px, 4);
  return q + Channels;
}

template <int Channels>
void decodePixels(const uint8_t* bytes, size_t length, uint8_t* out, size_t pixelCount) {
  uint32_t index[64] = {};
  uint32_t px = pack(0, 0, 0, 255);
  // Operations start only before the end marker; the longest one (5 bytes) stays inside.
  const size_t opsEnd = length - kEndMarkerBytes;
  size_t p = kHeaderBytes;
  uint8_t* q = out;
  uint8_t* const end = out + pixelCount * Channels;
  while (q < end && p < opsEnd) {
    const uint32_t b1 = bytes[p];
    if (b1 < 0x40) {
      px = index[b1];
      ++p;
    } else if (b1 < 0xC0) {
      // The two difference forms without a branch between them. The index keeps its
      // branch: reading its entry for every pixel was half again slower, the reads
      // running ahead of the hashed stores before them.
      const uint32_t luma = b1 >> 7;
      const uint32_t delta = addLanes(kOps.first[b1], kOps.second[bytes[p + 1] + (luma << 8)]);
      px = addLanes(px, delta);
      p += 1 + luma;
    } else if (b1 < 0xFE) {
      // A run repeats the pixel (b1 & 63) + 1 times; the image may end inside it.
      const size_t left = size_t(end - q) / Channels;
      for (size_t n = std::min(size_t(b1 & 0x3F) + 1, left) - 1; n > 0; --n) q = put<Channels>(q, px);
      ++p;
    } else if (b1 == 0xFE) {
      px = pack(bytes[p + 1], bytes[p + 2], bytes[p + 3], px >> 24);
      p += 4;
    } else {
      px = pack(bytes[p + 1], bytes[p + 2], bytes[p + 3], bytes[p + 4]);
      p += 5;
    }
    index[hashOf(px)] = px;
    q = put<Channels>(q, px);
  }
  // Past the last operation the last pixel repeats.
  while (q < end) q = put<Channels>(q, px);
}

}  // namespace

uint8_t* decodeQOI(const uint8_t* bytes, size_t length, QoiDescriptor* descriptor, int32_t channels,
                   const DecodeBudget& budget) {
  if (!bytes || !descriptor || (channels != 0 && channels != 3 && channels != 4) ||
      length < kHeaderBytes + kEndMarkerBytes) {
    return nullptr;
  }
  QoiDescriptor d;
  d.width = vexel::readBE32(bytes + 4);
  d.height = vexel::readBE32(bytes + 8);
  d.channels = bytes[12];
  d.colourSpace = bytes[13];
  if (std::memcmp(bytes, "qoif", 4) != 0 || d.width == 0 || d.height == 0 || d.channels < 3 ||
      d.channels > 4 || d.colourSpace > 1 || d.height >= kMaxPixels / d.width) {
    return nullptr;
  }
  *descriptor = d;
  if (exceedsSizeLimit(d.width, d.height)) return nullptr;
  if (channels == 0) channels = d.channels;
  const size_t pixelCount = size_t(d.width) * d.height;  // below 4e8
  if (!budget.admits(pixelCount, pixelCount * size_t(channels))) {
    descriptor->overBudget = true;
    return nullptr;
  }
  auto* out = static_cast<uint8_t*>(std::malloc(pixelCount * size_t(channels) + 1));
  if (!out) return nullptr;
  if (channels == 3) {
    decodePixels<3>(bytes, length, out, pixelCount);
  } else {
    decodePixels<4>(bytes, length, out, pixelCount);
  }
  return out;
}

}  // namespace tinct::codecs
