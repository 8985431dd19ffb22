#include "tinct/codecs/qoi2avg.h"

#include <cstdlib>

namespace tinct::codecs {
namespace {

struct Rgba {
  uint8_t r, g, b, a;
};

// Written with selects rather than branches: on textured rows the outcome is random.
inline uint8_t median(int32_t a, int32_t b, int32_t c) {
  const int32_t lo = a < b ? a : b;
  const int32_t hi = a < b ? b : a;
  int32_t r = a + b - c;
  r = c >= hi ? lo : r;
  r = c <= lo ? hi : r;
  return uint8_t(r);
}

template <int Channels>
void decodeRows(const uint8_t* bytes, size_t length, uint8_t* out, uint32_t width,
                uint32_t height) {
  Rgba ring[64] = {};
  uint32_t ringCounter = 0;
  Rgba cur = {0, 0, 0, 255};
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
        uint8_t pr = cur.r, pg = cur.g, pb = cur.b;
        if (y > 0) {
          const uint8_t* up = above + size_t(x) * Channels;
          if (x == 0) {
            pr = up[0];
            pg = up[1];
            pb = up[2];
          } else {
            const uint8_t* upLeft = up - Channels;
            pr = median(cur.r, up[0], upLeft[0]);
            pg = median(cur.g, up[1], upLeft[1]);
            pb = median(cur.b, up[2], upLeft[2]);
          }
        }
        // Alpha adjustments chain to a further operation for the same pixel; a chain that
        // reaches the tail leaves the colour as it was.
        for (;;) {
          const uint32_t op = bytes[pos++];
          int32_t dg, dr, db;
          if (op < 0x80) {
            dg = int32_t(op >> 4) - 4;
            const int32_t s = op < 0x40 ? 1 : 0;
            dr = dg + int32_t((op >> 2) & 3) - 2 + s;
            db = dg + int32_t(op & 3) - 2 + s;
          } else if (op < 0xC0) {
            cur = ring[op & 63];
            break;
          } else if (op < 0xE0) {
            const uint32_t b1 = bytes[pos++];
            dg = int32_t(op & 31) - 16;
            dr = dg + int32_t(b1 >> 4) - 8;
            db = dg + int32_t(b1 & 15) - 8;
          } else if (op < 0xE8) {
            const uint32_t b1 = bytes[pos], b2 = bytes[pos + 1];
            pos += 2;
            dg = int32_t(((op & 7) << 4) | (b1 >> 4)) - 64;
            dr = dg + int32_t(((b1 & 15) << 2) | (b2 >> 6)) - 32;
            db = dg + int32_t(b2 & 63) - 32;
          } else if (op < 0xF0) {
            cur.a = uint8_t(cur.a + (op & 7) - 4);
            if (pos < opsEnd) continue;
            break;
          } else if (op < 0xF8) {
            run = op & 7;
            break;
          } else if (op < 0xFC) {
            run = ((op & 3) << 8) | bytes[pos++];
            break;
          } else if (op == 0xFC) {
            cur.r = cur.g = cur.b = bytes[pos++];
            ring[ringCounter++ & 63] = cur;
            break;
          } else if (op == 0xFD) {
            cur.r = bytes[pos];
            cur.g = bytes[pos + 1];
            cur.b = bytes[pos + 2];
            pos += 3;
            ring[ringCounter++ & 63] = cur;
            break;
          } else if (op == 0xFE) {
            cur.r = bytes[pos];
            cur.g = bytes[pos + 1];
            cur.b = bytes[pos + 2];
            cur.a = bytes[pos + 3];
            pos += 4;
            ring[ringCounter++ & 63] = cur;
            break;
          } else {
            // The reserved byte ends the data: every remaining pixel repeats this one.
            pos = opsEnd;
            break;
          }
          cur.r = uint8_t(pr + dr);
          cur.g = uint8_t(pg + dg);
          cur.b = uint8_t(pb + db);
          ring[ringCounter++ & 63] = cur;
          break;
        }
      }
      uint8_t* q = row + size_t(x) * Channels;
      q[0] = cur.r;
      q[1] = cur.g;
      q[2] = cur.b;
      if constexpr (Channels == 4) q[3] = cur.a;
    }
  }
}

}  // namespace

uint8_t* decodeQoi2avg(const uint8_t* bytes, size_t length, QoixDescriptor* descriptor,
                       int32_t channels) {
  QoixHeader h;
  if (!descriptor || !qoixHeaderValidForCoding(bytes, length, 29, &h) || h.bitDepth != 8 ||
      (h.channels != 3 && h.channels != 4) || h.alphaMode > 2 ||
      (channels != 0 && channels != 3 && channels != 4)) {
    return nullptr;
  }
  if (channels == 0) channels = h.channels;
  if (!describeQoix(h, channels, 1, descriptor)) return nullptr;
  auto* out = static_cast<uint8_t*>(std::malloc(size_t(h.width) * h.height * size_t(channels)));
  if (!out) return nullptr;
  if (channels == 3) {
    decodeRows<3>(bytes, length, out, h.width, h.height);
  } else {
    decodeRows<4>(bytes, length, out, h.width, h.height);
  }
  return out;
}

}  // namespace tinct::codecs
