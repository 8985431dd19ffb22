/*
 * Walks the positions of a subband in one of four orders, one step per call, with the state held
 * in the SqzScan itself. The caller sets the kind, startScan puts (x, y) on the first position,
 * and nextScanPosition advances until it returns false. The per-order states share a union, so the
 * kind must not change during a walk. storeInScanOrder consumes the rest of a walk, taking whole
 * rows or tiles where the order permits and matching what single steps would produce.
 */
#include "tinct/codecs/sqz_scan.h"

#include <cstring>

#include "vexel/core/alloc.h"

namespace tinct::codecs {
namespace {

uint64_t ceilLog2(uint64_t v) {
  uint64_t bits = 0;
  while ((uint64_t(1) << bits) < v) ++bits;
  return bits;
}

// Tile sizes are nudged with a growing alternating step, clamped to [1, side].
uint64_t clampTileSide(int64_t s, uint64_t side) {
  // Both a negative size and one beyond the side become the full side, which leaves a single tile
  // across and so ends the nudging loops.
  if (s < 0 || s > int64_t(side)) return side;
  if (s == 0) return 1;
  return uint64_t(s);
}

// ---- serpentine tiles ----

void startTileScan(SqzScan& scan) {
  SqzTileState& t = scan.tile;
  const uint64_t W = scan.width, H = scan.height;
  t = SqzTileState{};
  t.TW = W < 4 ? W : 4;
  t.TH = H < 15 ? H : 15;
  // An odd number of tile columns lets the path end where the next tile row begins.
  t.ncols = (W + t.TW - 1) / t.TW;
  // Width 16 starts at tile width 4 with 4 columns, then tries 5 (4 columns), 3 (6 columns) and 6,
  // which gives 3 columns and a last one 4 wide.
  for (int64_t step = 1; t.ncols % 2 == 0; ++step) {
    int64_t delta = (step & 1) ? step : -step;
    t.TW = clampTileSide(int64_t(t.TW) + delta, W);
    t.ncols = (W + t.TW - 1) / t.TW;
  }
  t.lastW = W % t.TW ? W % t.TW : t.TW;
  // A remainder tile row of even height would break the path's continuity.
  uint64_t r = H % t.TH;
  // The steps are even, so an odd tile height stays odd unless clamped to H. Height 32 leaves a
  // remainder of 2 with 15, then 15 with 17, which is accepted.
  for (int64_t step = 1; r != 0 && r % 2 == 0; ++step) {
    int64_t delta = (step & 1) ? 2 * step : -2 * step;
    t.TH = clampTileSide(int64_t(t.TH) + delta, H);
    r = H % t.TH;
  }
  t.lastH = H % t.TH ? H % t.TH : t.TH;
  t.nrows = (H + t.TH - 1) / t.TH;
  // The first tile has the full size even when it is the only one: a single column or row means
  // that TW or TH equals the subband's side.
  t.tw = t.TW;
  t.th = t.TH;
  scan.x = 0;
  scan.y = 0;
}

// Moves to the first position of the next tile; false after the last one.
inline bool nextTileStart(SqzScan& scan) {
  SqzTileState& t = scan.tile;
  t.u = 0;
  t.v = 0;
  if (++t.k >= t.ncols) {
    t.k = 0;
    if (++t.row >= t.nrows) return false;
    // Odd tile rows run right to left. The column count is odd, so each tile row starts in the
    // column where the one before it ended.
    t.rowRev = int32_t(t.row & 1);
    t.th = t.row < t.nrows - 1 ? t.TH : t.lastH;
    t.y0 = t.row * t.TH;
  }
  const uint64_t col = t.rowRev ? t.ncols - 1 - t.k : t.k;
  t.col = col;
  // Odd columns are walked bottom to top, so that a tile begins beside the row on which its
  // neighbour finished.
  t.colRev = int32_t(col & 1);
  t.tw = col < t.ncols - 1 ? t.TW : t.lastW;
  t.x0 = col * t.TW;
  // The direction depends on the parity of the row inside the tile and of the tile row, not on v.
  // A 15-row tile thus ends on row 14 going right, and the next column starts on row 14 going
  // right too.
  t.dirX = int32_t(((t.colRev ? t.th - 1 : 0) ^ t.row) & 1);
  scan.x = t.x0 + (t.dirX ? t.tw - 1 : 0);
  scan.y = t.y0 + (t.colRev ? t.th - 1 : 0);
  return true;
}

inline bool nextTile(SqzScan& scan) {
  SqzTileState& t = scan.tile;
  if (++t.u >= t.tw) {
    t.u = 0;
    if (++t.v >= t.th) return nextTileStart(scan);
    t.dirX = int32_t(((t.colRev ? t.th - 1 - t.v : t.v) ^ t.row) & 1);
  }
  scan.x = t.x0 + (t.dirX ? t.tw - 1 - t.u : t.u);
  scan.y = t.y0 + (t.colRev ? t.th - 1 - t.v : t.v);
  return true;
}

// A whole tile from its first position: its rows of w values in scan order, each stored
// backwards where the parity of its plane row and of the tile row differ. W is w when
// known at compile time (the usual narrow tiles, whose rows then need no loop), else 0.
template <uint64_t W>
void storeTileOf(const SqzTileState& t, uint64_t w, const uint16_t* values, int16_t* origin, uint64_t stride) {
  if constexpr (W != 0) w = W;
  for (uint64_t v = 0; v < t.th; ++v, values += w) {
    const uint64_t y = t.colRev ? t.th - 1 - v : v;
    int16_t* out = origin + (t.y0 + y) * stride + t.x0;
    // The same parity rule as dirX in nextTile; the two must agree, or bulk storing and single
    // steps would place values differently.
    if ((y ^ t.row) & 1) {
      for (uint64_t u = 0; u < w; ++u) out[w - 1 - u] = int16_t(values[u]);
    } else {
      for (uint64_t u = 0; u < w; ++u) out[u] = int16_t(values[u]);
    }
  }
}

inline void storeTile(const SqzTileState& t, const uint16_t* values, int16_t* origin, uint64_t stride) {
  switch (t.tw) {
    case 1: storeTileOf<1>(t, 1, values, origin, stride); break;
    case 2: storeTileOf<2>(t, 2, values, origin, stride); break;
    case 3: storeTileOf<3>(t, 3, values, origin, stride); break;
    case 4: storeTileOf<4>(t, 4, values, origin, stride); break;
    case 5: storeTileOf<5>(t, 5, values, origin, stride); break;
    case 6: storeTileOf<6>(t, 6, values, origin, stride); break;
    case 7: storeTileOf<7>(t, 7, values, origin, stride); break;
    default: storeTileOf<0>(t, t.tw, values, origin, stride); break;
  }
}

// ---- Morton ----

uint64_t packEvenBits(uint64_t v) {
  // Gathers bits 0, 2, 4 and so on into a compact number: 13 (binary 1101) gives 3, and 13 >> 1
  // gives 2.
  uint64_t out = 0;
  for (int i = 0; i < 32; ++i) out |= ((v >> (2 * i)) & 1) << i;
  return out;
}

void startMortonScan(SqzScan& scan) {
  SqzMortonState& m = scan.morton;
  uint64_t small = scan.width < scan.height ? scan.width : scan.height;
  uint64_t large = scan.width < scan.height ? scan.height : scan.width;
  m.c = ceilLog2(small);
  m.mask = (uint64_t(1) << (2 * m.c)) - 1;
  m.t = 0;
  // The curve covers a row of power-of-two squares along the longer side. For 20 x 5, c is 3 and
  // the limit is 2^(3 + 5) = 256, the area of 32 x 8.
  m.limit = uint64_t(1) << (m.c + ceilLog2(large));
  scan.x = 0;
  scan.y = 0;
}

bool nextMorton(SqzScan& scan) {
  SqzMortonState& m = scan.morton;
  for (;;) {
    ++m.t;
    uint64_t inSquare = m.t & m.mask;
    uint64_t e = packEvenBits(inSquare);
    uint64_t o = packEvenBits(inSquare >> 1);
    // The bits above the mask number the square, and the shift turns that number into an offset
    // along the longer side. With c = 3, t = 77 has 13 in the square and hi = 8, so in a 20 x 5
    // subband it lands on x = 8 + 3 = 11, y = 2.
    uint64_t hi = (m.t & ~m.mask) >> m.c;
    uint64_t x, y;
    if (scan.width > scan.height) {
      x = hi | e;
      y = o;
    } else {
      x = e;
      y = hi | o;
    }
    if (x < scan.width && y < scan.height) {
      scan.x = x;
      scan.y = y;
      return true;
    }
    // Codes outside the subband are skipped; at the limit the longer coordinate has already passed
    // its side, so nothing is left to find.
    if (m.t >= m.limit) return false;
  }
}

// ---- generalized Hilbert curve ----

int32_t sign(int32_t v) { return (v > 0) - (v < 0); }
int32_t absolute(int32_t v) { return v < 0 ? -v : v; }

void pushCurve(SqzCurveState& c, SqzCurveEntry e) {
  // Sides of at most 32768 need at most 31 entries.
  if (c.count >= SqzCurveState::kStackSize) vexel::fatalTrap("SQZ curve stack overflow");
  c.stack[c.count++] = e;
}

// Each stack entry is a rectangle given by a corner and two signed side vectors, a and b. A
// rectangle one cell thick is walked step by step, and a thicker one is replaced by smaller ones,
// pushed last part first so that they pop in path order.
bool nextCurve(SqzScan& scan) {
  SqzCurveState& c = scan.curve;
  while (c.count > 0) {
    SqzCurveEntry& e = c.stack[c.count - 1];
    if (c.counter == -1) {
      c.w = absolute(e.ax + e.ay);
      c.h = absolute(e.bx + e.by);
      c.dax = sign(e.ax);
      c.day = sign(e.ay);
      c.dbx = sign(e.bx);
      c.dby = sign(e.by);
      c.counter = 0;
    }
    if (c.h == 1 || c.w == 1) {
      bool alongA = c.h == 1;
      int32_t length = alongA ? c.w : c.h;
      if (c.counter < length) {
        scan.x = uint64_t(e.x);
        scan.y = uint64_t(e.y);
        // The corner itself moves along the strip, so the entry on the stack holds the resume
        // point between calls.
        e.x += alongA ? c.dax : c.dbx;
        e.y += alongA ? c.day : c.dby;
        ++c.counter;
        return true;
      }
      --c.count;
      c.counter = -1;
      continue;
    }
    // A copy is needed because the pushes below overwrite the popped slot that e refers to.
    const SqzCurveEntry E = e;
    --c.count;
    c.counter = -1;
    int32_t ax2 = E.ax / 2, ay2 = E.ay / 2, bx2 = E.bx / 2, by2 = E.by / 2;
    if (2 * c.w > 3 * c.h) {
      // An odd half is lengthened by one to make it even: a 10 x 4 rectangle is cut into 6 and 4,
      // not 5 and 5.
      if (c.w >= 3 && ((ax2 + ay2) & 1)) {
        ax2 += c.dax;
        ay2 += c.day;
      }
      pushCurve(c, {E.x + ax2, E.y + ay2, E.ax - ax2, E.ay - ay2, E.bx, E.by});
      pushCurve(c, {E.x, E.y, ax2, ay2, E.bx, E.by});
    } else {
      if (c.h >= 3 && ((bx2 + by2) & 1)) {
        bx2 += c.dbx;
        by2 += c.dby;
      }
      // This last part starts at the far end of a and runs backwards. For 8 x 6, by2 becomes 4 and
      // the path takes a 4 x 4 block, the 8 x 2 strip at y = 4, then a 4 x 4 block from (7, 3)
      // upwards.
      pushCurve(c, {E.x + (E.ax - c.dax) + (bx2 - c.dbx), E.y + (E.ay - c.day) + (by2 - c.dby),
                    -bx2, -by2, -(E.ax - ax2), -(E.ay - ay2)});
      pushCurve(c, {E.x + bx2, E.y + by2, E.ax, E.ay, E.bx - bx2, E.by - by2});
      pushCurve(c, {E.x, E.y, bx2, by2, ax2, ay2});
    }
  }
  return false;
}

void startCurveScan(SqzScan& scan) {
  SqzCurveState& c = scan.curve;
  std::memset(&c, 0, sizeof(c));
  int32_t W = int32_t(scan.width), H = int32_t(scan.height);
  if (W >= H)
    pushCurve(c, {0, 0, W, 0, 0, H});
  else
    pushCurve(c, {0, 0, 0, H, W, 0});
  // The memset left 0 here, which would pass for a started entry with zero sides; -1 makes
  // nextCurve measure it. That call then yields the first position.
  c.counter = -1;
  nextCurve(scan);
}

}  // namespace

int startScan(SqzScan& scan, uint64_t width, uint64_t height) {
  if (scan.kind > kSqzScanCurve) return -2;
  if (width == 0 || height == 0 || width > kSqzMaxScanSide || height > kSqzMaxScanSide) return -2;
  scan.width = width;
  scan.height = height;
  switch (scan.kind) {
    case kSqzScanRaster:
      scan.x = 0;
      scan.y = 0;
      break;
    case kSqzScanSerpentineTiles: startTileScan(scan); break;
    case kSqzScanMorton: startMortonScan(scan); break;
    default: startCurveScan(scan); break;
  }
  return 0;
}

bool nextScanPosition(SqzScan& scan) {
  switch (scan.kind) {
    case kSqzScanRaster:
      if (++scan.x < scan.width) return true;
      scan.x = 0;
      return ++scan.y < scan.height;
    case kSqzScanSerpentineTiles: return nextTile(scan);
    case kSqzScanMorton: return nextMorton(scan);
    default: return nextCurve(scan);
  }
}

// Here, beside the traversals, so that the tile steps inline into the loop: raster rows
// whole, tiles whole (rows as runs inside a started one), the other orders one position
// at a time.
void storeInScanOrder(SqzScan& scan, const uint16_t* values, int16_t* origin, uint64_t stride) {
  switch (scan.kind) {
    case kSqzScanRaster:
      for (uint64_t y = scan.y, x = scan.x; y < scan.height; ++y, x = 0)
        for (; x < scan.width; ++x) origin[y * stride + x] = int16_t(*values++);
      return;
    case kSqzScanSerpentineTiles:
      for (;;) {
        const SqzTileState& t = scan.tile;
        if (t.u == 0 && t.v == 0) {
          storeTile(t, values, origin, stride);
          // The tile's size must be read before nextTileStart replaces it.
          values += t.tw * t.th;
          if (!nextTileStart(scan)) return;
          continue;
        }
        // Inside a tile: the rest of its row.
        int16_t* out = origin + scan.y * stride + scan.x;
        const int64_t step = t.dirX ? -1 : 1;
        const uint64_t n = t.tw - t.u;
        for (uint64_t i = 0; i < n; ++i, out += step) *out = int16_t(values[i]);
        values += n;
        // Puts u on the row's last element, so that nextTile steps to the next row or tile. Once a
        // tile start is reached, whole tiles follow.
        scan.tile.u = t.tw - 1;
        if (!nextTile(scan)) return;
      }
    default:
      do origin[scan.y * stride + scan.x] = int16_t(*values++);
      while (nextScanPosition(scan));
  }
}

}  // namespace tinct::codecs
