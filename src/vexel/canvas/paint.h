#pragma once
// What a fill paints with, and the contract between the rasterizer and the blitters that
// turn one row of coverage cells into pixels.
#include <cstdint>

namespace vexel::canvas {

class Gradient;

enum class PaintKind : int32_t { solid = 0, linear = 1, elliptical = 2, angular = 3 };
enum class FillRule : int32_t { nonZero = 0, evenOdd = 1 };
enum class CompositeOp : int32_t { sourceOver = 0, add = 1, subtract = 2, lighten = 3, darken = 4 };

// The solid paint with its colour expanded into 16-bit lanes (R, G, B, A twice).
struct ColorPaint {
  uint32_t color = 0;           // packed RGBA8, R in the low byte
  uint16_t channelLanes[8] = {};  // each channel, 0..255
  uint16_t alphaLanes[8] = {};    // alpha * 256

  void set(uint32_t packedRGBA8);
};

// A gradient placed in target pixels: for pixel (x, y), u = A(x - x0) + B(y - y0) and
// v = C(x - x0) + D(y - y0), both in lookup-table entries.
struct GradientPaint {
  Gradient* gradient = nullptr;
  float x0 = 0, y0 = 0;
  float A = 0, B = 0, C = 0, D = 0;
};

// Draws one row. cells holds per-column coverage deltas in 1/32768 pixel (downward edges
// positive); bit (g & 63) of mask word g >> 6 marks group g of four columns whose cells
// may be non-zero. The row's pixels are written only in [xClip0, xClip1); cells are read
// in groups of four from xClip0 rounded down to a multiple of 4 up to xClip1 rounded up,
// and every one of them is zero on return. row addresses column 0.
using BlitFunction = void (*)(void* paintData, uint8_t* row, int32_t* cells, const uint64_t* mask,
                              int32_t xClip0, int32_t xClip1, int32_t y);

struct Blitter {
  void* paintData = nullptr;
  BlitFunction blit = nullptr;
};

}  // namespace vexel::canvas
