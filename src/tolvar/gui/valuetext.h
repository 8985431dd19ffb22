#pragma once
// The value text of a label: the parameter's display text, optionally followed by its unit.
// A host thread may rebuild it while the UI draws it, so both happen under one lock.
#include <cstdint>
#include <string_view>

#include "vexel/client/params.h"
#include "vexel/core/sync.h"
#include "vexel/graphics/font.h"

namespace tolvar::gui {

using vexel::graphics::ImageRef;
using vexel::graphics::IntRect;
using vexel::graphics::RGBA8;

class ValueText {
 public:
  ValueText() { lock_.create(); }
  ValueText(const ValueText&) = delete;
  ValueText& operator=(const ValueText&) = delete;

  // Value, separator (" " or nothing) and unit when the unit is wanted and not empty; cut to
  // 255 bytes. A null parameter gives the empty text. True when the text differs from before.
  bool format(const vexel::client::Parameter* p, bool showUnit, bool spaceBeforeUnit);
  // Centred on the element's centre (elementWidth x elementHeight) in every area.
  void drawCentred(const ImageRef<RGBA8>& target, int32_t areaCount, const IntRect* areas, vexel::graphics::Font& font,
                   float size, float letterSpacing, RGBA8 colour, int32_t elementWidth, int32_t elementHeight);
  // A copy of the current text, for tests and callers off the drawing path.
  void copy(char* out, size_t size);

 private:
  // Adds to text_ what fits of count bytes, leaving room for the terminator.
  void append(const char* chars, size_t count);

  vexel::LazyMutex lock_;
  char value_[256] = {};
  char text_[256] = {};
  size_t length_ = 0;
};

}  // namespace tolvar::gui
