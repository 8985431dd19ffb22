#pragma once
// The row walk shared by every blitter: cells are summed in groups of four columns; runs
// of unmarked groups have constant coverage and are drawn without reading their cells.
// A painter supplies changedGroup(x, k[4]) with half-scale coverages (0..32767) and
// constantRun(x, groups, accumulated), and writes only inside the clip it was given.
#include <algorithm>
#include <cstdint>

namespace vexel::canvas {

// Half-scale coverage k (0..32767; the 16-bit coverage is 2k) from an accumulated value.
struct NonZeroCoverage {
  static int32_t changed(int32_t a) { return int32_t(std::min<int64_t>(a < 0 ? -int64_t(a) : a, 32767)); }
  static int32_t run(int32_t a) { return changed(a); }
  static uint32_t run16(int32_t a) { return uint32_t(std::min<int64_t>(2 * (a < 0 ? -int64_t(a) : a), 65535)); }
};

// Windings 1 and 3 cover, 0 and 2 do not.
struct EvenOddCoverage {
  static int32_t changed(int32_t a) {
    int32_t w = int32_t(uint32_t(a) & 0xFFFF);
    return w < 32768 ? w : 65535 - w;
  }
  static int32_t run(int32_t a) { return changed(a); }
  static uint32_t run16(int32_t a) { return uint32_t(2 * changed(a)); }
};

// First marked group in [q, qEnd), or qEnd.
inline int32_t nextMarkedGroup(const uint64_t* mask, int32_t q, int32_t qEnd) {
  while (q < qEnd) {
    uint64_t bits = mask[q >> 6] >> (q & 63);
    if (bits) return std::min(q + int32_t(__builtin_ctzll(bits)), qEnd);
    q = (q | 63) + 1;
  }
  return qEnd;
}

template <typename Coverage, typename Painter>
void walkRow(Painter& painter, int32_t* cells, const uint64_t* mask, int32_t xClip0, int32_t xClip1) {
  int32_t q = xClip0 >> 2;
  int32_t qEnd = (xClip1 + 3) >> 2;
  uint32_t sum = 0;  // wraps like the cells
  while (q < qEnd) {
    int32_t f = nextMarkedGroup(mask, q, qEnd);
    if (q < f) {
      painter.constantRun(4 * q, f - q, int32_t(sum + uint32_t(cells[4 * q])));
      q = f;
    }
    while (q < qEnd) {
      int32_t* group = cells + 4 * q;
      int32_t k[4];
      for (int i = 0; i < 4; ++i) {
        sum += uint32_t(group[i]);
        group[i] = 0;
        k[i] = Coverage::changed(int32_t(sum));
      }
      painter.changedGroup(4 * q, k);
      ++q;
      if (q >= qEnd || (group[4] | group[5] | group[6] | group[7]) == 0) break;
    }
  }
}

// Columns of [x, x + count) that lie inside [clip0, clip1).
struct ClipSpan {
  int32_t from, to;
  ClipSpan(int32_t x, int32_t count, int32_t clip0, int32_t clip1)
      : from(std::max(x, clip0)), to(std::min(x + count, clip1)) {}
};

}  // namespace vexel::canvas
