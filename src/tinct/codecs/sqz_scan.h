#pragma once
// Scan orders of SQZ subbands: the order decides which coefficients a run code passes
// over, so every traversal here is part of the format.
#include <cstdint>

namespace tinct::codecs {

enum SqzScanOrder : uint32_t {
  kSqzScanRaster = 0,
  kSqzScanSerpentineTiles = 1,
  kSqzScanMorton = 2,
  kSqzScanCurve = 3,
};

// Largest subband side the format can produce (ceil(65535 / 2)); the curve's stack is
// sized for it.
inline constexpr uint64_t kSqzMaxScanSide = 32768;

struct SqzTileState {
  uint64_t u, v, tw, th, lastW;
  int32_t dirX;
  uint64_t lastH, TW, TH, col, row, ncols, nrows, k;
  int32_t colRev, rowRev;
  uint64_t x0, y0;
};

struct SqzMortonState {
  uint64_t c, mask, t, limit;
};

struct SqzCurveEntry {
  int32_t x, y, ax, ay, bx, by;
};

struct SqzCurveState {
  static constexpr int kStackSize = 32;
  SqzCurveEntry stack[kStackSize];
  int32_t count;
  int32_t w, h, dax, day, dbx, dby;
  int32_t counter;  // steps taken in the top entry, -1 before it starts
};

// The traversal states are small, so they live in the iterator instead of a heap buffer.
struct SqzScan {
  uint32_t kind;
  uint64_t x, y;
  uint64_t width, height;
  union {
    SqzTileState tile;
    SqzMortonState morton;
    SqzCurveState curve;
  };
};

// Prepares the traversal named by scan.kind for a width x height subband and sets (x, y)
// to the first position. 0, or -2 for a kind above 3 or a side outside [1, 32768].
int startScan(SqzScan& scan, uint64_t width, uint64_t height);

// Moves (x, y) to the next position and returns true; false once every position was visited.
bool nextScanPosition(SqzScan& scan);

// Stores the values, one per position from (x, y) to the end of the scan, at
// origin[y * stride + x] as 16-bit integers (the bits unchanged).
void storeInScanOrder(SqzScan& scan, const uint16_t* values, int16_t* origin, uint64_t stride);

}  // namespace tinct::codecs
