// JPEG entropy decoding: Huffman tables, sequential MCU rows, progressive scans, restarts.
#include <cstring>

#include "tinct/codecs/jpegload_state.h"
#include "vexel/core/convert.h"

namespace tinct::codecs {

namespace {

// EXTEND: an s-bit value below 2^(s-1) stands for a negative number.
constexpr int32_t kExtendThreshold[16] = {0,   1,   2,    4,    8,    16,   32,   64,
                                          128, 256, 512, 1024, 2048, 4096, 8192, 16384};
// Entry s is 1 - 2^s. With s = 3, the raw value 2 is below the threshold 4 and becomes 2 - 7 = -5,
// while 6 stays 6.
constexpr int32_t kExtendOffset[16] = {0,    -1,   -3,   -7,    -15,   -31,   -63,   -127,
                                       -255, -511, -1023, -2047, -4095, -8191, -16383, -32767};

// bits must be 0 to 15, the range of both tables. For bits = 0 the value is 0 and stays 0; for any
// larger size the result is never 0, which decodeAcFirst relies on when it tests a fastAc entry's
// upper half.
inline int32_t extend(uint32_t value, int32_t bits) {
  return int32_t(value) < kExtendThreshold[bits] ? int32_t(value) + kExtendOffset[bits]
                                                 : int32_t(value);
}

// Products of wrong-but-legal data wrap in 16 bits rather than overflow.
inline int16_t wrap16(int32_t value, uint32_t factor) {
  return int16_t(uint16_t(uint32_t(value) * factor));
}

}  // namespace

// Runs once for a sequential image's scan and repeatedly from decodeProgressiveScans, which stops
// at endOfImage. The steps depend on each other: the header names the components and slots that
// the layout, the table checks and the bit reader's restart then use.
JpegScanStart JpegDecodeState::startScan() {
  const int32_t marker = nextMarker(false);
  if (marker < 0) return JpegScanStart::failed;
  if (marker == 0xD9) return JpegScanStart::endOfImage;
  if (marker != 0xDA) {
    raiseError(kJpegUnexpectedMarker);
    return JpegScanStart::failed;
  }
  if (!readScanHeader()) return JpegScanStart::failed;
  if (!progressive) {
    // Only a scan of every component in frame order matches the MCU rows the output uses.
    bool interleavesAll = componentsInScan == componentsInFrame;
    for (int32_t i = 0; i < componentsInScan; ++i) interleavesAll &= scanComponents[i] == i;
    if (!interleavesAll) {
      raiseError(kJpegUnexpectedMarker);
      return JpegScanStart::failed;
    }
  }
  computeMcuLayout();
  // Repeated for every scan, because the segments between two scans may redefine a table.
  if (!buildHuffmanTables()) return JpegScanStart::failed;
  // The sequential decoder dereferences these tables without a test of its own, so a missing one
  // has to be refused here.
  for (int32_t i = 0; i < componentsInScan; ++i) {
    const int32_t selector = quantSelector[scanComponents[i]];
    if (selector > 3 || !quantTables[selector]) {
      raiseError(kJpegMissingQuantTable);
      return JpegScanStart::failed;
    }
  }
  // DC values are coded as differences within a scan, so prediction starts again from 0, and no
  // end-of-band run may leak in from the scan before.
  for (int32_t& dc : lastDc) dc = 0;
  eobRun = 0;
  if (restartInterval != 0) {
    restartsLeft = restartInterval;
    nextRestart = 0;
  }
  // The calls above that return nothing report failure through errorCode alone, hence the test
  // after this one.
  resyncBitReader();
  return errorCode == 0 ? JpegScanStart::started : JpegScanStart::failed;
}

// Sets the walk for the current scan. A one-component scan has single-block MCUs and covers just
// the blocks that hold image samples; an interleaved scan covers whole MCUs, including padding
// blocks at the right and bottom edges.
void JpegDecodeState::computeMcuLayout() {
  int32_t maxH = 1, maxV = 1;
  for (int32_t c = 0; c < componentsInFrame; ++c) {
    if (hSampling[c] > maxH) maxH = hSampling[c];
    if (vSampling[c] > maxV) maxV = vSampling[c];
  }
  for (int32_t c = 0; c < componentsInFrame; ++c) {
    // Two round-ups: first to the component's samples, then to blocks. Width 17 with factors 2 and
    // 1 gives 17 samples and 3 blocks for the first component, 9 samples and 2 blocks for the
    // second.
    blocksAcross[c] = ((width * hSampling[c] + maxH - 1) / maxH + 7) / 8;
    blocksDown[c] = ((height * vSampling[c] + maxV - 1) / maxV + 7) / 8;
  }
  if (componentsInScan == 1) {
    const int32_t c = scanComponents[0];
    mcusAcross = blocksAcross[c];
    mcusDown = blocksDown[c];
    blocksPerMcu = 1;
    mcuBlockComponent[0] = c;
    return;
  }
  // For the same width of 17 and maxH = 2 this gives 3 blocks, so 2 MCUs. The first component then
  // has 4 blocks per row here, against 3 in a scan of its own.
  mcusAcross = ((width + 7) / 8 + maxH - 1) / maxH;
  mcusDown = ((height + 7) / 8 + maxV - 1) / maxV;
  int32_t n = 0;
  for (int32_t i = 0; i < componentsInScan; ++i) {
    const int32_t c = scanComponents[i];
    // Factors 2x2, 1x1, 1x1 list components 0, 0, 0, 0, 1, 2, so blocksPerMcu is 6. The sum of the
    // h x v products must not exceed kJpegMaxMcuBlocks, the size of this list.
    for (int32_t j = 0; j < hSampling[c] * vSampling[c]; ++j) mcuBlockComponent[n++] = c;
  }
  blocksPerMcu = n;
}

// DC and AC slots index the same eight entries. The first loop checks the slots this scan needs;
// the second builds every slot that has counts, whether this scan uses it or not.
bool JpegDecodeState::buildHuffmanTables() {
  for (int32_t i = 0; i < componentsInScan; ++i) {
    const int32_t c = scanComponents[i];
    // A progressive DC scan ends at 0 and needs no AC table; an AC scan starts above 0 and needs
    // no DC table.
    const bool needsDc = spectralStart == 0, needsAc = spectralEnd > 0;
    if ((needsDc && (dcSlot[c] >= 8 || !huffmanCounts[dcSlot[c]])) ||
        (needsAc && (acSlot[c] >= 8 || !huffmanCounts[acSlot[c]]))) {
      raiseError(kJpegMissingHuffmanTable);
      return false;
    }
  }
  for (int32_t slot = 0; slot < 8; ++slot) {
    if (!huffmanCounts[slot]) continue;
    // The storage is taken from the arena once per slot and refilled by later scans.
    if (!huffmanTables[slot]) {
      huffmanTables[slot] =
          static_cast<JpegHuffmanTable*>(arenaAlloc(sizeof(JpegHuffmanTable), false));
      if (!huffmanTables[slot]) return false;
    }
    if (!buildHuffmanTable(slot, huffmanTables[slot])) {
      raiseError(kJpegBadHuffmanCounts);
      return false;
    }
  }
  return true;
}

// Assigns canonical codes in order of length and enters each in the lookups. Codes of up to 8 bits
// are found directly by the next byte; for longer ones the byte leads to a negative node number,
// from which the tree is walked bit by bit. Returns false when the tree is full.
bool JpegDecodeState::buildHuffmanTable(int32_t slot, JpegHuffmanTable* table) {
  const uint8_t* counts = huffmanCounts[slot];
  const uint8_t* symbols = huffmanSymbols[slot];
  // Zero stands for "no entry" in the lookups and the tree, so a table being refilled must lose
  // its old contents first.
  memset(table, 0, sizeof(*table));
  int32_t nodes = 0;
  // Node -(2j + 1) keeps its branches at tree[2j + 1] (bit 0) and tree[2j] (bit 1).
  auto newNode = [&]() -> int32_t {
    // 512 entries hold 256 nodes of two branches. Real node numbers are negative, which leaves 0
    // free to report a full tree.
    if (2 * nodes + 1 >= 512) return 0;
    return -(2 * nodes++ + 1);
  };
  uint32_t code = 0;
  int32_t k = 0;
  // The shift carries the next free code over to the next length: after the 2-bit codes 00 and 01,
  // code is 2, and the 3-bit codes start at 100.
  for (int32_t length = 1; length <= 16; ++length, code <<= 1) {
    for (int32_t i = 0; i < counts[length]; ++i, ++code) {
      const int32_t s = symbols[k++];
      table->codeLength[s] = uint8_t(length);
      if (length <= 8) {
        const int32_t spread = 8 - length;
        const int32_t extra = s & 15;
        // A short code owns every byte that begins with it: 101 has spread 5 and fills indexes 160
        // to 191.
        for (int32_t j = 0; j < (1 << spread); ++j) {
          const int32_t index = int32_t(code << spread) | j;
          table->lookup[index] = s;
          if (extra == 0 || length + extra > 8) {
            table->fastLookup[index] = s | length << 8;
          } else {
            // Takes the extra bits that follow the code inside the byte. For code 101 with 2 extra
            // bits, index 10111010 shifted right by 3 and masked gives 3, and the entry records 5
            // bits taken.
            const int32_t x = (index >> (spread - extra)) & ((1 << extra) - 1);
            table->fastLookup[index] = s | 0x8000 | (length + extra) << 8 | x << 16;
          }
        }
        continue;
      }
      const int32_t prefix = int32_t(code >> (length - 8));
      int32_t node = table->lookup[prefix];
      // The first long code with this 8-bit prefix creates the root node, and later ones share it.
      // Both lookups must point to it, as decodeSymbol reads one and decodeSymbolWithBits the
      // other.
      if (node == 0) {
        node = newNode();
        if (node == 0) return false;
        table->lookup[prefix] = table->fastLookup[prefix] = node;
      }
      // Follows or creates a node for each bit between the prefix and the last bit. An 11-bit code
      // goes through bits 2 and 1 here, and bit 0 selects the leaf below.
      for (int32_t bit = length - 9; bit > 0; --bit) {
        int32_t& child = table->tree[-node - int32_t((code >> bit) & 1)];
        if (child == 0) {
          child = newNode();
          if (child == 0) return false;
        }
        node = child;
      }
      // A leaf is a symbol and so not negative, which is how decodeSymbol knows where to stop.
      table->tree[-node - int32_t(code & 1)] = s;
    }
  }
  // A second pass over the same codes, now against the wider AC window. It runs for every slot,
  // since a slot does not say whether it serves DC or AC.
  code = 0;
  k = 0;
  for (int32_t length = 1; length <= 16; ++length, code <<= 1) {
    for (int32_t i = 0; i < counts[length]; ++i, ++code) {
      const int32_t rs = symbols[k++], extra = rs & 15;
      // The entry stays 0, which sends the block decoders to the symbol-by-symbol path.
      if (length + extra > kJpegFastAcBits) continue;
      const int32_t spread = kJpegFastAcBits - length;
      for (int32_t j = 0; j < (1 << spread); ++j) {
        const int32_t index = int32_t(code << spread) | j;
        if (extra == 0) {
          // A run of 16 zeros is a zero coefficient after a run of 15; the rest end a block.
          table->fastAc[index] = rs == 0xF0 ? 15 << 8 | length : kJpegFastAcEnd | length;
          continue;
        }
        // A 4-bit code for run 1, size 2, followed by bits 01, extends 1 to -2 and is stored as -2
        // << 16 | 1 << 8 | 6. The bit count is at most 10, so it fits the low four bits and stays
        // clear of kJpegFastAcEnd.
        const int32_t value = extend(uint32_t(index >> (spread - extra)) & ((1u << extra) - 1), extra);
        table->fastAc[index] = int32_t(uint32_t(value) << 16) | (rs >> 4) << 8 | (length + extra);
      }
    }
  }
  return true;
}

// Takes one code from the data and returns its symbol. A byte that begins no code also finds 0 in
// the lookup and comes back as symbol 0.
int32_t JpegDecodeState::decodeSymbol(const JpegHuffmanTable* table) {
  int32_t v = table->lookup[dataWindow() >> 24];
  if (v >= 0) {
    skipDataBits(table->codeLength[v]);
    return v;
  }
  // The first 8 bits are already resolved by the lookup, so the walk starts at the ninth. It works
  // on a copy; the code is consumed in one read afterwards, at most 16 bits, which the buffer
  // always holds.
  uint32_t bits = dataWindow() << 8;
  int32_t steps = 0;
  do {
    v = table->tree[-v - int32_t(bits >> 31)];
    bits <<= 1;
    ++steps;
  } while (v < 0 && steps < 8);
  readDataBits(8 + steps);
  return v < 0 ? 0 : v;
}

// The path for codes longer than 8 bits, which decodeSymbolWithBits takes when its lookup gives a
// node. The low four bits of a symbol are the number of extra bits.
int32_t JpegDecodeState::decodeLongSymbolWithBits(const JpegHuffmanTable* table,
                                                  uint32_t* extraBits) {
  const int32_t s = decodeSymbol(table);
  *extraBits = readDataBits(s & 15);
  return s;
}

// Decodes one row of MCUs, dequantising on the way and storing blocks in natural order for the
// transform. Returns false on corrupt data, a bad restart or an error raised by the reader.
bool JpegDecodeState::decodeSequentialRow() {
  for (int32_t mcu = 0; mcu < mcusAcross; ++mcu) {
    // Tested before an MCU rather than after one, so no marker is demanded after the image's last
    // MCU.
    if (restartInterval != 0 && restartsLeft == 0 && !handleRestart()) return false;
    const int32_t base = mcuBlockBase(mcu);
    for (int32_t b = 0; b < blocksPerMcu; ++b) {
      const int32_t c = mcuBlockComponent[b];
      const uint16_t* q = quantTables[quantSelector[c]];
      const JpegHuffmanTable* dcTable = huffmanTables[dcSlot[c]];
      const JpegHuffmanTable* acTable = huffmanTables[acSlot[c]];
      int16_t* p = mcuCoefficients + 64 * (base + b);
      // Eight plain stores: a 128-byte memset here compiles to a slow-starting string store.
      for (int32_t i = 0; i < 64; i += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_setzero_si128());

      uint32_t x;
      const int32_t size = decodeSymbolWithBits(dcTable, &x);
      if (size > 15) {  // a DC category beyond the 16-entry EXTEND tables
        raiseError(kJpegCorruptData);
        return false;
      }
      // The running sum is kept undequantised per component, and wraps so that corrupt differences
      // cannot overflow a signed value.
      lastDc[c] = vexel::wrappingAdd(lastDc[c], extend(x, size));
      p[0] = wrap16(lastDc[c], q[0]);

      int32_t k = 1;
      while (k < 64) {
        const int32_t fast = acTable->fastAc[dataWindow() >> (32 - kJpegFastAcBits)];
        if (fast != 0) {
          skipDataBits(fast & 15);
          if (fast & kJpegFastAcEnd) break;
          // A run can carry k past the block, so the check must come before k indexes the zig-zag
          // table, which has 64 entries.
          k += (fast >> 8) & 15;
          if (k > 63) {
            raiseError(kJpegCorruptData);
            return false;
          }
          // q is in zig-zag order and p in natural order: from k = 1 a run of 2 leads to k = 3,
          // which uses q[3] and writes p[16].
          p[kJpegZigzag[k]] = wrap16(fast >> 16, q[k]);
          ++k;
          continue;
        }
        const int32_t rs = decodeSymbolWithBits(acTable, &x);
        const int32_t r = rs >> 4, s = rs & 15;
        if (s != 0) {
          if (k + r > 63) {
            raiseError(kJpegCorruptData);
            return false;
          }
          k += r;
          p[kJpegZigzag[k]] = wrap16(extend(x, s), q[k]);
          ++k;
        } else if (r == 15) {
          // From k = 48 sixteen zeros fill the block exactly and the loop ends at 64 without an
          // end-of-block code; from 49 they would overrun it.
          if (k > 48) {
            raiseError(kJpegCorruptData);
            return false;
          }
          k += 16;
        } else {
          break;
        }
      }
      // One past the last zig-zag position reached, from 1 for a DC-only block to 64. The
      // transform receives it as the extent of the non-zero coefficients.
      blockMaxZag[base + b] = k;
    }
    finishMcu(mcu);
    --restartsLeft;
  }
  // Errors raised while refilling bits have no return value of their own and surface here.
  return errorCode == 0;
}

// Skips to the next marker within a limited number of bytes, requires it to be the expected
// restart marker, and puts the decoder back to the state of a scan's start.
bool JpegDecodeState::handleRestart() {
  // The limit on bytes skipped counts from where a 32-bit reader would stand.
  int32_t budget = 1535 - dataBytesAhead();
  uint32_t c;
  while ((c = nextByte()) != 0xFF) {
    if (--budget < 0) break;
  }
  if (budget >= 0) {
    // A marker may be preceded by several FF bytes; the first other byte is its code.
    do {
      c = nextByte();
    } while (c == 0xFF && --budget >= 0);
  }
  // Restart markers cycle through D0 to D7, so a lost or repeated interval shows up as a wrong
  // number.
  if (budget < 0 || c != 0xD0u + uint32_t(nextRestart)) {
    raiseError(kJpegBadRestart);
    return false;
  }
  for (int32_t& dc : lastDc) dc = 0;
  eobRun = 0;
  restartsLeft = restartInterval;
  nextRestart = (nextRestart + 1) & 7;
  primeDataBits();
  return true;
}

// Allocates just the descriptor. The coefficients are a slice of the caller's store, with
// blockBytes 2 for DC and 128 for AC.
JpegCoefficientBuffer* JpegDecodeState::openCoefficientBuffer(int32_t across, int32_t blockBytes,
                                                              int16_t* data) {
  auto* buffer = static_cast<JpegCoefficientBuffer*>(arenaAlloc(sizeof(JpegCoefficientBuffer), false));
  if (!buffer) return nullptr;
  buffer->blocksAcross = across;
  buffer->blockBytes = blockBytes;
  buffer->data = data;
  return buffer;
}

// Collects coefficients over as many scans as the image has, leaving them undequantised, until the
// end-of-image marker.
bool JpegDecodeState::decodeProgressiveScans() {
  if (componentsInFrame == 4) {
    raiseError(kJpegBadComponentCount);
    return false;
  }
  // Every component's DC and AC stores in one zeroed allocation: besides taking one call,
  // a single large block is what the C allocator keeps for the next decode of that size,
  // where separate ones made it hand the pages back and fault them in again.
  uint64_t blocks[4] = {}, total = 0;
  for (int32_t c = 0; c < componentsInFrame; ++c) {
    // Sized by whole MCUs, since interleaved scans also write the padding blocks.
    blocks[c] = uint64_t(hSampling[c] * maxMcusAcross) * uint64_t(vSampling[c] * maxMcusDown);
    // The DC part is rounded up to 16 bytes so that the AC blocks start aligned. Five blocks take
    // 10 bytes, rounded to 16, and the pointer step below matches it with 8 coefficients.
    total += (blocks[c] * 2 + 15) / 16 * 16 + blocks[c] * 128;
  }
  auto* store = static_cast<int16_t*>(arenaAlloc(total, true));
  if (!store) return false;
  for (int32_t c = 0; c < componentsInFrame; ++c) {
    const int32_t across = hSampling[c] * maxMcusAcross;
    dcCoefficients[c] = openCoefficientBuffer(across, 2, store);
    if (!dcCoefficients[c]) return false;
    store += (blocks[c] + 7) / 8 * 8;
    acCoefficients[c] = openCoefficientBuffer(across, 128, store);
    if (!acCoefficients[c]) return false;
    store += blocks[c] * 64;
  }
  for (int32_t scans = 0;; ++scans) {
    const JpegScanStart started = startScan();
    if (started == JpegScanStart::failed) return false;
    if (started == JpegScanStart::endOfImage) {
      // The last scan may have carried one component, so the layout is set back to the whole
      // frame's before rows are assembled.
      componentsInScan = componentsInFrame;
      for (int32_t c = 0; c < componentsInFrame; ++c) scanComponents[c] = c;
      computeMcuLayout();
      // Assembly dequantises every component, also those no scan carried.
      for (int32_t c = 0; c < componentsInFrame; ++c) {
        if (quantSelector[c] > 3 || !quantTables[quantSelector[c]]) {
          raiseError(kJpegMissingQuantTable);
          return false;
        }
      }
      return true;
    }
    // DC and AC never share a progressive scan, and an AC band belongs to a single component. A
    // band of 0 to 5, for example, is refused.
    if (scans >= kJpegMaxProgressiveScans || spectralEnd < spectralStart || spectralEnd > 63 ||
        (spectralStart != 0 && componentsInScan != 1) ||
        (spectralStart == 0 && spectralEnd != 0)) {
      raiseError(kJpegBadProgressiveScan);
      return false;
    }
    // A refinement scan adds exactly one bit: from approxHigh 2 it must go to approxLow 1.
    if (approxHigh != 0 && approxLow != approxHigh - 1) {
      raiseError(kJpegBadRefinement);
      return false;
    }
    bool ok;
    if (spectralStart == 0) {
      ok = approxHigh == 0 ? decodeProgressiveScan<&JpegDecodeState::decodeDcFirst>()
                           : decodeProgressiveScan<&JpegDecodeState::decodeDcRefine>();
    } else {
      ok = approxHigh == 0 ? decodeProgressiveScan<&JpegDecodeState::decodeAcFirst>()
                           : decodeProgressiveScan<&JpegDecodeState::decodeAcRefine>();
    }
    if (!ok) return false;
    // Hands over from the entropy-coded data to the marker reader, with which the next startScan
    // begins.
    primeBits();
  }
}

// Walks the scan's MCUs and gives the block decoder each block's position in its component's
// buffer. Rows and columns are kept per component, as sampling factors make them advance at
// different rates.
template <JpegDecodeState::BlockDecoder decoder>
bool JpegDecodeState::decodeProgressiveScan() {
  int32_t blockRowOf[4] = {};
  for (int32_t my = 0; my < mcusDown; ++my) {
    int32_t blockColOf[4] = {};
    for (int32_t mx = 0; mx < mcusAcross; ++mx) {
      if (restartInterval != 0 && restartsLeft == 0 && !handleRestart()) return false;
      int32_t ox = 0, oy = 0;
      for (int32_t b = 0; b < blocksPerMcu; ++b) {
        const int32_t c = mcuBlockComponent[b];
        if (!(this->*decoder)(c, blockColOf[c] + ox, blockRowOf[c] + oy)) return false;
        stepMcuBlock(c, ox, oy, blockColOf);
      }
      --restartsLeft;
    }
    stepMcuRow(blockRowOf);
    if (errorCode != 0) return false;
  }
  return errorCode == 0;
}

bool JpegDecodeState::decodeDcFirst(int32_t component, int32_t bx, int32_t by) {
  const int32_t size = decodeSymbol(huffmanTables[dcSlot[component]]);
  if (size > 15) {
    raiseError(kJpegCorruptData);
    return false;
  }
  // lastDc holds the unshifted sum; the shift applies to the stored value alone. A last value of 5
  // and a difference of 3 with approxLow 1 store 16.
  const int32_t diff = size == 0 ? 0 : extend(readDataBits(size), size);
  lastDc[component] = vexel::wrappingAdd(lastDc[component], diff);
  *dcCoefficients[component]->block(bx, by) =
      int16_t(uint16_t(uint32_t(lastDc[component]) << approxLow));
  return true;
}

// Setting the bit also suits negative values, because the first scan shifted them in two's
// complement: -3 stored as -6 becomes -5.
bool JpegDecodeState::decodeDcRefine(int32_t component, int32_t bx, int32_t by) {
  if (readDataBits(1)) {
    int16_t* p = dcCoefficients[component]->block(bx, by);
    *p = int16_t(uint16_t(*p) | uint16_t(1u << approxLow));
  }
  return true;
}

bool JpegDecodeState::decodeAcFirst(int32_t component, int32_t bx, int32_t by) {
  // The block lies within an end-of-band run: it has no bits in the data and its coefficients stay
  // as they are.
  if (eobRun > 0) {
    --eobRun;
    return true;
  }
  const JpegHuffmanTable* table = huffmanTables[acSlot[component]];
  int16_t* p = acCoefficients[component]->block(bx, by);
  for (int32_t k = spectralStart; k <= spectralEnd; ++k) {
    // Only coefficients: a zero run and the end-of-band codes mean other things here.
    const int32_t fast = table->fastAc[dataWindow() >> (32 - kJpegFastAcBits)];
    if ((fast >> 16) != 0) {
      skipDataBits(fast & 15);
      // The loop's own increment then steps past the coefficient just stored, so k moves by the
      // run alone here.
      k += (fast >> 8) & 15;
      if (k > 63) {
        raiseError(kJpegCorruptData);
        return false;
      }
      p[k] = int16_t(uint16_t(uint32_t(fast >> 16) << approxLow));
      continue;
    }
    const int32_t rs = decodeSymbol(table);
    const int32_t r = rs >> 4, s = rs & 15;
    if (s != 0) {
      k += r;
      if (k > 63) {
        raiseError(kJpegCorruptData);
        return false;
      }
      p[k] = int16_t(uint16_t(uint32_t(extend(readDataBits(s), s)) << approxLow));
    } else if (r == 15) {
      // Fifteen here and one from the loop's increment make the run of 16 zeros.
      k += 15;
      if (k > 63) {
        raiseError(kJpegCorruptData);
        return false;
      }
    } else {
      // The run includes this block, hence the - 1. With r = 2 and bits 01 it is 4 + 1 - 1 = 4
      // further blocks.
      eobRun = (1 << r) + (r > 0 ? int32_t(readDataBits(r)) : 0) - 1;
      break;
    }
  }
  return true;
}

// Adds one bit of precision to a band. Coefficients already non-zero take a correction bit each,
// and new ones appear as plus or minus 1 << approxLow. The coded walk and the end-of-band tail
// share k, so the tail resumes where the walk stopped.
bool JpegDecodeState::decodeAcRefine(int32_t component, int32_t bx, int32_t by) {
  const int32_t p1 = 1 << approxLow, m1 = -p1;
  int16_t* p = acCoefficients[component]->block(bx, by);
  auto refine = [&](int16_t& coefficient) {
    // The bit must be read first, whatever the coefficient holds, or the reader loses its place.
    // The correction moves away from zero: with p1 = 1, -6 becomes -7.
    if (readDataBits(1) && (coefficient & p1) == 0)
      coefficient = int16_t(uint16_t(coefficient + (coefficient >= 0 ? p1 : m1)));
  };
  // Positions past the band are never visited, so a mask taken now stays true for every
  // position the walk below reaches: a coefficient set on the way lies behind it.
  uint64_t nonzero = jpegNonZeroMask(p);
  int32_t k = spectralStart;
  if (eobRun == 0) {
    const JpegHuffmanTable* table = huffmanTables[acSlot[component]];
    for (; k <= spectralEnd; ++k) {
      // A short code of a coefficient takes its sign bit in the same lookup; the rest,
      // including codes that are not in the table, are read as one symbol at a time.
      const int32_t peek = table->fastLookup[dataWindow() >> 24];
      uint32_t sign = 0;
      int32_t rs;
      if (peek > 0 && (peek & 15) <= 1) {
        rs = decodeSymbolWithBits(table, &sign);
      } else {
        rs = decodeSymbol(table);
        if ((rs & 15) == 1) sign = readDataBits(1);
      }
      int32_t r = rs >> 4;
      const int32_t s = rs & 15;
      int32_t value = 0;
      if (s != 0) {
        // A coefficient that first appears in this scan has a magnitude of one bit, so any other
        // size is corrupt.
        if (s != 1) {
          raiseError(kJpegCorruptData);
          return false;
        }
        // The sign precedes the correction bits of the coefficients skipped below, so it is read
        // now and stored after the walk.
        value = sign ? p1 : m1;
      } else if (r != 15) {
        // No - 1 here, unlike decodeAcFirst: this block still has correction bits to read, and the
        // tail below counts it off.
        eobRun = (1 << r) + (r > 0 ? int32_t(readDataBits(r)) : 0);
        break;
      }
      // The run counts coefficients that are still zero; non-zero ones in between are refined
      // without using it up. For a run of 16, r = 15 passes fifteen zeros, stops at the sixteenth,
      // and the outer loop steps over that one.
      for (; k <= spectralEnd; ++k) {
        if (nonzero >> k & 1) {
          refine(p[k]);
        } else {
          if (r == 0) break;
          --r;
        }
      }
      // The walk can end without finding a free position, and k is then 64 if the band ends at 63.
      if (value != 0 && k <= 63) p[k] = int16_t(value);
    }
  }
  if (eobRun > 0) {
    // Only the non-zero coefficients of the rest of the band take a correction bit each.
    if (k <= spectralEnd) {
      // Keeps positions k to spectralEnd: for k = 5 and an end of 10, bits 5 to 10. The test above
      // keeps k at most 63, as a shift by 64 is undefined.
      nonzero &= (~uint64_t(0) << k) & (~uint64_t(0) >> (63 - spectralEnd));
      // Takes the lowest set bit first and then clears it, so correction bits are read in zig-zag
      // order.
      for (; nonzero != 0; nonzero &= nonzero - 1) refine(p[__builtin_ctzll(nonzero)]);
    }
    --eobRun;
  }
  return true;
}

}  // namespace tinct::codecs
