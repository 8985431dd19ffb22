#pragma once
// The editor sizes the plug-in accepts, and the two queries that answer every size
// question: the nearest allowed size, and the largest allowed size inside a window.
#include <cstdint>
#include <limits>

namespace vexel::gui {

namespace SizeConstraintsKind {
enum : int32_t {
  continuousScale = 0,  // minScale..maxScale, aspect ratio of the default size
  scaleList = 1,        // one entry of scalesX on both axes
  freeSize = 2,         // any size within the pixel bounds
  separateScales = 3,   // an entry of scalesX across and of scalesY down
};
}  // namespace SizeConstraintsKind

// A value record, copied by assignment. Entries left NaN are never chosen.
struct SizeConstraints {
  static constexpr int32_t kMaxScales = 24;
  static constexpr float kUnset = std::numeric_limits<float>::quiet_NaN();

  int32_t kind = SizeConstraintsKind::continuousScale;
  int32_t defaultWidth = 0;
  int32_t defaultHeight = 0;
  int32_t scaleCountX = 0;
  float scalesX[kMaxScales] = {kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset,
                               kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset,
                               kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset};
  int32_t scaleCountY = 0;
  float scalesY[kMaxScales] = {kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset,
                               kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset,
                               kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset};
  float minScale = kUnset;
  float maxScale = kUnset;
  int32_t minWidth = 0;
  int32_t minHeight = 0;
  int32_t maxWidth = 0;
  int32_t maxHeight = 0;

  // A scale that is not finite (an unset bound, a NaN entry, a zero default size)
  // yields the default size.
  void nearestValidSize(int32_t* width, int32_t* height) const;
  void largestValidSizeWithin(int32_t* width, int32_t* height) const;

  bool isResizeable() const;
  bool isResizeableHorizontally() const;
  bool isResizeableVertically() const;
  bool preservesAspectRatio() const;
};

}  // namespace vexel::gui
