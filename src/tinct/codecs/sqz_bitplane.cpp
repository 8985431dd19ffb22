#include "tinct/codecs/sqz_bitplane.h"

#include <emmintrin.h>

#include <cstdlib>
#include <cstring>

namespace tinct::codecs {
namespace {

// Once a run exceeds every list it can meet, its exact length no longer matters; the cap
// keeps a long run of zero prefixes from overflowing.
constexpr uint64_t kRunCap = uint64_t(1) << 40;


// Interleaved Elias gamma: a 1 ends the code, a 0 is followed by a data bit d and
// n = 2n + d. Returns false when the data ends right after a 0 prefix bit; when it ends
// right after a data bit the code ends with what was read.
inline bool readRunCode(SqzBitReader& reader, uint64_t& n) {
  n = 1;
  for (;;) {
    if (reader.readBit()) return true;
    if (!reader.hasBit()) return false;
    uint64_t d = reader.readBit();
    n = n < kRunCap ? 2 * n + d : kRunCap;
    if (!reader.hasBit()) return true;
  }
}

// The next 64 bits from p, first one most significant.
inline uint64_t loadBits(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return __builtin_bswap64(v);
}

// Bits 62, 60, ..., 0 of v packed into bits 31, 30, ..., 0.
inline uint64_t evenBits(uint64_t v) {
  v &= 0x5555555555555555ull;
  v = (v | (v >> 1)) & 0x3333333333333333ull;
  v = (v | (v >> 2)) & 0x0F0F0F0F0F0F0F0Full;
  v = (v | (v >> 4)) & 0x00FF00FF00FF00FFull;
  v = (v | (v >> 8)) & 0x0000FFFF0000FFFFull;
  return (v | (v >> 16)) & 0x00000000FFFFFFFFull;
}

// Run codes whose end lies in their first 8 bits, by those bits: n, and the code's length
// plus the sign bit before it in bits 8 and up; 0 where the code is longer.
struct ShortCodeTable {
  uint16_t entry[256];
};

constexpr ShortCodeTable makeShortCodes() {
  ShortCodeTable t{};
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t n = 1;
    for (uint32_t k = 0; k < 8; k += 2) {
      if ((b >> (7 - k)) & 1) {
        t.entry[b] = uint16_t(n | ((k + 2) << 8));
        break;
      }
      if (k + 1 < 8) n = 2 * n + ((b >> (6 - k)) & 1);
    }
  }
  return t;
}

constexpr ShortCodeTable kShortCodes = makeShortCodes();

// Moves `n` list items from `from` down to `to`; the survivors of a significance pass.
inline void moveDown(uint32_t* list, uint64_t to, uint64_t from, uint64_t n, uint64_t count) {
  // Whole 4-item chunks, the last one reaching up to 3 items past the run: when the gap is
  // at least 4 those stores land on items already consumed, and the reads stay in the list.
  if (from - to >= 4 && n <= 32 && from + n + 3 <= count) {
    for (uint64_t i = 0; i < n; i += 4) {
      uint32_t chunk[4];
      std::memcpy(chunk, list + from + i, sizeof chunk);
      std::memcpy(list + to + i, chunk, sizeof chunk);
    }
  } else {
    std::memmove(list + to, list + from, n * sizeof(uint32_t));
  }
}

// Marks coefficients significant in plane p. The insignificant list is read from `cursor`
// and its survivors packed down to `kept`, so that it stays in scan order.
bool significancePass(SqzSubband& band, SqzBitReader& reader) {
  const int32_t p = band.currentPlane;
  if (band.insignificantCount == 0 || p <= 0) return true;
  if (!reader.hasBit()) return false;
  // A local reader: the list stores below could alias its fields otherwise.
  SqzBitReader r = reader;
  uint32_t* list = band.insignificant;
  uint32_t* fresh = band.significant + band.significantCount + band.newlySignificantCount;
  uint16_t* values = band.values;
  const uint64_t count = band.insignificantCount;
  const uint16_t planeBit = uint16_t(1u << p);
  uint64_t cursor = 0, kept = 0, marked = 0;
  bool more = true;    // stays true when the fast loop's run passes the end of the list
  bool passed = false;
  // While 16 bytes remain, a sign and a run code of up to 55 bits come from one window and
  // no read can reach the end; longer codes and the stream's end take the loop after this.
  while (r.end - r.cur >= 16) {
    const uint64_t window = loadBits(r.cur) << r.bitPos;  // 57 bits or more are stream
    const uint64_t code = window << 1;
    const uint32_t entry = kShortCodes.entry[code >> 56];
    uint64_t n = entry & 0xFF;
    uint32_t bits = entry >> 8;
    if (entry == 0) {
      // The code ends at its first 1 in an even place; the odd places hold the data bits.
      const uint64_t stops = code & 0xAAAAAAAAAAAAAAAAull;
      if (stops == 0) break;
      const int k = __builtin_clzll(stops);
      if (k > 54) break;
      const int dataBits = k >> 1;
      n = (uint64_t(1) << dataBits) | (evenBits(code) >> (32 - dataBits));
      bits = uint32_t(k) + 2;
    }
    const uint32_t consumed = r.bitPos + bits;
    r.cur += consumed >> 3;
    r.bitPos = consumed & 7;
    const uint64_t gap = n - 1;
    if (gap >= count - cursor) {
      passed = true;
      break;
    }
    const uint64_t target = cursor + gap;
    if (marked != 0) moveDown(list, kept, cursor, gap, count);  // kept is cursor - marked
    kept += gap;
    const uint32_t index = list[target];
    values[index] |= uint16_t(planeBit | uint16_t(window >> 63));
    fresh[marked++] = index;
    cursor = target + 1;
  }
  while (!passed) {
    const uint16_t s = uint16_t(r.readBit());
    uint64_t target;
    if (!r.hasBit()) {
      more = false;
      if (cursor >= count) break;
      target = cursor;  // a sign bit that ends the stream still marks the cursor
    } else {
      uint64_t n;
      if (!readRunCode(r, n)) {
        more = false;
        break;
      }
      if (n - 1 >= count - cursor) {
        more = r.hasBit();  // the run passes the end of the list
        break;
      }
      target = cursor + n - 1;
    }
    // The items passed over stay insignificant.
    if (kept != cursor) std::memmove(list + kept, list + cursor, (target - cursor) * sizeof(uint32_t));
    kept += target - cursor;
    const uint32_t index = list[target];
    values[index] |= uint16_t(planeBit | s);
    fresh[marked++] = index;
    cursor = target + 1;
    if (!r.hasBit()) {
      more = false;
      break;
    }
  }
  if (kept != cursor) std::memmove(list + kept, list + cursor, (count - cursor) * sizeof(uint32_t));
  band.insignificantCount = kept + (count - cursor);
  band.newlySignificantCount += marked;
  reader = r;
  return more;
}

}  // namespace

bool decodeBitPlane(SqzSubband& band, SqzBitReader& reader) {
  if (!significancePass(band, reader)) return false;
  const int32_t p = band.currentPlane;
  if (p > 0 && reader.hasBit()) {
    // One bit per significant coefficient, or as many as remain: read straight from the
    // bytes, without a branch on the bit.
    const uint64_t available = uint64_t(reader.end - reader.cur) * 8 - reader.bitPos;
    const uint64_t n = band.significantCount < available ? band.significantCount : available;
    const uint32_t* list = band.significant;
    uint16_t* values = band.values;
    const uint8_t* byte = reader.cur;
    uint32_t pos = reader.bitPos;
    uint64_t i = 0;
    // 56 bits (7 whole bytes) at a time from one window while 8 bytes can be loaded, each
    // byte spread over eight 16-bit lanes as 0 or the plane's bit.
    const __m128i planeBits = _mm_set1_epi16(int16_t(uint16_t(1u << p)));
    const __m128i select = _mm_set_epi16(1, 2, 4, 8, 16, 32, 64, 128);
    for (; n - i >= 56 && reader.end - byte >= 8; i += 56, byte += 7) {
      const uint64_t window = loadBits(byte) << pos;
      alignas(16) uint16_t add[56];
      for (int j = 0; j < 7; ++j) {
        const __m128i bits = _mm_set1_epi16(int16_t((window >> (56 - 8 * j)) & 0xFF));
        const __m128i hit = _mm_cmpeq_epi16(_mm_and_si128(bits, select), select);
        _mm_store_si128(reinterpret_cast<__m128i*>(add + 8 * j), _mm_and_si128(hit, planeBits));
      }
      for (int k = 0; k < 56; ++k) values[list[i + uint64_t(k)]] |= add[k];
    }
    for (; i < n; ++i) {
      const uint32_t bit = (uint32_t(*byte) >> (7 - pos)) & 1;
      values[list[i]] |= uint16_t(bit << p);
      pos = (pos + 1) & 7;
      byte += pos == 0;
    }
    reader.cur = byte;
    reader.bitPos = pos;
  }
  if (!reader.hasBit()) return false;
  band.significantCount += band.newlySignificantCount;
  band.newlySignificantCount = 0;
  if (band.currentPlane > 0) --band.currentPlane;
  return true;
}

int beginSubband(SqzSubband& band, SqzBitReader& reader) {
  const uint64_t count = band.width * band.height;
  uint8_t* block = static_cast<uint8_t*>(std::malloc(count * (2 * sizeof(uint32_t) + sizeof(uint16_t))));
  if (!block) return -1;
  band.insignificant = reinterpret_cast<uint32_t*>(block);
  band.significant = band.insignificant + count;
  band.values = reinterpret_cast<uint16_t*>(band.significant + count);
  band.capacity = count;
  for (uint64_t i = 0; i < count; ++i) band.insignificant[i] = uint32_t(i);
  std::memset(band.values, 0, count * sizeof(uint16_t));
  band.insignificantCount = count;
  band.significantCount = 0;
  band.newlySignificantCount = 0;
  band.planeCount = int32_t(reader.readField(4));
  band.currentPlane = band.planeCount;
  return 0;
}

int decodePasses(SqzDecoder& decoder) {
  SqzBandRef order[kSqzMaxBands];
  const int bandCount = sqzPassOrder(decoder.header, order);
  SqzBitReader& reader = decoder.reader;
  for (int pass = 0; reader.hasBit(); ++pass) {
    bool done = true;
    for (int i = 0; i < bandCount; ++i) {
      SqzSubband& band = decoder.bands[order[i].channel][order[i].level][order[i].band];
      if (pass < band.startPass) {
        done = false;
        continue;
      }
      if (pass > band.startPass && band.currentPlane == 0) continue;
      if (pass == band.startPass && beginSubband(band, reader) != 0) return -1;
      if (!decodeBitPlane(band, reader)) return 0;
      if (band.currentPlane != 0) done = false;
    }
    if (done) break;
  }
  return 0;
}

void fillUndecodedBits(SqzDecoder& decoder) {
  const int channels = int(decoder.header.channels);
  const int levels = int(decoder.header.levels);
  for (int c = 0; c < channels; ++c) {
    for (int l = 0; l < levels; ++l) {
      for (int b = l == 0 ? 0 : 1; b < 4; ++b) {
        SqzSubband& band = decoder.bands[c][l][b];
        const int32_t q = band.currentPlane;
        if (band.planeCount == 0 || q < 2 || !band.insignificant) continue;
        const uint32_t bits = ((uint32_t(0xFFFF) << q) ^ 0xFFFE) & 0xFFFF;
        for (uint64_t i = 0; i < band.significantCount; ++i) band.values[band.significant[i]] |= uint16_t(bits);
      }
    }
  }
}

void placeCoefficients(SqzDecoder& decoder) {
  SqzScan scan;
  scan.kind = decoder.header.scanOrder;
  for (auto& channel : decoder.bands)
    for (auto& level : channel)
      for (SqzSubband& band : level) {
        if (band.values && startScan(scan, band.width, band.height) == 0)
          storeInScanOrder(scan, band.values, band.origin, band.stride);
      }
}

}  // namespace tinct::codecs
