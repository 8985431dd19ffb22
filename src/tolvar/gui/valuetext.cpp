/*
 * Builds a label's text in a fixed buffer and draws or copies it. The three public operations take
 * the same lock, so a reader never meets a half-built text.
 */
#include "tolvar/gui/valuetext.h"

#include <cstdio>
#include <cstring>

#include "vexel/pbrwidgets/label.h"

namespace tolvar::gui {

bool ValueText::format(const vexel::client::Parameter* p, bool showUnit, bool spaceBeforeUnit) {
  vexel::LockGuard guard(lock_);
  const size_t before = length_;
  char old[sizeof text_];
  // The old text is kept for the comparison at the end. length_ is at most 255, so the extra byte
  // for the terminator still fits.
  std::memcpy(old, text_, before + 1);
  length_ = 0;
  if (p) {
    p->toDisplay(value_, sizeof value_);
    const vexel::client::Text unit = p->label();
    append(value_, std::strlen(value_));
    if (showUnit && unit.length > 0) {
      if (spaceBeforeUnit) append(" ", 1);
      append(unit.chars, unit.length);
    }
  } else {
    value_[0] = 0;
  }
  text_[length_] = 0;
  // Lengths are compared first, so memcmp runs over equally long texts.
  return length_ != before || std::memcmp(old, text_, length_) != 0;
}

void ValueText::append(const char* chars, size_t count) {
  // With 250 bytes in place, room is 256 - 1 - 250 = 5, so 10 more bytes are cut to 5.
  const size_t room = sizeof text_ - 1 - length_;
  const size_t taken = count < room ? count : room;
  std::memcpy(text_ + length_, chars, taken);
  length_ += taken;
}

void ValueText::drawCentred(const ImageRef<RGBA8>& target, int32_t areaCount, const IntRect* areas,
                            vexel::graphics::Font& font, float size, float letterSpacing, RGBA8 colour,
                            int32_t elementWidth, int32_t elementHeight) {
  vexel::LockGuard guard(lock_);
  vexel::pbrwidgets::drawCentredText(target, areaCount, areas, font, {text_, length_}, size, letterSpacing, colour, elementWidth,
                  elementHeight);
}

void ValueText::copy(char* out, size_t size) {
  vexel::LockGuard guard(lock_);
  std::snprintf(out, size, "%s", text_);
}

}  // namespace tolvar::gui
