#pragma once
// Rows of the final image as the window wants them: red, green and blue in the window's
// byte order with alpha 255, graded on the way through three 256-entry channel tables
// where a grading applies. One read and one write per pixel.
#include <cstdint>

#include "vexel/graphics/image.h"

namespace vexel::gui {

using graphics::RGBA8;

class WindowPixelWriter {
 public:
  // A format above 2 is a fatal trap. tables: red, green and blue, 256 entries each, one
  // after the other; null grades nothing.
  void prepare(int32_t pixelFormat, const uint8_t* tables);

  void convert(const RGBA8* from, RGBA8* to, int32_t count) const;
  // Needs the tables given to prepare.
  void grade(const RGBA8* from, RGBA8* to, int32_t count) const;

 private:
  int32_t format_ = 0;
  // Each graded channel already at its byte of the format; alpha 255 rides in red's entries.
  uint32_t red_[256] = {}, green_[256] = {}, blue_[256] = {};
};

}  // namespace vexel::gui
