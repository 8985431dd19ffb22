#include "tinct/codecs/qoi.h"

#include <cstdlib>
#include <cstring>

#include "tinct/image.h"
#include "vexel/core/bytes.h"

namespace tinct::codecs {
namespace {

constexpr size_t kHeaderBytes = 14;
constexpr size_t kEndMarkerBytes = 8;
constexpr uint32_t kMaxPixels = 400000000;

struct Rgba {
  uint8_t r, g, b, a;
};

inline uint32_t hashOf(Rgba p) { return (p.r * 3u + p.g * 5u + p.b * 7u + p.a * 11u) & 63u; }

template <int Channels>
void decodePixels(const uint8_t* bytes, size_t length, uint8_t* out, size_t pixelCount) {
  Rgba index[64] = {};
  Rgba px = {0, 0, 0, 255};
  // Operations start only before the end marker; the longest one (5 bytes) stays inside.
  const size_t opsEnd = length - kEndMarkerBytes;
  size_t p = kHeaderBytes;
  uint32_t run = 0;
  for (size_t i = 0; i < pixelCount; ++i) {
    if (run > 0) {
      --run;
    } else if (p < opsEnd) {
      const uint32_t b1 = bytes[p++];
      if (b1 == 0xFE) {
        px.r = bytes[p];
        px.g = bytes[p + 1];
        px.b = bytes[p + 2];
        p += 3;
      } else if (b1 == 0xFF) {
        px.r = bytes[p];
        px.g = bytes[p + 1];
        px.b = bytes[p + 2];
        px.a = bytes[p + 3];
        p += 4;
      } else {
        switch (b1 >> 6) {
          case 0:
            px = index[b1];
            break;
          case 1:
            px.r = uint8_t(px.r + ((b1 >> 4) & 3) - 2);
            px.g = uint8_t(px.g + ((b1 >> 2) & 3) - 2);
            px.b = uint8_t(px.b + (b1 & 3) - 2);
            break;
          case 2: {
            const uint32_t b2 = bytes[p++];
            const uint32_t vg = (b1 & 0x3F) - 32;
            px.r = uint8_t(px.r + vg - 8 + (b2 >> 4));
            px.g = uint8_t(px.g + vg);
            px.b = uint8_t(px.b + vg - 8 + (b2 & 15));
            break;
          }
          default:
            run = b1 & 0x3F;
            break;
        }
      }
      index[hashOf(px)] = px;
    }
    uint8_t* q = out + i * Channels;
    q[0] = px.r;
    q[1] = px.g;
    q[2] = px.b;
    if constexpr (Channels == 4) q[3] = px.a;
  }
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
  auto* out = static_cast<uint8_t*>(std::malloc(pixelCount * size_t(channels)));
  if (!out) return nullptr;
  if (channels == 3) {
    decodePixels<3>(bytes, length, out, pixelCount);
  } else {
    decodePixels<4>(bytes, length, out, pixelCount);
  }
  return out;
}

}  // namespace tinct::codecs
