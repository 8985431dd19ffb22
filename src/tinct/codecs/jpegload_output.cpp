// JPEG reconstruction: frame geometry, MCU rows to samples, YCbCr to RGBA, one row at a time.
#include <cstring>

#include "tinct/codecs/jpegload_state.h"

namespace tinct::codecs {

namespace {

inline uint8_t clamp255(int32_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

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
    if (!chromaFull || h < 1 || h > 2 || v < 1 || v > 2) {
      raiseError(kJpegBadSampling);
      return false;
    }
    scanType = h == 1 ? (v == 1 ? kScanH1V1 : kScanH1V2) : (v == 1 ? kScanH2V1 : kScanH2V2);
    maxBlocksPerMcu = h * v + 2;
    mcuWidth = 8 * h;
    mcuHeight = 8 * v;
    bytesPerPixel = 4;
  } else {
    raiseError(kJpegBadComponentCount);
    return false;
  }
  maxMcusAcross = (width + mcuWidth - 1) / mcuWidth;
  maxMcusDown = (height + mcuHeight - 1) / mcuHeight;
  rowBytes = width * bytesPerPixel;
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
  mcuCoefficients = static_cast<int16_t*>(arenaAlloc(uint64_t(maxBlocksPerMcu) * 64 * 2, false));
  if (!mcuCoefficients) return false;
  for (int32_t& z : blockMaxZag) z = 64;
  expandedBlocksPerComponent = hSampling[0] * vSampling[0];
  expandedBlocksPerMcu = expandedBlocksPerComponent * componentsInFrame;
  expandedBlocksPerRow = expandedBlocksPerMcu * maxMcusAcross;
  frequencyUpsampling = expandedBlocksPerMcu == 12;
  sampleBuffer = static_cast<uint8_t*>(arenaAlloc(
      uint64_t(frequencyUpsampling ? expandedBlocksPerRow : blocksPerRow) * 64, false));
  if (!sampleBuffer) return false;
  linesLeft = height;
  mcuLinesLeft = 0;
  buildColourTables();
  return true;
}

void JpegDecodeState::buildColourTables() {
  for (int32_t i = 0; i < 256; ++i) {
    const int32_t k = i - 128;
    crToR[i] = (91881 * k + 32768) >> 16;
    cbToB[i] = (116130 * k + 32768) >> 16;
    crToG[i] = -46802 * k;
    cbToG[i] = -22554 * k + 32768;
  }
}

int32_t JpegDecodeState::nextScanline(const uint8_t** row, int32_t* rowLength) {
  if (errorCode != 0 || !ready) return -1;
  if (linesLeft == 0) return 1;
  if (mcuLinesLeft == 0) {
    if (progressive) {
      assembleProgressiveRow();
    } else if (!decodeSequentialRow()) {
      return -1;
    }
    if (linesLeft <= mcuHeight && !seekEndOfImage()) return -1;
    if (errorCode != 0) return -1;
    mcuLinesLeft = mcuHeight;
  }
  const int32_t r = mcuHeight - mcuLinesLeft;
  uint8_t* out = rowBuffer0;
  if (frequencyUpsampling) {
    convertExpanded(rowBuffer0, r);
  } else {
    switch (scanType) {
      case kScanGrey: convertGrey(rowBuffer0, r); break;
      case kScanH1V1: convertH1V1(rowBuffer0, r); break;
      case kScanH2V1: convertH2V1(rowBuffer0, r); break;
      default:  // H1V2: two rows per conversion, sharing their chroma row
        if (mcuLinesLeft & 1) {
          out = rowBuffer1;
        } else {
          convertH1V2(rowBuffer0, rowBuffer1, r);
        }
        break;
    }
  }
  *row = out;
  *rowLength = rowBytes;
  --linesLeft;
  --mcuLinesLeft;
  return 0;
}

void JpegDecodeState::transformMcu(int32_t mcu) {
  if (frequencyUpsampling) {
    idctExpandedMcu(mcu);
    return;
  }
  uint8_t* out = sampleBuffer + size_t(mcu) * size_t(blocksPerMcu) * 64;
  for (int32_t b = 0; b < blocksPerMcu; ++b)
    jpegIdct(mcuCoefficients + 64 * b, out + 64 * b, blockMaxZag[b]);
}

void JpegDecodeState::assembleProgressiveRow() {
  int32_t colOf[4] = {};
  for (int32_t mcu = 0; mcu < mcusAcross; ++mcu) {
    int32_t ox = 0, oy = 0;
    for (int32_t b = 0; b < blocksPerMcu; ++b) {
      const int32_t c = mcuBlockComponent[b];
      const int32_t bx = colOf[c] + ox, by = blockRow[c] + oy;
      int16_t* p = mcuCoefficients + 64 * b;
      memcpy(p, acCoefficients[c]->block(bx, by), 64 * sizeof(int16_t));
      p[0] = *dcCoefficients[c]->block(bx, by);
      int32_t last = 63;
      while (last > 0 && p[kJpegZigzag[last]] == 0) --last;
      blockMaxZag[b] = last + 1;
      const uint16_t* q = quantTables[quantSelector[c]];
      for (int32_t i = last; i >= 0; --i) {
        int16_t& coefficient = p[kJpegZigzag[i]];
        if (coefficient != 0) coefficient = int16_t(uint16_t(uint32_t(coefficient) * q[i]));
      }
      if (componentsInScan == 1) {
        colOf[c] += 1;
      } else if (++ox == hSampling[c]) {
        ox = 0;
        if (++oy == vSampling[c]) {
          oy = 0;
          colOf[c] += hSampling[c];
        }
      }
    }
    transformMcu(mcu);
  }
  if (componentsInScan == 1) {
    blockRow[scanComponents[0]] += 1;
  } else {
    for (int32_t c = 0; c < componentsInFrame; ++c) blockRow[c] += vSampling[c];
  }
}

void JpegDecodeState::putPixel(uint8_t* out, int32_t y, int32_t cb, int32_t cr) const {
  out[0] = clamp255(y + crToR[cr]);
  out[1] = clamp255(y + ((crToG[cr] + cbToG[cb]) >> 16));
  out[2] = clamp255(y + cbToB[cb]);
  out[3] = 255;
}

void JpegDecodeState::convertGrey(uint8_t* out, int32_t r) const {
  const uint8_t* src = sampleBuffer + 8 * r;
  for (int32_t m = 0; m < maxMcusAcross; ++m) memcpy(out + 8 * m, src + 64 * m, 8);
}

void JpegDecodeState::convertH1V1(uint8_t* out, int32_t r) const {
  for (int32_t m = 0; m < maxMcusAcross; ++m) {
    const uint8_t* y = sampleBuffer + 64 * (3 * m) + 8 * r;
    const uint8_t* cb = y + 64;
    const uint8_t* cr = y + 128;
    for (int32_t x = 0; x < 8; ++x, out += 4) putPixel(out, y[x], cb[x], cr[x]);
  }
}

void JpegDecodeState::convertH2V1(uint8_t* out, int32_t r) const {
  for (int32_t m = 0; m < maxMcusAcross; ++m) {
    const uint8_t* y = sampleBuffer + 64 * (4 * m) + 8 * r;
    const uint8_t* cb = y + 128;
    const uint8_t* cr = y + 192;
    for (int32_t x = 0; x < 16; ++x, out += 4)
      putPixel(out, y[(x >> 3) * 64 + (x & 7)], cb[x >> 1], cr[x >> 1]);
  }
}

void JpegDecodeState::convertH1V2(uint8_t* out0, uint8_t* out1, int32_t r) const {
  for (int32_t m = 0; m < maxMcusAcross; ++m) {
    const uint8_t* block = sampleBuffer + 64 * (4 * m);
    const uint8_t* y0 = block + (r >> 3) * 64 + 8 * (r & 7);
    const uint8_t* y1 = y0 + 8;
    const uint8_t* cb = block + 128 + 8 * (r >> 1);
    const uint8_t* cr = block + 192 + 8 * (r >> 1);
    for (int32_t x = 0; x < 8; ++x, out0 += 4, out1 += 4) {
      putPixel(out0, y0[x], cb[x], cr[x]);
      putPixel(out1, y1[x], cb[x], cr[x]);
    }
  }
}

void JpegDecodeState::convertExpanded(uint8_t* out, int32_t r) const {
  const int32_t pair = 2 * (r >> 3), line = 8 * (r & 7);
  for (int32_t m = 0; m < maxMcusAcross; ++m) {
    const uint8_t* y = sampleBuffer + 64 * (12 * m + pair) + line;
    const uint8_t* cb = y + 64 * 4;
    const uint8_t* cr = y + 64 * 8;
    for (int32_t x = 0; x < 16; ++x, out += 4) {
      const int32_t at = (x >> 3) * 64 + (x & 7);
      putPixel(out, y[at], cb[at], cr[at]);
    }
  }
}

}  // namespace tinct::codecs
