// JPEG reconstruction: frame geometry, MCU rows to samples, YCbCr to RGBA, one row at a time.
#include <cstring>

#include "tinct/codecs/jpegload_colour_avx2.h"
#include "tinct/codecs/jpegload_simd.h"
#include "tinct/codecs/jpegload_state.h"
#include "vexel/core/cpu.h"

namespace tinct::codecs {

namespace {

// Turns coefficients into samples one MCU row at a time and hands them out as pixel rows, one byte
// per pixel for grey and RGBA for three components. prepareFrame must come after the frame header
// and before the first nextScanline, as it picks the scan type and allocates the shared row,
// coefficient and sample buffers. When mcuLinesLeft is zero, nextScanline has a new MCU row
// decoded or assembled, finishMcu starts the inverse transforms into sampleBuffer, and the convert
// functions then pick lines out of that buffer. The helpers at the top work on eight pixels in
// 16-bit lanes.
inline __m128i load8(const uint8_t* p) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                           _mm_setzero_si128());
}

// Each chroma sample twice: 8 lanes from 4 samples.
inline __m128i load4Doubled(const uint8_t* p) {
  // Reads exactly four bytes at any alignment. Samples 10 20 30 40 become 10 10 20 20 30 30 40 40.
  int32_t four;
  memcpy(&four, p, 4);
  const __m128i c = _mm_cvtsi32_si128(four);
  return _mm_unpacklo_epi8(_mm_unpacklo_epi8(c, c), _mm_setzero_si128());
}

// (pair . constants) >> 16 for 8 lanes of (a, b) pairs, back in 16 bits.
inline __m128i productHigh(__m128i a, __m128i b, __m128i constants) {
  // The arithmetic shift rounds down; callers pass 2 as b and 16384 as its factor, which adds
  // 32768, one half, and so rounds to nearest. 32768 itself would not fit a signed 16-bit factor.
  const __m128i lo = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), constants), 16);
  const __m128i hi = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), constants), 16);
  return _mm_packs_epi32(lo, hi);
}

// Eight RGBA pixels from 16-bit R, G and B lanes, clamped to 0 to 255.
inline void storeRgba8(uint8_t* out, __m128i r, __m128i g, __m128i b) {
  // The pack saturates, so overshoot from the colour conversion ends at 0 or 255 here and the
  // callers need no clamp.
  const __m128i r8 = _mm_packus_epi16(r, r), g8 = _mm_packus_epi16(g, g);
  const __m128i b8 = _mm_packus_epi16(b, b), a8 = _mm_set1_epi8(char(0xFF));
  const __m128i rg = _mm_unpacklo_epi8(r8, g8), ba = _mm_unpacklo_epi8(b8, a8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(rg, ba));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi16(rg, ba));
}

// Eight RGBA pixels from 16-bit samples with the colour tables' fixed point exactly:
// 91881 = 65536 + 26345, 116130 = 131072 - 14942, -46802 = -65536 + 18734, so each
// product splits into a whole multiple of 2^16 and a 16-bit multiply-add.
inline void storeYCbCr8(uint8_t* out, __m128i y, __m128i cb, __m128i cr) {
  const __m128i bias = _mm_set1_epi16(128), two = _mm_set1_epi16(2);
  const __m128i kcb = _mm_sub_epi16(cb, bias), kcr = _mm_sub_epi16(cr, bias);
  // For cr 228, kcr is 100: (26345 * 100 + 32768) >> 16 = 40, plus kcr gives 140 to add to y,
  // close to 1.402 * 100.
  const __m128i r = _mm_add_epi16(
      y, _mm_add_epi16(kcr, productHigh(kcr, two, jpegPairConstant(26345, 16384))));
  const __m128i b = _mm_add_epi16(
      y, _mm_add_epi16(_mm_add_epi16(kcb, kcb), productHigh(kcb, two, jpegPairConstant(-14942, 16384))));
  // Green depends on both chroma values, so both share one multiply-add and are rounded once as a
  // sum. The whole -kcr split off from the red factor is subtracted below.
  const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(kcr, kcb), jpegPairConstant(18734, -22554));
  const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi16(kcr, kcb), jpegPairConstant(18734, -22554));
  const __m128i half = _mm_set1_epi32(32768);
  const __m128i gTerm = _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(lo, half), 16),
                                        _mm_srai_epi32(_mm_add_epi32(hi, half), 16));
  const __m128i g = _mm_add_epi16(y, _mm_sub_epi16(gTerm, kcr));
  storeRgba8(out, r, g, b);
}

}  // namespace

void JpegDecodeState::storeColour(uint8_t* out, __m128i c0, __m128i c1, __m128i c2) const {
  if (rgbCoded) {
    storeRgba8(out, c0, c1, c2);
  } else {
    storeYCbCr8(out, c0, c1, c2);
  }
}

bool JpegDecodeState::prepareFrame() {
  if (componentsInFrame == 1) {
    if (hSampling[0] != 1 || vSampling[0] != 1) {
      raiseError(kJpegBadSampling);
      return false;
    }
    scanType = kScanGrey;
    maxBlocksPerMcu = 1;
    mcuWidth = mcuHeight = 8;
    bytesPerPixel = 1;
  } else if (componentsInFrame == 3) {
    const bool chromaFull =
        hSampling[1] == 1 && vSampling[1] == 1 && hSampling[2] == 1 && vSampling[2] == 1;
    const int32_t h = hSampling[0], v = vSampling[0];
    // Only the first component may have more than one block per MCU, which is what the block
    // offsets in the convert functions assume.
    if (!chromaFull || h < 1 || h > 2 || v < 1 || v > 2) {
      raiseError(kJpegBadSampling);
      return false;
    }
    scanType = h == 1 ? (v == 1 ? kScanH1V1 : kScanH1V2) : (v == 1 ? kScanH2V1 : kScanH2V2);
    // An Adobe segment states the colour transform; without one, components named R, G, B
    // say the samples are not transformed.
    rgbCoded = adobeTransform >= 0 ? adobeTransform == 0
                                   : componentId[0] == 'R' && componentId[1] == 'G' && componentId[2] == 'B';
    maxBlocksPerMcu = h * v + 2;
    mcuWidth = 8 * h;
    mcuHeight = 8 * v;
    bytesPerPixel = 4;
  } else {
    raiseError(kJpegBadComponentCount);
    return false;
  }
  // Rounds up so that a partial MCU at the right edge is decoded too: width 100 with 16-pixel MCUs
  // gives 7.
  maxMcusAcross = (width + mcuWidth - 1) / mcuWidth;
  maxMcusDown = (height + mcuHeight - 1) / mcuHeight;
  // Conversion writes whole MCUs, at most 16 pixels wide, so the row is rounded up to 16: width
  // 100 in RGBA takes 112 * 4 = 448 bytes.
  rowBufferBytes = ((width + 15) & ~15) * bytesPerPixel;
  blocksPerRow = maxBlocksPerMcu * maxMcusAcross;
  if (blocksPerRow > kJpegMaxBlocksPerRow) {
    raiseError(kJpegRowTooWide);
    return false;
  }
  rowBuffer0 = static_cast<uint8_t*>(arenaAlloc(uint64_t(rowBufferBytes), true));
  if (!rowBuffer0) return false;
  if (scanType == kScanH1V2 || scanType == kScanH2V2) {
    rowBuffer1 = static_cast<uint8_t*>(arenaAlloc(uint64_t(rowBufferBytes), true));
    if (!rowBuffer1) return false;
  }
  // Room for two MCUs of 64 coefficients of two bytes per block, because finishMcu transforms MCUs
  // in pairs.
  mcuCoefficients = static_cast<int16_t*>(arenaAlloc(uint64_t(maxBlocksPerMcu) * 2 * 64 * 2, false));
  if (!mcuCoefficients) return false;
  for (int32_t& z : blockMaxZag) z = 64;
  expandedBlocksPerComponent = hSampling[0] * vSampling[0];
  expandedBlocksPerMcu = expandedBlocksPerComponent * componentsInFrame;
  expandedBlocksPerRow = expandedBlocksPerMcu * maxMcusAcross;
  // Only 2 x 2 luma sampling gives 4 * 3 = 12. Its chroma is then stored at full size, so the
  // sample buffer needs 12 blocks per MCU instead of 6.
  frequencyUpsampling = expandedBlocksPerMcu == 12;
  sampleBuffer = static_cast<uint8_t*>(arenaAlloc(
      uint64_t(frequencyUpsampling ? expandedBlocksPerRow : blocksPerRow) * 64, false));
  if (!sampleBuffer) return false;
  linesLeft = height;
  mcuLinesLeft = 0;
  avx2 = vexel::cpu::simdLevel() == vexel::cpu::SimdLevel::Avx2;
  return true;
}

// Returns 0 with a row, 1 when no lines are left and -1 on error. The pixels are at *row, which
// need not be destination: the H1V2 path leaves destination unused.
int32_t JpegDecodeState::nextScanline(const uint8_t** row, uint8_t* destination) {
  if (errorCode != 0) return -1;
  if (linesLeft == 0) return 1;
  if (mcuLinesLeft == 0) {
    if (progressive) {
      assembleProgressiveRow();
    } else if (!decodeSequentialRow()) {
      return -1;
    }
    // True for the last MCU row: height 20 with 16-line MCUs gets here with 4 lines left. Its end
    // is checked before any of its lines is handed out.
    if (linesLeft <= mcuHeight && !seekEndOfImage()) return -1;
    // assembleProgressiveRow returns no status, so its errors are picked up here.
    if (errorCode != 0) return -1;
    mcuLinesLeft = mcuHeight;
  }
  const int32_t r = mcuHeight - mcuLinesLeft;
  uint8_t* out = rowBuffer0;
  if (scanType == kScanH1V2) {
    // Two rows per conversion, sharing their chroma row.
    if (mcuLinesLeft & 1) {
      // The even call before this one converted both rows, so the odd one only hands out the
      // second.
      out = rowBuffer1;
    } else {
      convertH1V2(rowBuffer0, rowBuffer1, r);
    }
  } else if (destination) {
    // Whole MCUs straight into the destination; a last part-MCU through the row buffer.
    const int32_t whole = width / mcuWidth;
    convertRow(destination, r, 0, whole);
    // Width 100 has 6 whole MCUs of 16 pixels. The seventh goes through the row buffer and only
    // its first 4 pixels, 16 bytes, are copied; written directly it would run 48 bytes past the
    // row.
    if (whole < maxMcusAcross) {
      convertRow(rowBuffer0, r, whole, 1);
      memcpy(destination + size_t(whole) * size_t(mcuWidth * bytesPerPixel), rowBuffer0,
             size_t(width - whole * mcuWidth) * size_t(bytesPerPixel));
    }
    out = destination;
  } else {
    convertRow(rowBuffer0, r, 0, maxMcusAcross);
  }
  *row = out;
  --linesLeft;
  --mcuLinesLeft;
  return 0;
}

void JpegDecodeState::convertRow(uint8_t* out, int32_t r, int32_t first, int32_t count) const {
  // Tested first because the expanded layout has 12 blocks per MCU, and the switch below would
  // read it as H2V1.
  if (frequencyUpsampling) {
    convertExpanded(out, r, first, count);
    return;
  }
  switch (scanType) {
    case kScanGrey: convertGrey(out, r, first, count); break;
    case kScanH1V1: convertH1V1(out, r, first, count); break;
    default: convertH2V1(out, r, first, count); break;
  }
}

void JpegDecodeState::finishMcu(int32_t mcu) {
  if (frequencyUpsampling) {
    idctExpandedMcu(mcu);
    return;
  }
  const int32_t second = mcu & 1;
  // An even MCU waits for its partner unless it is the last. With 5 across, MCU 3 completes the
  // pair 2 and 3, and MCU 4 is transformed alone.
  if (!second && mcu + 1 < mcusAcross) return;
  const int32_t first = mcu - second;
  jpegIdctBlocks(mcuCoefficients, sampleBuffer + size_t(first) * size_t(blocksPerMcu) * 64, blockMaxZag,
                 (1 + second) * blocksPerMcu, avx2);
}

void JpegDecodeState::assembleProgressiveRow() {
  // Zig-zag positions of the top-left 4 x 4: a block with nothing else takes the 4 x 4
  // transform.
  constexpr uint64_t kQuarter = [] {
    uint64_t mask = 0;
    for (int32_t k = 0; k < 64; ++k)
      if (kJpegZigzag[k] % 8 < 4 && kJpegZigzag[k] / 8 < 4) mask |= uint64_t(1) << k;
    return mask;
  }();
  int32_t colOf[4] = {};
  for (int32_t mcu = 0; mcu < mcusAcross; ++mcu) {
    int32_t ox = 0, oy = 0;
    const int32_t base = mcuBlockBase(mcu);
    for (int32_t b = 0; b < blocksPerMcu; ++b) {
      const int32_t c = mcuBlockComponent[b];
      const int32_t bx = colOf[c] + ox, by = blockRow[c] + oy;
      const int16_t* ac = acCoefficients[c]->block(bx, by);
      const uint16_t* q = quantTables[quantSelector[c]];
      int16_t* p = mcuCoefficients + 64 * (base + b);
      // Only non-zero coefficients are written below, so whatever an earlier MCU left must be
      // cleared first.
      for (int32_t i = 0; i < 64; i += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_setzero_si128());
      // The AC store keeps zig-zag order and leaves its position 0 zero; the DC comes from
      // its own store. Only the non-zero coefficients are dequantised into natural order.
      const uint64_t nonzero = jpegNonZeroMask(ac);
      // Each round takes the lowest set bit as the zig-zag position and then clears it, so the
      // cost follows the number of non-zero coefficients.
      for (uint64_t rest = nonzero; rest != 0; rest &= rest - 1) {
        const int32_t k = __builtin_ctzll(rest);
        // The multiplication is unsigned so that a large product wraps instead of overflowing a
        // signed type; the low 16 bits are the same: -3 times 16 still gives -48.
        p[kJpegZigzag[k]] = int16_t(uint16_t(uint32_t(ac[k]) * q[k]));
      }
      const int16_t dc = *dcCoefficients[c]->block(bx, by);
      p[0] = int16_t(uint16_t(uint32_t(dc) * q[0]));
      // The transforms that follow tell blocks apart by zig-zag extent: 1 for the DC alone,
      // 10 for coefficients within the top-left 4 x 4, 64 otherwise.
      blockMaxZag[base + b] = nonzero == 0 ? 1 : (nonzero & ~kQuarter) == 0 ? 10 : 64;
      stepMcuBlock(c, ox, oy, colOf);
    }
    finishMcu(mcu);
  }
  // blockRow serves every MCU of this row, so it moves on only after the loop.
  stepMcuRow(blockRow);
}

void JpegDecodeState::convertGrey(uint8_t* out, int32_t r, int32_t first, int32_t count) const {
  // first selects where samples are read, not where pixels go: out is written from its start.
  // nextScanline relies on this to put the last MCU at the front of the row buffer.
  const uint8_t* src = sampleBuffer + 64 * first + 8 * r;
  for (int32_t m = 0; m < count; ++m) memcpy(out + 8 * m, src + 64 * m, 8);
}

void JpegDecodeState::convertH1V1(uint8_t* out, int32_t r, int32_t first, int32_t count) const {
  const uint8_t* samples = sampleBuffer + 64 * 3 * first + 8 * r;
  // Returns how many MCUs it converted; the loop below does the remaining ones.
  const int32_t done = avx2 ? jpegConvertH1V1Avx2(samples, out, count, rgbCoded) : 0;
  out += 32 * done;
  for (int32_t m = done; m < count; ++m, out += 32) {
    const uint8_t* y = samples + 64 * 3 * m;
    storeColour(out, load8(y), load8(y + 64), load8(y + 128));
  }
}

void JpegDecodeState::convertH2V1(uint8_t* out, int32_t r, int32_t first, int32_t count) const {
  const uint8_t* samples = sampleBuffer + 64 * 4 * first + 8 * r;
  for (int32_t m = 0; m < count; ++m, out += 64) {
    const uint8_t* y = samples + 64 * 4 * m;
    // The blocks lie as two Y, Cb, Cr. The left eight pixels use chroma samples 0 to 3 and the
    // right eight 4 to 7, hence the offsets 132 and 196.
    storeColour(out, load8(y), load4Doubled(y + 128), load4Doubled(y + 192));
    storeColour(out + 32, load8(y + 64), load4Doubled(y + 132), load4Doubled(y + 196));
  }
}

void JpegDecodeState::convertH1V2(uint8_t* out0, uint8_t* out1, int32_t r) const {
  for (int32_t m = 0; m < maxMcusAcross; ++m, out0 += 32, out1 += 32) {
    const uint8_t* block = sampleBuffer + 64 * (4 * m);
    // r is even here. For r = 10 this is row 2 of the second Y block, byte 64 + 16 = 80, and the
    // chroma row is 5. The next luma row at y0 + 8 is therefore in the same block.
    const uint8_t* y0 = block + (r >> 3) * 64 + 8 * (r & 7);
    const __m128i cb = load8(block + 128 + 8 * (r >> 1));
    const __m128i cr = load8(block + 192 + 8 * (r >> 1));
    storeColour(out0, load8(y0), cb, cr);
    storeColour(out1, load8(y0 + 8), cb, cr);
  }
}

void JpegDecodeState::convertExpanded(uint8_t* out, int32_t r, int32_t first, int32_t count) const {
  const uint8_t* samples = sampleBuffer + 64 * (12 * first + 2 * (r >> 3)) + 8 * (r & 7);
  if (avx2) {
    jpegConvertExpandedAvx2(samples, out, count, rgbCoded);
    return;
  }
  for (int32_t m = 0; m < count; ++m, out += 64) {
    const uint8_t* y = samples + 64 * 12 * m;
    storeColour(out, load8(y), load8(y + 64 * 4), load8(y + 64 * 8));
    storeColour(out + 32, load8(y + 64), load8(y + 64 * 5), load8(y + 64 * 9));
  }
}

}  // namespace tinct::codecs
