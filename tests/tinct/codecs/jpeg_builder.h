#pragma once
// Hand-made JPEG streams for the decoder's refusals: each segment can be replaced or bent.
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace jpegtest {

using Bytes = std::vector<uint8_t>;

// GCC 12 at -O2 and above, inlining these into a test, reports the appends to small vectors
// as writes or copies past the end of their first allocation: false positives inside
// std::vector's range insert.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif

inline Bytes segment(uint8_t marker, const Bytes& payload) {
  Bytes out = {0xFF, marker, uint8_t((payload.size() + 2) >> 8), uint8_t(payload.size() + 2)};
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes soi() { return {0xFF, 0xD8}; }
inline Bytes eoi() { return {0xFF, 0xD9}; }

// 8-bit table of ones in slot `slot`.
inline Bytes dqt(uint8_t slot = 0) {
  Bytes p = {slot};
  p.insert(p.end(), 64, 1);
  return segment(0xDB, p);
}

struct FrameComponent {
  uint8_t id, sampling, quant;
};

inline Bytes sof(uint8_t marker, uint16_t width, uint16_t height,
                 std::initializer_list<FrameComponent> components, uint8_t precision = 8) {
  Bytes p = {precision, uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8),
             uint8_t(width), uint8_t(components.size())};
  for (const FrameComponent& c : components) p.insert(p.end(), {c.id, c.sampling, c.quant});
  return segment(marker, p);
}

// A table with one code of length 1 for each given symbol (at most two).
inline Bytes dht(uint8_t classAndSlot, std::initializer_list<uint8_t> symbols) {
  Bytes p = {classAndSlot, uint8_t(symbols.size())};
  p.insert(p.end(), 15, 0);
  p.insert(p.end(), symbols.begin(), symbols.end());
  return segment(0xC4, p);
}

struct ScanComponent {
  uint8_t id, tables;
};

inline Bytes sos(std::initializer_list<ScanComponent> components, uint8_t ss = 0, uint8_t se = 63,
                 uint8_t approx = 0) {
  Bytes p = {uint8_t(components.size())};
  for (const ScanComponent& c : components) p.insert(p.end(), {c.id, c.tables});
  p.insert(p.end(), {ss, se, approx});
  return segment(0xDA, p);
}

// Tables for a grey baseline frame: DC and AC tables whose only code "0" means 0 / EOB.
inline Bytes greyTables() { return concat({dqt(), dht(0x00, {0}), dht(0x10, {0})}); }

// A valid 8 x 8 grey baseline image of mid grey: DC difference 0, then EOB.
inline Bytes greyImage(const Bytes& beforeFrame = {}, const Bytes& afterFrame = {}) {
  return concat({soi(), beforeFrame, greyTables(), sof(0xC0, 8, 8, {{1, 0x11, 0}}), afterFrame,
                 sos({{1, 0x00}}), {0x3F}, eoi()});
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// An EXIF payload ("Exif\0\0" and a TIFF block): IFD0 with X and Y resolution and the unit.
inline Bytes exifBlock(bool bigEndian, uint32_t xNum, uint32_t xDen, uint32_t yNum,
                               uint32_t yDen, uint16_t unit) {
  Bytes out = {'E', 'x', 'i', 'f', 0, 0};
  auto put16 = [&](uint32_t v) {
    if (bigEndian) {
      out.push_back(uint8_t(v >> 8));
      out.push_back(uint8_t(v));
    } else {
      out.push_back(uint8_t(v));
      out.push_back(uint8_t(v >> 8));
    }
  };
  auto put32 = [&](uint32_t v) {
    if (bigEndian) {
      put16(v >> 16);
      put16(v & 0xFFFF);
    } else {
      put16(v & 0xFFFF);
      put16(v >> 16);
    }
  };
  out.push_back(bigEndian ? 'M' : 'I');
  out.push_back(bigEndian ? 'M' : 'I');
  put16(42);
  put32(8);  // IFD0 right after the header
  put16(3);
  const uint32_t rationals = 8 + 2 + 3 * 12 + 4;
  put16(0x011A); put16(5); put32(1); put32(rationals);
  put16(0x011B); put16(5); put32(1); put32(rationals + 8);
  put16(0x0128); put16(3); put32(1); put16(unit); put16(0);
  put32(0);  // no next IFD
  put32(xNum); put32(xDen); put32(yNum); put32(yDen);
  return out;
}

}  // namespace jpegtest
