#pragma once
// Colour stops of a gradient and the lookup table of RGBA8 colours the gradient blitters
// index per pixel. The table is rebuilt on the first query after a change; its length
// follows the steepest colour change between neighbouring stops (32 to 1024 entries).
#include <cstdint>

#include "vexel/core/vec.h"

namespace vexel::canvas {

struct ColorStop {
  uint32_t color;  // packed RGBA8, R in the low byte
  float offset;    // 0..1
};

struct GradientTable {
  int32_t length;
  const uint32_t* colors;
};

class Gradient {
 public:
  constexpr Gradient() = default;
  Gradient(const Gradient&) = delete;
  Gradient& operator=(const Gradient&) = delete;
  ~Gradient() { destroy(); }

  // The offset is limited to [0, 1]; NaN counts as 0.
  void addColorStop(float offset, uint32_t packedRGBA8);
  void reset();
  uint64_t numStops() const { return stops_.size(); }
  int32_t lookupTableSize();
  GradientTable lookupTable();
  bool isDirty() const { return dirty_; }
  // Every stop added since the last reset has alpha 255.
  bool isOpaque() const { return opaque_; }
  void destroy();

 private:
  void rebuildLookupTable();

  Vec<ColorStop> stops_;
  Vec<uint32_t> table_;
  bool dirty_ = true;
  bool opaque_ = true;
};

}  // namespace vexel::canvas
