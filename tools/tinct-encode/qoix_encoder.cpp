/*
 * Turns raw samples into a QOIX file: a header, a stream of variable-length codes, an end marker
 * and, on request, LZ4 over the stream. encodeQoix checks the options and picks one of three
 * coders by depth and channel count. Each coder walks the pixels in row order, counts repeats of
 * the previous pixel, and otherwise writes a small difference from a prediction or a literal.
 * Predictions use pixels that a decoder already has, so the coding is lossless, and a pending run
 * must be written before the next code.
 */
#include "qoix_encoder.h"

#include <lz4.h>

#include <cstring>

namespace tinct::encode {
namespace {

void putBE32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

void count(QoixOpCounts* counts, const char* op) {
  if (counts) ++(*counts)[op];
}

struct Rgba {
  uint8_t r, g, b, a;
  bool operator==(const Rgba&) const = default;
};

// Called with left, up and up-left. At an edge it picks one neighbour, otherwise it continues the
// slope: (10, 20, 5) gives 20, (10, 20, 12) gives 18. That last form lies between a and b, so the
// cast loses nothing.
uint8_t median(uint8_t a, uint8_t b, uint8_t c) {
  const uint8_t lo = a < b ? a : b, hi = a < b ? b : a;
  if (c <= lo) return hi;
  if (c >= hi) return lo;
  return uint8_t(a + b - c);
}

// Takes a difference modulo 256 as the shortest signed step, so 255 - 0 becomes -1 and costs a
// small code; adding it back modulo 256 restores the value.
int wrap8(int x) { return int(int8_t(uint8_t(x))); }

// 8-bit colour: prediction from the decoded neighbours, which equal the input.
void encodeColour(const uint8_t* in, uint32_t w, uint32_t h, int ch, std::vector<uint8_t>& out,
                  QoixOpCounts* counts) {
  // The first byte tells the codes apart: 00-7F diff1, 80-BF index, C0-DF diff2, E0-E7 diff3,
  // E8-EF alpha, F0-FB runs, FC grey, FD rgb, FE rgba. The ring and cur must start with these
  // values on the decoding side too.
  Rgba ring[64] = {};
  uint32_t ringCounter = 0;
  Rgba cur = {0, 0, 0, 255};
  uint32_t run = 0;
  auto flushRun = [&] {
    while (run > 0) {
      // 1024 is the most that two bits in the first byte and eight in the second can hold; more
      // would spill into 0xFC. A run of 1030 is written as FB FF for 1024 pixels, then F5 for the
      // other 6.
      const uint32_t n = run > 1024 ? 1024 : run;
      if (n <= 8) {
        out.push_back(uint8_t(0xF0 | (n - 1)));
        count(counts, "run");
      } else {
        out.push_back(uint8_t(0xF8 | ((n - 1) >> 8)));
        out.push_back(uint8_t(n - 1));
        count(counts, "longRun");
      }
      run -= n;
    }
  };
  auto pixelAt = [&](uint32_t x, uint32_t y) {
    const uint8_t* p = in + (size_t(y) * w + x) * size_t(ch);
    return Rgba{p[0], p[1], p[2], ch == 4 ? p[3] : uint8_t(255)};
  };
  // Pixels coded as a difference or a literal enter the ring, overwriting the oldest slot. Runs,
  // index hits and alpha-only changes do not, and a decoder has to keep the same rule for the
  // slots to agree.
  auto store = [&](Rgba px) { ring[ringCounter++ & 63] = px; };
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const Rgba px = pixelAt(x, y);
      if (px == cur) {
        ++run;
        continue;
      }
      flushRun();
      if (px.a != cur.a) {
        int d = wrap8(px.a - cur.a);
        // One alpha byte carries a step of -4 to 3, so this range takes at most two of them: 5
        // goes out as 3 and 2, bytes EF and EE. Beyond it the five-byte literal is used.
        if (d < -8 || d > 6) {
          out.insert(out.end(), {0xFE, px.r, px.g, px.b, px.a});
          count(counts, "rgba");
          cur = px;
          store(px);
          continue;
        }
        while (d != 0) {
          const int step = d < -4 ? -4 : d > 3 ? 3 : d;
          out.push_back(uint8_t(0xE8 | (step + 4)));
          count(counts, "alpha");
          d -= step;
        }
        // An alpha code yields no pixel by itself; it changes the current alpha, and a code for
        // the colour has to follow.
        cur.a = px.a;
        if (px == cur) {  // the alpha was the only change: a run of one completes the pixel
          run = 1;
          continue;
        }
      }
      int index = -1;
      for (int i = 0; i < 64; ++i) {
        if (ring[i] == px) {
          index = i;
          break;
        }
      }
      if (index >= 0) {
        out.push_back(uint8_t(0x80 | index));
        count(counts, "index");
        cur = px;
        continue;
      }
      // cur is the left neighbour. The first row predicts from it alone, the first column from the
      // pixel above, and the rest from the median of three.
      uint8_t pr = cur.r, pg = cur.g, pb = cur.b;
      if (y > 0) {
        const Rgba up = pixelAt(x, y - 1);
        if (x == 0) {
          pr = up.r, pg = up.g, pb = up.b;
        } else {
          const Rgba ul = pixelAt(x - 1, y - 1);
          pr = median(cur.r, up.r, ul.r);
          pg = median(cur.g, up.g, ul.g);
          pb = median(cur.b, up.b, ul.b);
        }
      }
      const int dg = wrap8(px.g - pg);
      // Red and blue are coded relative to the green difference, since the channels often change
      // together; an even brightness change leaves both near 0.
      const int rg = wrap8(px.r - pr) - dg, bg = wrap8(px.b - pb) - dg;
      // Shifts the two-bit window against the sign of dg: red and blue may be -2..1 when green
      // rises or stays, and -1..2 when it falls. For dg = 1, rg = 0, bg = -1 the byte is 0x59.
      const int s = dg < 0 ? 1 : 0;
      if (dg >= -4 && dg <= 3 && rg + 2 - s >= 0 && rg + 2 - s <= 3 && bg + 2 - s >= 0 &&
          bg + 2 - s <= 3) {
        out.push_back(uint8_t((dg + 4) << 4 | (rg + 2 - s) << 2 | (bg + 2 - s)));
        count(counts, "diff1");
      } else if (dg >= -16 && dg <= 15 && rg >= -8 && rg <= 7 && bg >= -8 && bg <= 7) {
        out.push_back(uint8_t(0xC0 | (dg + 16)));
        out.push_back(uint8_t((rg + 8) << 4 | (bg + 8)));
        count(counts, "diff2");
      } else if (dg >= -64 && dg <= 63 && rg >= -32 && rg <= 31 && bg >= -32 && bg <= 31) {
        // Nineteen bits, 7 for green and 6 each for red and blue, follow the five-bit prefix and
        // fill three bytes.
        const uint32_t g = uint32_t(dg + 64), r = uint32_t(rg + 32), b = uint32_t(bg + 32);
        out.push_back(uint8_t(0xE0 | (g >> 4)));
        out.push_back(uint8_t((g & 15) << 4 | (r >> 2)));
        out.push_back(uint8_t((r & 3) << 6 | b));
        count(counts, "diff3");
      } else if (px.r == px.g && px.g == px.b) {
        out.insert(out.end(), {0xFC, px.r});
        count(counts, "grey");
      } else {
        out.insert(out.end(), {0xFD, px.r, px.g, px.b});
        count(counts, "rgb");
      }
      cur = px;
      store(px);
    }
  }
  flushRun();
}

// Packs 4-bit units into bytes, high half first. half_ is set while the last byte still has its
// low half free, so back() is valid whenever it is used.
class UnitWriter {
 public:
  explicit UnitWriter(std::vector<uint8_t>& out) : out_(out) {}
  void put(uint32_t unit) {
    if (half_) {
      out_.back() |= uint8_t(unit & 15);
    } else {
      out_.push_back(uint8_t(unit << 4));
    }
    half_ = !half_;
  }
  void pad() {
    if (half_) put(15);
  }

 private:
  std::vector<uint8_t>& out_;
  bool half_ = false;
};

// 8-bit grey (and alpha).
void encodePlane(const uint8_t* in, uint32_t w, uint32_t h, int ch, std::vector<uint8_t>& out,
                 QoixOpCounts* counts) {
  UnitWriter units(out);
  uint32_t v = 0, a = 255, run = 0;
  auto flushRun = [&](bool toEnd) {
    // Three units of 15 mean that the run lasts to the final pixel, so no length is needed. Runs
    // below 4 take the short form even at the end.
    if (toEnd && run >= 4) {
      units.put(15), units.put(15), units.put(15);
      count(counts, "runToEnd");
      run = 0;
    }
    while (run >= 4) {
      // The cap keeps n - 4 at 254 or less, so the length units are at most 15, 14 and cannot be
      // mistaken for the run-to-end code. A run of 259 becomes 258 and 1.
      const uint32_t n = run > 258 ? 258 : run;
      units.put(15), units.put((n - 4) >> 4), units.put((n - 4) & 15);
      count(counts, "longRun");
      run -= n;
    }
    if (run > 0) {
      units.put(12 + run - 1);
      count(counts, "run");
      run = 0;
    }
  };
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t* p = in + (size_t(y) * w + x) * size_t(ch);
      const uint32_t pv = p[0], pa = ch == 2 ? p[1] : 255;
      if (pv == v && pa == a) {
        ++run;
        continue;
      }
      flushRun(false);
      if (pa != a) {
        const int d = wrap8(int(pa) - int(a));
        // The delta is sent as 1 to 15; 0 is kept free to announce a literal grey and alpha pair.
        if (d >= -7 && d <= 7) {
          units.put(11), units.put(uint32_t(d + 8));
          count(counts, "alpha");
          a = pa;
          if (pv == v) {
            run = 1;
            continue;
          }
        } else {
          units.put(11), units.put(0), units.put(pv >> 4), units.put(pv & 15), units.put(pa >> 4),
              units.put(pa & 15);
          count(counts, "literalAlpha");
          v = pv, a = pa;
          continue;
        }
      }
      // In the first row up equals v, and the rounded average below is then v itself.
      const uint32_t up = y > 0 ? in[(size_t(y - 1) * w + x) * size_t(ch)] : v;
      const uint32_t pred = (v + up + 1) >> 1;
      const int d = wrap8(int(pv) - int(pred));
      if (d >= -4 && d <= 3) {
        units.put(uint32_t(d + 4));
        count(counts, "diff1");
      } else if (d >= -16 && d <= 15) {
        // The shift binds before the |, so the first unit is 8 or 9 and carries the top bit of the
        // five-bit difference.
        units.put(8 | uint32_t(d + 16) >> 4), units.put(uint32_t(d + 16) & 15);
        count(counts, "diff2");
      } else {
        units.put(10), units.put(pv >> 4), units.put(pv & 15);
        count(counts, "literal");
      }
      v = pv;
    }
  }
  flushRun(true);
  units.pad();
}

// Writes bits from the highest down. used_ counts the bits taken in the last byte, and 0 means
// that the next bit opens a new byte.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  void put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      if (used_ == 0) out_.push_back(0);
      out_.back() |= uint8_t(((value >> i) & 1) << (7 - used_));
      used_ = (used_ + 1) & 7;
    }
  }
  // Keeps the low bits of the two's complement form, so -3 in 5 bits is 11101; the value must pass
  // fits() for that width.
  void putSigned(int value, int bits) { put(uint32_t(value) & ((1u << bits) - 1), bits); }
  void fillOnes() {
    while (used_ != 0) put(1, 1);
  }

 private:
  std::vector<uint8_t>& out_;
  int used_ = 0;
};

int wrap10(int x) { return ((x + 512) & 1023) - 512; }

bool fits(int v, int bits) { return v >= -(1 << (bits - 1)) && v < (1 << (bits - 1)); }

// 10-bit, 1 to 4 channels.
void encodeTenBit(const uint16_t* in, uint32_t w, uint32_t h, int ch, std::vector<uint8_t>& out,
                  QoixOpCounts* counts) {
  BitWriter bits(out);
  const bool grey = ch <= 2;
  struct Px {
    int r, g, b, a;
    bool operator==(const Px&) const = default;
  };
  auto pixelAt = [&](uint32_t x, uint32_t y) {
    const uint16_t* p = in + (size_t(y) * w + x) * size_t(ch);
    // The masks drop bits above the tenth. Grey is copied to three channels so that the
    // comparisons and the green difference work unchanged.
    const int a = (ch == 2 || ch == 4) ? p[ch - 1] & 1023 : 1023;
    if (grey) return Px{p[0] & 1023, p[0] & 1023, p[0] & 1023, a};
    return Px{p[0] & 1023, p[1] & 1023, p[2] & 1023, a};
  };
  Px cur = {0, 0, 0, 1023};
  uint32_t run = 0;
  auto flushRun = [&] {
    while (run > 0) {
      // Lengths 1 to 7 use the values 0 to 6 of the three-bit field; 7 announces eight more bits
      // holding n - 8, hence the limit of 8 + 255 = 263.
      const uint32_t n = run > 263 ? 263 : run;
      bits.put(0x1E, 5);
      if (n <= 7) {
        bits.put(n - 1, 3);
        count(counts, "run");
      } else {
        bits.put(7, 3);
        bits.put(n - 8, 8);
        count(counts, "longRun");
      }
      run -= n;
    }
  };
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const Px px = pixelAt(x, y);
      if (px == cur) {
        ++run;
        continue;
      }
      flushRun();
      if (px.a != cur.a) {
        const int d = wrap10(px.a - cur.a);
        if (fits(d, 5)) {
          bits.put(0x1D, 5);
          bits.putSigned(d, 5);
          count(counts, "alpha5");
        } else if (fits(d, 8)) {
          bits.put(0x3E, 6);
          bits.putSigned(d, 8);
          count(counts, "alpha8");
        } else {
          bits.put(0xFE, 8);
          if (grey) {
            bits.put(uint32_t(px.g), 10);
          } else {
            bits.put(uint32_t(px.r), 10), bits.put(uint32_t(px.g), 10), bits.put(uint32_t(px.b), 10);
          }
          bits.put(uint32_t(px.a), 10);
          count(counts, "literalAlpha");
          cur = px;
          continue;
        }
        cur.a = px.a;
        if (px == cur) {
          run = 1;
          continue;
        }
      }
      // Unlike the 8-bit colour coder, this one averages left and up in the first column too,
      // where cur is the last pixel of the row before.
      Px pred = cur;
      if (y > 0) {
        const Px up = pixelAt(x, y - 1);
        pred.r = (cur.r + up.r + 1) >> 1;
        pred.g = (cur.g + up.g + 1) >> 1;
        pred.b = (cur.b + up.b + 1) >> 1;
      }
      const int dg = wrap10(px.g - pred.g);
      const int dr = grey ? 0 : wrap10(px.r - pred.r - dg);
      const int db = grey ? 0 : wrap10(px.b - pred.b - dg);
      struct Form {
        uint32_t prefix;
        int prefixBits, g, c;
        const char* name;
      };
      // Ordered by total length for colour, 12, 14, 22 and 30 bits, so the first form that fits is
      // the shortest; a literal takes 38. The order must stay if widths change.
      static constexpr Form kForms[] = {
          {0x2, 2, 4, 3, "diff2"}, {0x0, 1, 5, 4, "diff1"}, {0x6, 3, 7, 6, "diff3"},
          {0x1C, 5, 9, 8, "diff4"}};
      bool done = false;
      for (const Form& f : kForms) {
        if (grey && f.prefixBits == 2) continue;  // the 1-bit form is as short and reaches further
        if (fits(dg, f.g) && fits(dr, f.c) && fits(db, f.c)) {
          bits.put(f.prefix, f.prefixBits);
          bits.putSigned(dg, f.g);
          if (!grey) bits.putSigned(dr, f.c), bits.putSigned(db, f.c);
          count(counts, f.name);
          done = true;
          break;
        }
      }
      if (!done) {
        if (grey) {
          bits.put(0xFD, 8);
          bits.put(uint32_t(px.g), 10);
          count(counts, "literal");
        } else if (px.r == px.g && px.g == px.b) {
          bits.put(0xFC, 8);
          bits.put(uint32_t(px.g), 10);
          count(counts, "grey");
        } else {
          bits.put(0xFD, 8);
          bits.put(uint32_t(px.r), 10), bits.put(uint32_t(px.g), 10), bits.put(uint32_t(px.b), 10);
          count(counts, "literal");
        }
      }
      // Alpha needs no copy here, as cur.a was brought up to date before the colour was coded.
      cur.r = px.r, cur.g = px.g, cur.b = px.b;
    }
  }
  flushRun();
  bits.put(0xFF, 8);
  bits.fillOnes();
}

}  // namespace

std::vector<uint8_t> encodeQoix(const void* samples, uint32_t width, uint32_t height,
                                const QoixOptions& o, QoixOpCounts* counts) {
  // Refused input gives an empty vector. The division avoids overflow in width * height: at a
  // width of 20000 the height must stay below 20000.
  if (o.channels < 1 || o.channels > 4 || (o.bitDepth != 8 && o.bitDepth != 10) ||
      o.alphaMode < 0 || o.alphaMode > 2 || width == 0 || height == 0 ||
      height >= 400000000u / width) {
    return {};
  }
  std::vector<uint8_t> file = {'q', 'o', 'i', 'x'};
  putBE32(file, width);
  putBE32(file, height);
  file.push_back(o.colourSpace);
  file.push_back(uint8_t(o.channels));
  file.push_back(uint8_t(o.bitDepth));
  file.push_back(uint8_t(o.alphaMode));
  file.push_back(o.lz4 ? 1 : 0);
  uint32_t bits;
  std::memcpy(&bits, &o.pixelAspectRatio, 4);
  putBE32(file, bits);
  std::memcpy(&bits, &o.dpi, 4);
  putBE32(file, bits);

  std::vector<uint8_t> coded;
  // samples must point to 16-bit values for a depth of 10 and to bytes for a depth of 8; nothing
  // here can check that.
  if (o.bitDepth == 10) {
    encodeTenBit(static_cast<const uint16_t*>(samples), width, height, o.channels, coded, counts);
  } else if (o.channels <= 2) {
    encodePlane(static_cast<const uint8_t*>(samples), width, height, o.channels, coded, counts);
  } else {
    encodeColour(static_cast<const uint8_t*>(samples), width, height, o.channels, coded, counts);
  }
  coded.insert(coded.end(), {0xFF, 0xFF, 0xFF, 0xFF});

  if (!o.lz4) {
    file.insert(file.end(), coded.begin(), coded.end());
    return file;
  }
  // An LZ4 block does not record its unpacked size, so that goes in front, and it includes the end
  // marker. LZ4_compressBound makes the buffer large enough for data that does not shrink.
  putBE32(file, uint32_t(coded.size()));
  std::vector<char> block(size_t(LZ4_compressBound(int(coded.size()))));
  const int n = LZ4_compress_default(reinterpret_cast<const char*>(coded.data()), block.data(),
                                     int(coded.size()), int(block.size()));
  if (n <= 0) return {};
  file.insert(file.end(), block.begin(), block.begin() + n);
  return file;
}

}  // namespace tinct::encode
