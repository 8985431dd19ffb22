/*
 * Turns clicks and wheel steps into edits of one integer or bool parameter, and turns the
 * parameter's value back into depth and emission changes over fixed rectangles. Input and drawing
 * share one number, the value's offset from the parameter's minimum: hitIndex() or the wheel list
 * yields it, select() writes it, and currentIndex() reads it back for animation and painting.
 * Nothing can be hit, animated or drawn until setButtonRects() has succeeded. UITabBar builds on
 * the onButtonSelected() hook, which a click calls after the edit.
 */
#include "tolvar/gui/pushradio.h"

#include <algorithm>

#include "vexel/core/convert.h"
#include "vexel/gui/context.h"

namespace tolvar::gui {
namespace {

using vexel::client::IntegerParameter;
namespace ParamKinds = vexel::pbrwidgets::ParamKinds;
namespace UpdateKind = vexel::gui::UpdateKind;

// Counts in 64 bits, since a range over the whole int32 span holds 2^32 values; such a count is
// capped at INT32_MAX. A range of 3 to 7 gives 5.
int32_t valueCountOf(Parameter& p) {
  vexel::pbrwidgets::requireKind(p, ParamKinds::integerKind | ParamKinds::boolKind);
  if (IntegerParameter* i = p.asInteger()) {
    return int32_t(std::min<int64_t>(int64_t(i->maximum()) - i->minimum() + 1, INT32_MAX));
  }
  return 2;
}

}  // namespace

UIPushRadio::UIPushRadio(vexel::gui::UIContext* context, Param param, BoolParameter* enable)
    : UIElement(context, vexel::gui::ElementFlags::pbr | vexel::gui::ElementFlags::animated),
      param_(param),
      condition_(this),
      listener_(*this, *param),
      valueCount_(valueCountOf(*param)) {
  if (enable) condition_.addEqualsCondition(enable, 1);
}

bool UIPushRadio::addCondition(Parameter* p, int32_t value) { return condition_.addEqualsCondition(p, value); }

// Each call also refreshes lastIndex_, so drawing and animation keep it in step with changes made
// by the host.
int32_t UIPushRadio::currentIndex() {
  if (IntegerParameter* i = param_->asInteger()) {
    lastIndex_ = vexel::wrappingSub(i->audioValue(), i->minimum());
  } else {
    lastIndex_ = param_->asBool()->audioValue() ? 1 : 0;
  }
  return lastIndex_;
}

bool UIPushRadio::setButtonRects(int32_t count, const IntRect* rects) {
  if (count < valueCount_) return false;
  // Setting the same layout again costs no redraw.
  if (buttonRects_.size() == size_t(count) && std::equal(rects, rects + count, buttonRects_.data())) return true;
  // Only the leading run of non-empty rectangles counts: with four values and the third rectangle
  // empty, the result is 2 even if the fourth is not.
  usableButtons_ = 0;
  while (usableButtons_ < valueCount_ && !rects[usableButtons_].empty()) ++usableButtons_;
  // Sized on the first accepted call only, so a later change of layout keeps running animations.
  if (buttonAnimation_.size() == 0) {
    buttonAnimation_.resize(size_t(valueCount_));
    std::fill(buttonAnimation_.begin(), buttonAnimation_.end(), 0.0f);
  }
  buttonRects_.resize(size_t(count));
  clippedRects_.resize(size_t(count));
  std::copy(rects, rects + count, buttonRects_.data());
  // clipButtons() does nothing while the element has no size, so the clipped list needs usable
  // contents beforehand.
  std::copy(rects, rects + count, clippedRects_.data());
  clipButtons();
  setDirtyWhole(UpdateKind::byFlags);
  return true;
}

void UIPushRadio::setButtonValues(int32_t count, const int32_t* values) {
  buttonValues_.resize(size_t(std::max(0, count)));
  std::copy(values, values + buttonValues_.size(), buttonValues_.data());
}

// Limits the right and bottom edges only. At width 100, a button from 90 to 120 becomes 90 to 100,
// and one from 110 to 130 collapses to empty, which setButtonDirty() skips. Hit tests and drawing
// keep using the unclipped rectangles.
int32_t UIPushRadio::clipButtons() {
  const int32_t w = width(), h = height();
  if (w != 0 && h != 0) {
    for (size_t i = 0; i < buttonRects_.size(); ++i) {
      const IntRect& r = buttonRects_[i];
      clippedRects_[i] = {std::min(r.x0, w), std::min(r.y0, h), std::min(r.x1, w), std::min(r.y1, h)};
    }
  }
  return w;
}

// Accepts -1, so callers can pass "no button" unchecked.
void UIPushRadio::setButtonDirty(int32_t index) {
  if (index < 0 || size_t(index) >= clippedRects_.size() || clippedRects_[size_t(index)].empty()) return;
  setDirtyRect(clippedRects_[size_t(index)], UpdateKind::byFlags);
}

// Where buttons overlap the lowest index wins; rectangles beyond the value count are never hit.
int32_t UIPushRadio::hitIndex(int32_t x, int32_t y) const {
  const int32_t n = std::min(valueCount_, int32_t(buttonRects_.size()));
  for (int32_t i = 0; i < n; ++i)
    if (buttonRects_[size_t(i)].contains(x, y)) return i;
  return -1;
}

void UIPushRadio::updateHoveredButton(int32_t x, int32_t y) {
  const int32_t hit = hitIndex(x, y);
  if (hit == hoveredButton_) return;
  setButtonDirty(hit);
  setButtonDirty(hoveredButton_);
  hoveredButton_ = hit;
}

void UIPushRadio::onMouseEnter() { param_->beginParamHover(); }

void UIPushRadio::onMouseExit() {
  param_->endParamHover();
  setDirtyWhole(UpdateKind::byFlags);
  // Without this reset, re-entering over the same button would look like no change and its glow
  // would not be redrawn.
  hoveredButton_ = -1;
}

// The gesture spans the whole edit. The sum is clamped in 64 bits: offset 9 in a range of 1 to 4
// sets 4.
void UIPushRadio::select(int32_t offset, bool toDefault) {
  vexel::pbrwidgets::EditGesture gesture(*param_);
  if (toDefault) {
    param_.resetToDefault();
  } else if (IntegerParameter* i = param_->asInteger()) {
    const int64_t v = std::clamp<int64_t>(int64_t(i->minimum()) + offset, i->minimum(), i->maximum());
    i->setFromGUI(int32_t(v));
  } else {
    param_->asBool()->setFromGUI(offset != 0);
  }
}

int32_t UIPushRadio::onMouseClick(int32_t x, int32_t y, int32_t, bool, const MouseState& s) {
  int32_t i = hitIndex(x, y);
  const int32_t cur = currentIndex();
  // With two usable buttons and offset 1 selected, a click on button 1 becomes offset 0.
  if (usableButtons_ == 2 && i == cur && toggleWhenTwo) i = 1 - i;
  if (i == -1) return vexel::gui::ClickResult::notHandled;
  if (condition_.isFalse() && forceValuesOnClick) condition_.applyForcedValues();
  select(i, s.alt);
  lastIndex_ = i;
  onButtonSelected(i);
  if (forceValuesOnClick) condition_.applyForcedValues();
  return vexel::gui::ClickResult::startDrag;
}

bool UIPushRadio::onMouseWheel(int32_t, int32_t, int32_t, int32_t wheelY, const MouseState&) {
  // No values to step through: nothing to select.
  const int32_t n = int32_t(buttonValues_.size());
  if (n == 0) return true;
  const int32_t cur = currentIndex();
  // A current value that is not in the list counts as entry 0; of duplicates, the last one is
  // taken. With values 0, 2, 5 and 5 selected, a negative wheelY moves past the end and wraps to
  // 0.
  int32_t p = 0;
  for (int32_t k = 0; k < n; ++k)
    if (buttonValues_[size_t(k)] == cur) p = k;
  p += wheelY > 0 ? -1 : wheelY < 0 ? 1 : 0;
  if (p < 0) p = n - 1;
  if (p >= n) p = 0;
  select(buttonValues_[size_t(p)], false);
  if (forceValuesOnClick) condition_.applyForcedValues();
  return true;
}

void UIPushRadio::onAnimate(double dt, double) {
  if (buttonAnimation_.size() == 0) return;
  const int32_t cur = currentIndex();
  for (int32_t i = 0; i < valueCount_; ++i) {
    if (vexel::pbrwidgets::animateToward(buttonAnimation_[size_t(i)], i == cur ? 1.0f : 0.0f, animationRate, dt)) {
      setButtonDirty(i);
    }
  }
}

void UIPushRadio::drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth, const ImageRef<RGBA8>&,
                          int32_t areaCount, const IntRect* areas) {
  const bool hovered = context()->hovered() == this;
  const int32_t cur = currentIndex();
  const bool enabled = condition_.isTrue();
  // The smallest of the three sizes keeps every index valid, and is 0 before any rectangles are
  // set.
  const int32_t n = std::min({valueCount_, int32_t(buttonRects_.size()), int32_t(buttonAnimation_.size())});
  for (int32_t k = 0; k < areaCount; ++k) {
    for (int32_t j = 0; j < n; ++j) {
      const IntRect& button = buttonRects_[size_t(j)];
      if (button.empty()) continue;
      const IntRect r = button.intersected(areas[k]);
      if (r.empty()) continue;
      // Half pressed at the default depth gives -20000, so a depth of 50000 becomes 30000. The
      // offset is added to what the map holds, so overlapping areas would press a pixel twice.
      const int32_t offset = vexel::saturateCast<int32_t>(float(pressedDepth) * buttonAnimation_[size_t(j)]);
      if (offset != 0) {
        // Saturated: a button pressed below the lowest depth stays at the bottom.
        const IntRect c = r.intersected({0, 0, depth.width, depth.height});
        for (int32_t y = c.y0; y < c.y1; ++y) {
          L16* row = depth.row(y);
          for (int32_t x = c.x0; x < c.x1; ++x) row[x] = L16(std::clamp(int32_t(row[x]) + offset, 0, 65535));
        }
      }
      if (j == cur && enabled) {
        vexel::pbrwidgets::writeEmission(diffuse, r, emissiveSelected);
      } else if (j == cur) {
        if (emissiveSelectedWhenFalse != 0) vexel::pbrwidgets::writeEmission(diffuse, r, emissiveSelectedWhenFalse);
      } else if (hovered && j == hoveredButton_ && (enabled || forceValuesOnClick)) {
        vexel::pbrwidgets::writeEmission(diffuse, r, emissiveHovered);
      }
    }
  }
}

void UITabBar::show(const Tab& tab, bool visible) { tab.element->setVisible(visible); }

// The initial visibility follows the last offset read, which is 0 until currentIndex() or a click
// has set it.
void UITabBar::addTab(vexel::gui::UIElement* element, int32_t index) {
  tabs_.push({element, index});
  show(tabs_[tabs_.size() - 1], index == lastIndex_);
}

void UITabBar::onButtonSelected(int32_t index) {
  for (const Tab& tab : tabs_) show(tab, tab.index == index);
}

}  // namespace tolvar::gui
