#pragma once
// A rectangle on the editor's 824 x 584 design canvas, where the controls, the room
// buttons and the artwork are all laid out.
#include <cstdint>

namespace halverd::layout {

// Half-open rectangle in design pixels.
struct DesignRect {
  int32_t x0, y0, x1, y1;
  constexpr int32_t width() const { return x1 - x0; }
  constexpr int32_t height() const { return y1 - y0; }
  constexpr float centreX() const { return float(x0 + x1) * 0.5f; }
  constexpr float centreY() const { return float(y0 + y1) * 0.5f; }
};

}  // namespace halverd::layout
