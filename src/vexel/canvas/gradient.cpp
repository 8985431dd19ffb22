/*
 * Collects colour stops and turns them into an evenly spaced colour table. Adding a stop or
 * resetting just marks the table stale; the next query sorts the stops, picks a length and fills
 * the entries, so a series of additions costs one rebuild. The returned table points into this
 * object's own storage and must not be held across a later rebuild or destroy.
 */
#include "vexel/canvas/gradient.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "vexel/core/convert.h"

namespace vexel::canvas {
namespace {

constexpr int32_t kMinTableLength = 32;
constexpr int32_t kMaxTableLength = 1024;
// Stops closer than this make a hard edge instead of enlarging the table.
constexpr double kMinStopGap = 0.0005;

uint32_t channel(uint32_t color, int c) { return (color >> (8 * c)) & 255; }

}  // namespace

void Gradient::addColorStop(float offset, uint32_t packedRGBA8) {
  // The negated comparison also catches NaN, which would otherwise break the sort and the table
  // indices.
  float limited = !(offset > 0.0f) ? 0.0f : offset > 1.0f ? 1.0f : offset;
  stops_.push({packedRGBA8, limited});
  opaque_ = opaque_ && (packedRGBA8 >> 24) == 255;
  dirty_ = true;
}

void Gradient::reset() {
  stops_.clear();
  dirty_ = true;
  opaque_ = true;
}

int32_t Gradient::lookupTableSize() {
  if (dirty_) rebuildLookupTable();
  return int32_t(table_.size());
}

GradientTable Gradient::lookupTable() {
  if (dirty_) rebuildLookupTable();
  return {int32_t(table_.size()), table_.data()};
}

void Gradient::rebuildLookupTable() {
  // Stable insertion sort: equal offsets keep their order of addition.
  for (size_t i = 1; i < stops_.size(); ++i) {
    ColorStop stop = stops_[i];
    size_t j = i;
    for (; j > 0 && stops_[j - 1].offset > stop.offset; --j) stops_[j] = stops_[j - 1];
    stops_[j] = stop;
  }

  int32_t n = kMinTableLength;
  for (size_t i = 1; i < stops_.size(); ++i) {
    float gap = std::fabs(stops_[i - 1].offset - stops_[i].offset);
    // This also skips equal offsets, which would divide by zero below.
    if (double(gap) < kMinStopGap) continue;
    int32_t steepest = 0;
    for (int c = 0; c < 4; ++c) {
      steepest = std::max(steepest, std::abs(int32_t(channel(stops_[i - 1].color, c)) -
                                             int32_t(channel(stops_[i].color, c))));
    }
    // Aims at one entry for each step of the fastest changing channel: a change of 255 over a gap
    // of 0.5 asks for 510 entries, over 0.1 for 2550, cut to 1024.
    n = std::max(n, std::min(saturateToInt32(float(steepest) / gap), kMaxTableLength));
  }
  table_.resize(size_t(n));
  uint32_t* table = table_.data();

  if (stops_.size() < 2) {
    std::fill(table, table + n, stops_.empty() ? 0u : stops_[0].color);
  } else {
    int32_t b = saturateToInt32(stops_[0].offset * float(n));
    std::fill(table, table + std::max(b, 0), stops_[0].color);
    for (size_t k = 1; k < stops_.size(); ++k) {
      int32_t e = saturateToInt32(stops_[k].offset * float(n));
      uint32_t from = stops_[k - 1].color, to = stops_[k].color;
      // Fills [b, e), starting at exactly the earlier stop's colour; the later stop's colour
      // begins at e. Stops that land on the same entry write nothing here, which leaves a hard
      // edge.
      for (int32_t j = 0; j < e - b; ++j) {
        float t = float(j) / float(e - b);
        uint32_t color = 0;
        for (int c = 0; c < 4; ++c) {
          float value = float(channel(to, c)) * t + float(channel(from, c)) * (1.0f - t) + 0.5f;
          color |= uint32_t(value) << (8 * c);
        }
        table[b + j] = color;
      }
      b = e;
    }
    std::fill(table + b, table + n, stops_.back().color);
  }
  dirty_ = false;
}

void Gradient::destroy() {
  table_.release();
  stops_.release();
}

}  // namespace vexel::canvas
