/*
 * Turns clicks and wheel steps into values of an integer parameter and paints the rows for them.
 * Mouse positions go through rowAt, so hit testing, clicks and the hover highlight share one
 * geometry derived from rowCount and rowHeight. Input handlers write the parameter inside an edit
 * gesture, or change isOpen_ and mouseY_ and mark the element dirty; drawBufferedRaw later reads
 * that state. A background image is kept in its original form and as a copy refitted by onReflow,
 * from which drawBand takes one row at a time.
 */
#include "tolvar/gui/dropdown.h"

#include <algorithm>
#include <cstring>

#include "vexel/core/convert.h"
#include "vexel/core/object.h"
#include "vexel/graphics/draw.h"
#include "vexel/graphics/resize.h"
#include "vexel/gui/context.h"

namespace tolvar::gui {

namespace graphics = vexel::graphics;
using vexel::pbrwidgets::EditGesture;
using vexel::pbrwidgets::ParamKinds::integerKind;

// Null labels force the count to 0, so drawing never indexes the array; the array is not copied
// and must outlive its use here.
UIDropdown::UIDropdown(vexel::gui::UIContext* context, graphics::Font* font, IntegerParameter* param,
                       int32_t labelCount, const std::string_view* labels)
    : UIBufferedElementRaw(context, vexel::gui::ElementFlags::raw),
      param_(param),
      listener_(*this, *param),
      font_(font),
      labelCount_(labels ? std::max(0, labelCount) : 0),
      labels_(labels) {}

UIDropdown::~UIDropdown() {
  vexel::destroyObject(backgroundImage_);
  vexel::destroyObject(backgroundResized_);
}

int32_t UIDropdown::rowCount() const {
  // Widened to 64 bits because the full int32 range holds 2^32 values; such a count is clamped to
  // INT32_MAX, and a maximum below the minimum ends up as 0 rows.
  const int64_t n = int64_t(param_->maximum()) - int64_t(param_->minimum()) + 1;
  return int32_t(std::clamp<int64_t>(n, 0, INT32_MAX));
}

int32_t UIDropdown::rowHeight() const {
  const int32_t n = rowCount();
  if (n <= 0) return 0;
  return vexel::saturateCast<int32_t>(float(height()) / float(n));
}

// With rows 0 pixels high no y lies in a row: there is nothing to divide by.
int32_t UIDropdown::rowAt(int32_t y) const {
  const int32_t rh = rowHeight();
  if (rh <= 0 || y < 0) return -1;
  // With height 102 and 5 rows, rows are 20 pixels high: y 45 gives 2.25 and so row 2, while y 101
  // gives row 5, past the end, hence -1.
  const int32_t row = vexel::saturateCast<int32_t>(float(y) / float(rh));
  return row < rowCount() ? row : -1;
}

int32_t UIDropdown::currentOffset() const { return param_->value() - param_->minimum(); }

bool UIDropdown::containsPoint(int32_t x, int32_t y) {
  if (uint32_t(x) >= uint32_t(width()) || uint32_t(y) >= uint32_t(height())) return false;
  const int32_t row = rowAt(y);
  return isOpen_ ? row >= 0 : row == 0;
}

void UIDropdown::setOpen(bool open) {
  isOpen_ = open;
  setDirtyWhole(vexel::gui::UpdateKind::byFlags);
}

void UIDropdown::select(int32_t offset) {
  EditGesture gesture(*param_);
  param_->setFromGUI(param_->minimum() + offset);
}

void UIDropdown::resetToDefault() {
  EditGesture gesture(*param_);
  vexel::pbrwidgets::resetToDefaultFromGUI(*param_, integerKind);
}

void UIDropdown::onMouseEnter() { param_->beginParamHover(); }

void UIDropdown::onMouseExit() {
  param_->endParamHover();
  // mouseY_ keeps its last value here, so drawing must also ask the context whether the element is
  // hovered.
  setDirtyWhole(vexel::gui::UpdateKind::byFlags);
}

void UIDropdown::onMouseMove(int32_t, int32_t y, int32_t, int32_t, const MouseState&) {
  mouseY_ = y;
  setDirtyWhole(vexel::gui::UpdateKind::byFlags);
}

void UIDropdown::onFocusExit() {
  if (isOpen_) setOpen(false);
}

// Every click inside takes the focus, so that a later click elsewhere closes the list.
int32_t UIDropdown::onMouseClick(int32_t, int32_t y, int32_t, bool, const MouseState& s) {
  const int32_t row = rowAt(y);
  const bool reset = vexel::pbrwidgets::isResetClick(s, false, false);
  if (isOpen_) {
    if (row >= 0) {
      if (reset) {
        resetToDefault();
      } else {
        select(row);
      }
    }
    setOpen(false);
    return vexel::gui::ClickResult::startDrag;
  }
  if (row != 0) return vexel::gui::ClickResult::notHandled;
  if (reset) {
    resetToDefault();
  } else {
    setOpen(true);
  }
  return vexel::gui::ClickResult::startDrag;
}

// Up selects the value before, down the one after; both wrap around the ends.
bool UIDropdown::onMouseWheel(int32_t, int32_t, int32_t, int32_t wheelY, const MouseState&) {
  const int32_t lo = param_->minimum(), hi = param_->maximum();
  int32_t v = param_->value();
  // On a range of 0 to 4, up from 0 gives 4, and down from 4 gives 0.
  if (wheelY > 0) v = v <= lo ? hi : v - 1;
  if (wheelY < 0) v = v >= hi ? lo : v + 1;
  EditGesture gesture(*param_);
  param_->setFromGUI(v);
  return true;
}

void UIDropdown::setBackgroundImage(OwnedImage<RGBA8>* image) {
  vexel::destroyObject(backgroundImage_);
  backgroundImage_ = image;
  // The fitted image is created once and reused for later backgrounds; its existence also tells
  // drawBufferedRaw that there are bands to draw.
  if (!backgroundResized_) backgroundResized_ = vexel::createObject<OwnedImage<RGBA8>>();
  drawLabels = false;
  onReflow();  // a replacement shows at once; before the first placement this fits nothing
  setDirtyWhole(vexel::gui::UpdateKind::byFlags);
}

void UIDropdown::onReflow() {
  if (!backgroundResized_ || !backgroundImage_) return;
  OwnedImage<RGBA8>& to = *backgroundResized_;
  const OwnedImage<RGBA8>& from = *backgroundImage_;
  // Sized to the rows rather than the element: height 102 with 5 rows gives 100 pixels, so each
  // band is exactly rowHeight() pixels high.
  to.setSize(width(), rowCount() * rowHeight());
  if (to.width <= 0 || to.height <= 0) return;
  if (from.width == to.width && from.height == to.height) {
    // Copied row by row because the two images may differ in pitch.
    for (int32_t y = 0; y < to.height; ++y) std::memcpy(to.row(y), from.row(y), size_t(to.width) * sizeof(RGBA8));
    return;
  }
  if (!graphics::resizeImage(from.pixels, from.width, from.height, from.pitch, to.pixels, to.width, to.height,
                             to.pitch, graphics::ResizeLayout::rgba, graphics::ResizeDataType::uint8Srgb,
                             graphics::ResizeEdge::clamp, graphics::ResizeFilter::mks2013Blend)) {
    // An image the resizer cannot read (an empty one) shows nothing.
    for (int32_t y = 0; y < to.height; ++y) std::memset(to.row(y), 0, size_t(to.width) * sizeof(RGBA8));
  }
}

// Blends band `band` of the fitted image over row `row` of the buffer, by the image's alpha.
void UIDropdown::drawBand(const ImageRef<RGBA8>& colour, int32_t row, int32_t band, int32_t rowHeight) {
  const OwnedImage<RGBA8>& image = *backgroundResized_;
  const int32_t w = std::min(colour.width, image.width);
  for (int32_t i = 0; i < rowHeight; ++i) {
    // Closed, the current value's band lands in the top row: band 3 with 20-pixel rows reads
    // source rows 60 to 79 and writes rows 0 to 19.
    const int32_t sy = band * rowHeight + i, dy = row * rowHeight + i;
    if (sy >= image.height || dy >= colour.height) break;
    const RGBA8* src = image.row(sy);
    RGBA8* dst = colour.row(dy);
    for (int32_t x = 0; x < w; ++x) {
      // Adding 127 before dividing by 255 rounds to nearest: source 200 over 100 at alpha 128 is
      // (25600 + 12700 + 127) / 255 = 150. The two weights sum to 255, so results fit a byte.
      const uint32_t a = src[x].a, na = 255 - a;
      dst[x] = {uint8_t((src[x].r * a + dst[x].r * na + 127) / 255), uint8_t((src[x].g * a + dst[x].g * na + 127) / 255),
                uint8_t((src[x].b * a + dst[x].b * na + 127) / 255), uint8_t((src[x].a * a + dst[x].a * na + 127) / 255)};
    }
  }
}

void UIDropdown::drawBufferedRaw(const ImageRef<RGBA8>& colour, const ImageRef<L8>& opacity) {
  const int32_t n = rowCount(), rh = rowHeight(), w = colour.width;
  if (rh <= 0) return;  // no row: the cleared opacity keeps the list invisible
  const int32_t rows = isOpen_ ? n : 1;
  const int32_t current = currentOffset();
  const bool hovered = context()->hovered() == this;
  const int32_t mouseRow = rowAt(mouseY_);
  // Closed, a mouse over the top row counts as hovering the current value; elsewhere the index is
  // -1.
  const int32_t hoverIndex = isOpen_ ? mouseRow : mouseRow == 0 ? current : -1;
  const auto fillOpacity = [&](int32_t r, uint8_t value) {
    const int32_t y1 = std::min(opacity.height, (r + 1) * rh);
    for (int32_t y = std::min(opacity.height, r * rh); y < y1; ++y) std::memset(opacity.row(y), value, size_t(opacity.width));
  };
  for (int32_t r = 0; r < rows; ++r) {
    RGBA8 c;
    if (isOpen_) {
      c = hovered && r == hoverIndex ? rowColorHovered : r == current ? rowColorCurrent : rowColor;
    } else {
      c = hovered && hoverIndex == current ? rowColorCurrent : rowColor;
    }
    const float y0 = float(r * rh), y1 = float((r + 1) * rh);
    graphics::fillRectFloat(colour, 0.0f, y0, float(w), y1, c, 1.0f);
    const int32_t item = isOpen_ ? r : current;
    if (backgroundResized_ && w > 0) drawBand(colour, r, item, rh);
    if (drawLabels && font_) {
      const std::string_view text = item >= 0 && item < labelCount_ ? labels_[item] : std::string_view{};
      graphics::fillText(colour, *font_, text, fontSize, 0.0f, textColor, float(w) * 0.5f, y0 + float(rh) * 0.5f,
                         graphics::HorizontalPlacement::centre, graphics::VerticalPlacement::centre,
                         {0, 0, w, colour.height});
    }
    // Opacity comes from the row colour's alpha alone, so text or image pixels do not change it.
    fillOpacity(r, c.a);
  }
  // Closed, the rows below the top one get opacity 0; open, rows equals n and the loop does
  // nothing.
  for (int32_t r = rows; r < n; ++r) fillOpacity(r, 0);
}

}  // namespace tolvar::gui
