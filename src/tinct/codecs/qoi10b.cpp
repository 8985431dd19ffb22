#include "tinct/codecs/qoi10b.h"

#include <cstdlib>
#include <cstring>

namespace tinct::codecs {
namespace {

// Bits most significant first, bounded by the end of the coded data; bits asked for
// beyond it read as ones, and callers check `remaining` before consuming an operation.
class BitReader {
 public:
  BitReader(const uint8_t* bytes, size_t begin, size_t end)
      : bytes_(bytes), pos_(begin * 8), end_(end * 8) {}
  uint64_t remaining() const { return end_ - pos_; }

  // Up to 24 bits at the position, not consumed.
  uint32_t peek(uint32_t n) const {
    const size_t byte = pos_ >> 3;
    uint32_t word;
    if (pos_ + 32 <= end_ + (pos_ & 7)) {
      // One load: the compiler does not merge the four byte loads here.
      std::memcpy(&word, bytes_ + byte, 4);
      word = __builtin_bswap32(word);
    } else {
      word = 0;
      for (size_t i = 0; i < 4; ++i) {
        const size_t b = byte + i;
        word = word << 8 | (b < (end_ >> 3) ? bytes_[b] : 0xFFu);
      }
    }
    return (word << (pos_ & 7)) >> (32 - n);
  }
  uint32_t take(uint32_t n) {
    const uint32_t v = peek(n);
    pos_ += n;
    return v;
  }
  int32_t takeSigned(uint32_t n) {
    const uint32_t v = take(n);
    return int32_t(v << (32 - n)) >> (32 - n);
  }
  void skip(uint32_t n) { pos_ += n; }

  // The 64 bits at the position (at least 57 of them from the data), for the frequent
  // forms; only when the 8 bytes from the position's byte on lie inside the data.
  bool hasWindow() const { return (pos_ >> 3) + 8 <= (end_ >> 3); }
  uint64_t window() const {
    uint64_t word;
    std::memcpy(&word, bytes_ + (pos_ >> 3), 8);
    return __builtin_bswap64(word) << (pos_ & 7);
  }

 private:
  const uint8_t* bytes_;
  uint64_t pos_;
  uint64_t end_;
};

struct Pixel {
  uint32_t r, g, b, a;
};

inline uint16_t widen(uint32_t v) { return uint16_t((v << 6) | (v >> 4)); }

// Decodes one pixel's operations; false when the data has ended (nothing applied).
template <bool Grey>
bool decodeOperation(BitReader& in, Pixel& cur, const Pixel& pred, uint32_t& run) {
  for (;;) {
    if (in.remaining() < 8) return false;
    const uint32_t n = in.peek(8);
    uint32_t total;
    if (n < 0x80) {
      total = Grey ? 6 : 14;
    } else if (n < 0xC0) {
      total = Grey ? 6 : 12;
    } else if (n < 0xE0) {
      total = Grey ? 10 : 22;
    } else if (n < 0xE8) {
      total = Grey ? 14 : 30;
    } else if (n < 0xF0) {
      total = 10;
    } else if (n < 0xF8) {
      total = (n & 7) == 7 ? 16 : 8;
    } else if (n < 0xFC) {
      total = 14;
    } else if (n == 0xFC) {
      total = 18;
    } else if (n == 0xFD) {
      total = Grey ? 18 : 38;
    } else if (n == 0xFE) {
      total = Grey ? 28 : 48;
    } else {
      return false;  // end of the pixel data
    }
    if (in.remaining() < total) return false;

    int32_t dg, dr = 0, db = 0;
    if (n < 0xE8) {
      uint32_t prefix, bg, bc;
      if (n < 0x80) {
        prefix = 1, bg = 5, bc = 4;
      } else if (n < 0xC0) {
        prefix = 2, bg = 4, bc = 3;
      } else if (n < 0xE0) {
        prefix = 3, bg = 7, bc = 6;
      } else {
        prefix = 5, bg = 9, bc = 8;
      }
      in.skip(prefix);
      dg = in.takeSigned(bg);
      if constexpr (!Grey) {
        dr = in.takeSigned(bc);
        db = in.takeSigned(bc);
      }
      cur.g = uint32_t(int32_t(pred.g) + dg) & 1023;
      if constexpr (Grey) {
        cur.r = cur.b = cur.g;
      } else {
        cur.r = uint32_t(int32_t(pred.r) + dg + dr) & 1023;
        cur.b = uint32_t(int32_t(pred.b) + dg + db) & 1023;
      }
      return true;
    }
    if (n < 0xF0 || (n >= 0xF8 && n < 0xFC)) {
      const bool shortForm = n < 0xF0;
      in.skip(shortForm ? 5 : 6);
      cur.a = uint32_t(int32_t(cur.a) + in.takeSigned(shortForm ? 5 : 8)) & 1023;
      continue;  // a further operation for the same pixel
    }
    if (n < 0xF8) {
      in.skip(5);
      run = in.take(3);
      if (run == 7) run += in.take(8);
      return true;
    }
    in.skip(8);
    if (n == 0xFC || Grey) {
      cur.r = cur.g = cur.b = in.take(10);
    } else {
      cur.r = in.take(10);
      cur.g = in.take(10);
      cur.b = in.take(10);
    }
    if (n == 0xFE) cur.a = in.take(10);
    return true;
  }
}

inline int32_t signedField(uint64_t window, uint32_t offset, uint32_t bits) {
  return int32_t(int64_t(window << offset) >> (64 - bits));
}

// Grey images: one value V for R, G and B. The difference forms are decoded from a window
// of the stream, the rest by decodeOperation; the row above is read back from the output's
// first channel, so the previous-row buffer is not needed.
template <int Channels>
void decodeGreyRows(const uint8_t* bytes, size_t length, uint16_t* out, uint32_t width,
                    uint32_t height) {
  BitReader in(bytes, kQoixHeaderBytes, length - kQoixTailBytes);
  uint32_t v = 0, a = 1023, run = 0;
  bool ended = false;
  const size_t rowSamples = size_t(width) * Channels;
  for (uint32_t y = 0; y < height; ++y) {
    uint16_t* q = out + size_t(y) * rowSamples;
    const uint16_t* const rowEnd = q + rowSamples;
    for (; q < rowEnd; q += Channels) {
      if (run > 0) {
        --run;
      } else if (!ended) {
        const uint32_t p = y > 0 ? (v + (uint32_t(q[-ptrdiff_t(rowSamples)]) >> 6) + 1) >> 1 : v;
        const uint64_t w = in.hasWindow() ? in.window() : ~uint64_t(0);
        if (w >> 63 == 0) {
          v = uint32_t(int32_t(p) + signedField(w, 1, 5)) & 1023;
          in.skip(6);
        } else if (w >> 62 == 2) {
          v = uint32_t(int32_t(p) + signedField(w, 2, 4)) & 1023;
          in.skip(6);
        } else if (w >> 61 == 6) {
          v = uint32_t(int32_t(p) + signedField(w, 3, 7)) & 1023;
          in.skip(10);
        } else {
          Pixel cur = {v, v, v, a};
          ended = !decodeOperation<true>(in, cur, Pixel{p, p, p, a}, run);
          v = cur.r, a = cur.a;
        }
      }
      const uint16_t grey = widen(v);
      q[0] = grey;
      if constexpr (Channels == 2) q[1] = widen(a);
      if constexpr (Channels >= 3) q[1] = q[2] = grey;
      if constexpr (Channels == 4) q[3] = widen(a);
    }
  }
}

// The colour difference forms by the stream's top 3 bits (0-3: prefix 0, 4-5: prefix 10,
// 6: prefix 110; 7 starts the other forms): prefix length, then signed fields of green
// and of the red and blue corrections.
struct ColourDifference {
  uint32_t prefix, greenBits, colourBits;
};
constexpr ColourDifference kColourDifferences[7] = {{1, 5, 4}, {1, 5, 4}, {1, 5, 4}, {1, 5, 4},
                                                    {2, 4, 3}, {2, 4, 3}, {3, 7, 6}};

void decodeColourRows(const uint8_t* bytes, size_t length, uint16_t* out, int32_t channels,
                      uint32_t width, uint32_t height, Pixel* previousRow) {
  BitReader in(bytes, kQoixHeaderBytes, length - kQoixTailBytes);
  Pixel cur = {0, 0, 0, 1023};
  uint32_t run = 0;
  bool ended = false;
  for (uint32_t y = 0; y < height; ++y) {
    uint16_t* row = out + size_t(y) * width * size_t(channels);
    for (uint32_t x = 0; x < width; ++x) {
      if (run > 0) {
        --run;
      } else if (!ended) {
        Pixel pred = cur;
        if (y > 0) {
          const Pixel& u = previousRow[x];
          pred.r = (cur.r + u.r + 1) >> 1;
          pred.g = (cur.g + u.g + 1) >> 1;
          pred.b = (cur.b + u.b + 1) >> 1;
        }
        // The three shorter difference forms from a window without a branch between
        // them; the rest by decodeOperation.
        const uint64_t w = in.hasWindow() ? in.window() : ~uint64_t(0);
        if (w >> 61 != 7) {
          const ColourDifference f = kColourDifferences[w >> 61];
          const int32_t dg = signedField(w, f.prefix, f.greenBits);
          const int32_t dr = signedField(w, f.prefix + f.greenBits, f.colourBits);
          const int32_t db = signedField(w, f.prefix + f.greenBits + f.colourBits, f.colourBits);
          cur.g = uint32_t(int32_t(pred.g) + dg) & 1023;
          cur.r = uint32_t(int32_t(pred.r) + dg + dr) & 1023;
          cur.b = uint32_t(int32_t(pred.b) + dg + db) & 1023;
          in.skip(f.prefix + f.greenBits + 2 * f.colourBits);
        } else {
          ended = !decodeOperation<false>(in, cur, pred, run);
        }
      }
      previousRow[x] = cur;
      uint16_t* q = row + size_t(x) * size_t(channels);
      switch (channels) {
        case 1:
          q[0] = widen(cur.r);
          break;
        case 2:
          q[0] = widen(cur.r);
          q[1] = widen(cur.a);
          break;
        case 3:
          q[0] = widen(cur.r);
          q[1] = widen(cur.g);
          q[2] = widen(cur.b);
          break;
        default:
          q[0] = widen(cur.r);
          q[1] = widen(cur.g);
          q[2] = widen(cur.b);
          q[3] = widen(cur.a);
          break;
      }
    }
  }
}

}  // namespace

uint8_t* decodeQoi10b(const uint8_t* bytes, size_t length, QoixDescriptor* descriptor,
                      int32_t channels, const DecodeBudget& budget) {
  QoixHeader h;
  if (!descriptor || channels < 0 || channels > 4 ||
      !qoixHeaderValidForCoding(bytes, length, 30, &h) || h.channels < 1 || h.channels > 4 ||
      h.bitDepth != 10 || h.alphaMode > 2) {
    return nullptr;
  }
  if (channels == 0) channels = h.channels;
  const uint64_t sampleBytes = uint64_t(h.width) * h.height * uint64_t(channels) * 2;
  // The previous row of colour images (four 10-bit values per pixel) lives after the
  // samples, aligned; grey images keep the block at the same size.
  const uint64_t rowOffset = (sampleBytes + 15) & ~uint64_t(15);
  const uint64_t blockBytes = rowOffset + sizeof(Pixel) * uint64_t(h.width);
  if (!describeQoix(h, channels, 2, blockBytes, budget, descriptor)) return nullptr;
  auto* block = static_cast<uint8_t*>(std::malloc(size_t(blockBytes)));
  if (!block) return nullptr;
  auto* previousRow = reinterpret_cast<Pixel*>(block + rowOffset);
  auto* out = reinterpret_cast<uint16_t*>(block);
  switch (h.channels <= 2 ? channels : 0) {
    case 1:
      decodeGreyRows<1>(bytes, length, out, h.width, h.height);
      break;
    case 2:
      decodeGreyRows<2>(bytes, length, out, h.width, h.height);
      break;
    case 3:
      decodeGreyRows<3>(bytes, length, out, h.width, h.height);
      break;
    case 4:
      decodeGreyRows<4>(bytes, length, out, h.width, h.height);
      break;
    default:
      decodeColourRows(bytes, length, out, channels, h.width, h.height, previousRow);
      break;
  }
  return block;
}

}  // namespace tinct::codecs
