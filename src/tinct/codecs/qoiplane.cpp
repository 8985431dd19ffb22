#include "tinct/codecs/qoiplane.h"

#include <cstdlib>

namespace tinct::codecs {
namespace {

// 4-bit units, high half of each byte first, bounded by the end of the coded data.
class UnitReader {
 public:
  UnitReader(const uint8_t* bytes, size_t begin, size_t end)
      : bytes_(bytes), pos_(begin * 2), end_(end * 2) {}
  bool has(size_t units) const { return end_ - pos_ >= units; }
  uint32_t next() {
    const uint32_t byte = bytes_[pos_ >> 1];
    const uint32_t unit = (pos_ & 1) ? byte & 15 : byte >> 4;
    ++pos_;
    return unit;
  }

 private:
  const uint8_t* bytes_;
  size_t pos_;
  size_t end_;
};

template <int Channels>
void decodeRows(const uint8_t* bytes, size_t length, uint8_t* out, uint32_t width,
                uint32_t height) {
  UnitReader in(bytes, kQoixHeaderBytes, length - kQoixTailBytes);
  uint32_t v = 0, a = 255, run = 0;
  bool ended = false;  // past the data, or told that every remaining pixel repeats
  const size_t rowBytes = size_t(width) * Channels;
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = out + y * rowBytes;
    const uint8_t* above = y > 0 ? row - rowBytes : row;
    for (uint32_t x = 0; x < width; ++x) {
      if (run > 0) {
        --run;
      } else if (!ended) {
        const uint32_t up = y > 0 ? above[size_t(x) * Channels] : v;
        const uint32_t p = (v + up + 1) >> 1;
        // An operation cut by the end of the data is not applied.
        for (;;) {
          if (!in.has(1)) {
            ended = true;
            break;
          }
          const uint32_t c = in.next();
          if (c < 8) {
            v = (p + c - 4) & 255;
          } else if (c < 10) {
            if (!in.has(1)) {
              ended = true;
              break;
            }
            v = (p + (((c & 1) << 4) | in.next()) - 16) & 255;
          } else if (c == 10) {
            if (!in.has(2)) {
              ended = true;
              break;
            }
            const uint32_t hi = in.next();
            v = (hi << 4) | in.next();
          } else if (c == 11) {
            if (!in.has(1)) {
              ended = true;
              break;
            }
            const uint32_t u1 = in.next();
            if (u1 != 0) {
              a = (a + u1 - 8) & 255;
              continue;
            }
            if (!in.has(4)) {
              ended = true;
              break;
            }
            const uint32_t u2 = in.next(), u3 = in.next(), u4 = in.next(), u5 = in.next();
            v = (u2 << 4) | u3;
            a = (u4 << 4) | u5;
          } else if (c < 15) {
            run = c & 3;
          } else {
            if (!in.has(2)) {
              ended = true;
              break;
            }
            const uint32_t hi = in.next();
            const uint32_t n = (hi << 4) | in.next();
            if (n == 255) {
              ended = true;
            } else {
              run = n + 3;
            }
          }
          break;
        }
      }
      uint8_t* q = row + size_t(x) * Channels;
      q[0] = uint8_t(v);
      if constexpr (Channels == 2) q[1] = uint8_t(a);
    }
  }
}

}  // namespace

uint8_t* decodeQoiPlane(const uint8_t* bytes, size_t length, QoixDescriptor* descriptor,
                        int32_t channels, const DecodeBudget& budget) {
  QoixHeader h;
  if (!descriptor || !qoixHeaderValidForCoding(bytes, length, 29, &h) || h.bitDepth != 8 ||
      (h.channels != 1 && h.channels != 2) || h.alphaMode > 1 ||
      (channels != 0 && channels != 1 && channels != 2)) {
    return nullptr;
  }
  if (channels == 0) channels = h.channels;
  const uint64_t blockBytes = uint64_t(h.width) * h.height * uint64_t(channels);
  if (!describeQoix(h, channels, 1, blockBytes, budget, descriptor)) return nullptr;
  auto* out = static_cast<uint8_t*>(std::malloc(size_t(blockBytes)));
  if (!out) return nullptr;
  if (channels == 1) {
    decodeRows<1>(bytes, length, out, h.width, h.height);
  } else {
    decodeRows<2>(bytes, length, out, h.width, h.height);
  }
  return out;
}

}  // namespace tinct::codecs
