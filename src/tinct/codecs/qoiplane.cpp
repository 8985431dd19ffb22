#include "tinct/codecs/qoiplane.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace tinct::codecs {
namespace {

// 4-bit units, high half of each byte first, bounded by the end of the coded data.
class UnitReader {
 public:
  UnitReader(const uint8_t* bytes, size_t begin, size_t end)
      : bytes_(bytes), pos_(begin * 2), end_(end * 2) {}
  bool has(size_t units) const { return end_ - pos_ >= units; }
  // The next unit, not consumed; only when has(1).
  uint32_t peek() const { return (uint32_t(bytes_[pos_ >> 1]) >> (~pos_ & 1) * 4) & 15; }
  void skip() { ++pos_; }
  uint32_t next() {
    const uint32_t unit = peek();
    skip();
    return unit;
  }

 private:
  const uint8_t* bytes_;
  size_t pos_;
  size_t end_;
};

// The pixel written as 4 bytes (1 channel) or 8 (2 channels): at least three copies.
template <int Channels>
inline void storeThree(uint8_t* q, uint32_t v, uint32_t a) {
  if constexpr (Channels == 1) {
    const uint32_t copies = v * 0x01010101u;
    std::memcpy(q, &copies, 4);
  } else {
    const uint64_t copies = uint64_t(v | a << 8) * 0x0001000100010001u;
    std::memcpy(q, &copies, 8);
  }
}

// Rows follow each other in the block and the prediction reads only the pixel above, so
// the image is decoded as one line of pixels; runs need no care at row ends.
template <int Channels>
void decodeRows(const uint8_t* bytes, size_t length, uint8_t* out, uint32_t width,
                uint32_t height) {
  UnitReader in(bytes, kQoixHeaderBytes, length - kQoixTailBytes);
  // Pixels still to repeat; kForever once the data has ended, or was told that every
  // remaining pixel repeats (no image has that many pixels).
  constexpr uint32_t kForever = ~0u;
  uint32_t v = 0, a = 255, run = 0;
  const size_t rowBytes = size_t(width) * Channels;
  uint8_t* const end = out + rowBytes * height;
  // Below this, storeThree stays inside the block.
  uint8_t* const threeEnd = end - std::min<size_t>(end - out, Channels == 1 ? 4 : 8);
  uint8_t* q = out;

  const auto decodeUntil = [&](uint8_t* limit, auto firstRow) __attribute__((always_inline)) {
    while (q < limit) {
      if (run > 0) {
        const size_t count = std::min<size_t>(run, size_t(end - q) / Channels);
        for (size_t i = 0; i < count; ++i) {
          q[i * Channels] = uint8_t(v);
          if constexpr (Channels == 2) q[i * Channels + 1] = uint8_t(a);
        }
        q += count * Channels;
        if (run != kForever) run -= uint32_t(count);
        continue;
      }
      const uint32_t up = firstRow ? v : q[-ptrdiff_t(rowBytes)];
      const uint32_t p = (v + up + 1) >> 1;
      if (q < threeEnd && in.has(1)) {
        // The 1-unit differences and short runs without a branch between them: a run
        // keeps V, and its pixels (1 to 3) are written as three copies whatever their
        // number.
        const uint32_t c = in.peek();
        if ((0x70FFu >> c) & 1) {
          const uint32_t isRun = 0u - (c >> 3);
          v = (((p + c - 4) & 255) & ~isRun) | (v & isRun);
          storeThree<Channels>(q, v, a);
          q += size_t(1 + ((c - 12) & isRun)) * Channels;
          in.skip();
          continue;
        }
      }
      // An operation cut by the end of the data is not applied.
      for (;;) {
        if (!in.has(1)) {
          run = kForever;
          break;
        }
        const uint32_t c = in.next();
        if (c < 8) {
          v = (p + c - 4) & 255;
        } else if (c < 10) {
          if (!in.has(1)) {
            run = kForever;
            break;
          }
          v = (p + (((c & 1) << 4) | in.next()) - 16) & 255;
        } else if (c == 10) {
          if (!in.has(2)) {
            run = kForever;
            break;
          }
          const uint32_t hi = in.next();
          v = (hi << 4) | in.next();
        } else if (c == 11) {
          if (!in.has(1)) {
            run = kForever;
            break;
          }
          const uint32_t u1 = in.next();
          if (u1 != 0) {
            a = (a + u1 - 8) & 255;
            continue;
          }
          if (!in.has(4)) {
            run = kForever;
            break;
          }
          const uint32_t u2 = in.next(), u3 = in.next(), u4 = in.next(), u5 = in.next();
          v = (u2 << 4) | u3;
          a = (u4 << 4) | u5;
        } else if (c < 15) {
          run = c & 3;
        } else {
          if (!in.has(2)) {
            run = kForever;
            break;
          }
          const uint32_t hi = in.next();
          const uint32_t n = (hi << 4) | in.next();
          run = n == 255 ? kForever : n + 3;
        }
        break;
      }
      q[0] = uint8_t(v);
      if constexpr (Channels == 2) q[1] = uint8_t(a);
      q += Channels;
    }
  };
  decodeUntil(out + rowBytes, std::true_type());
  decodeUntil(end, std::false_type());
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
