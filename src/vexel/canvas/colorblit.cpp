/*
 * Blends one solid colour into a row of pixels by the row's coverage. The two entry points differ
 * just in the fill rule's coverage type; both hand a painter to walkRow, which passes it groups of
 * changing coverage and runs of constant coverage. The painter keeps no position between calls,
 * and the row number is ignored because the colour is the same everywhere.
 */
#include "vexel/canvas/colorblit.h"

#include <algorithm>
#include <cstring>

#include "vexel/canvas/blitrow.h"

namespace vexel::canvas {

void ColorPaint::set(uint32_t packedRGBA8) {
  color = packedRGBA8;
  for (int i = 0; i < 8; ++i) {
    channelLanes[i] = uint16_t((packedRGBA8 >> (8 * (i & 3))) & 255);
    // Scaling by 256 still fits 16 bits: alpha 255 becomes 65280, alpha 128 becomes 32768.
    alphaLanes[i] = uint16_t((packedRGBA8 >> 24) * 256);
  }
}

namespace {

template <typename Coverage>
struct SolidPainter {
  const ColorPaint& paint;
  uint8_t* row;
  int32_t clip0, clip1;

  void changedGroup(int32_t x, const int32_t k[4]) {
    for (int i = 0; i < 4; ++i) {
      int32_t px = x + i;
      // Groups are whole blocks of four columns, so the first and last can overhang the clip.
      if (px < clip0 || px >= clip1) continue;
      // For k = 16384 (half a pixel) and alpha 255, eA is 32640; a channel of 200 over 100 then
      // gives 100 + 99 - 49 = 150.
      uint32_t eA = (uint32_t(2 * k[i]) * paint.alphaLanes[3]) >> 16;
      uint8_t* d = row + size_t(px) * 4;
      for (int c = 0; c < 4; ++c) {
        int32_t out = int32_t(d[c]) + int32_t((paint.channelLanes[c] * eA) >> 16) - int32_t((d[c] * eA) >> 16);
        d[c] = uint8_t(std::clamp(out, 0, 255));
      }
    }
  }

  void constantRun(int32_t x, int32_t groups, int32_t accumulated) {
    int32_t k = Coverage::run(accumulated);
    if (k < 128) return;  // below 1/256 of a pixel
    ClipSpan span(x, 4 * groups, clip0, clip1);
    // An opaque colour less than 128 units short of the full 32768 is copied outright, without
    // blending.
    if (paint.alphaLanes[3] == 255 * 256 && k >= 32641) {
      for (int32_t px = span.from; px < span.to; ++px) std::memcpy(row + size_t(px) * 4, &paint.color, 4);
      return;
    }
    uint32_t eA = (Coverage::run16(accumulated) * paint.alphaLanes[3]) >> 16;
    uint32_t inv = 65535 - eA;
    for (int32_t px = span.from; px < span.to; ++px) {
      uint8_t* d = row + size_t(px) * 4;
      for (int c = 0; c < 4; ++c) {
        uint32_t src = (paint.channelLanes[c] * eA) >> 16;
        d[c] = uint8_t(std::min<uint32_t>(255, ((d[c] * inv) >> 16) + src));
      }
    }
  }
};

template <typename Coverage>
void blitColor(void* paint, uint8_t* row, int32_t* cells, const uint64_t* mask, int32_t xClip0, int32_t xClip1) {
  SolidPainter<Coverage> painter{*static_cast<const ColorPaint*>(paint), row, xClip0, xClip1};
  walkRow<Coverage>(painter, cells, mask, xClip0, xClip1);
}

}  // namespace

void blitColorNonZero(void* paint, uint8_t* row, int32_t* cells, const uint64_t* mask, int32_t xClip0,
                      int32_t xClip1, int32_t) {
  blitColor<NonZeroCoverage>(paint, row, cells, mask, xClip0, xClip1);
}

void blitColorEvenOdd(void* paint, uint8_t* row, int32_t* cells, const uint64_t* mask, int32_t xClip0,
                      int32_t xClip1, int32_t) {
  blitColor<EvenOddCoverage>(paint, row, cells, mask, xClip0, xClip1);
}

}  // namespace vexel::canvas
