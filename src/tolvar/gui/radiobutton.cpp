/*
 * Maps the values of an integer parameter onto equal horizontal bands and paints an LED into each.
 * Row k stands for minimum + k throughout, and the row height is recomputed from the element's
 * height whenever it is needed. Mouse input only edits the parameter or records the pointer's y;
 * onAnimate() then moves the per-row brightness toward the current value, and drawPBR() paints
 * from that brightness, clipping each dirty area to each row before drawRow() touches pixels.
 */
#include "tolvar/gui/radiobutton.h"

#include <algorithm>

#include "vexel/core/convert.h"
#include "vexel/graphics/draw.h"
#include "vexel/gui/context.h"

namespace tolvar::gui {
namespace {

// Full inside (r - 1)^2, fading to nothing at r^2; 0 outside.
uint32_t discCoverage(float d2, float r) {
  // Works on squared distances to avoid a square root. For r = 5 the fade runs from 16 to 25, so
  // d2 = 20.5 gives 128.
  const float inner = (r - 1.0f) * (r - 1.0f), outer = r * r;
  if (d2 < inner) return 255;
  if (d2 >= outer) return 0;
  return uint32_t(std::clamp(vexel::saturateToInt32((1.0f - (d2 - inner) / (outer - inner)) * 255.0f + 0.5f), 0, 255));
}

}  // namespace

UIRadioButtonSet::UIRadioButtonSet(vexel::gui::UIContext* context, vexel::client::IntegerParameter* param)
    : UIElement(context, vexel::gui::ElementFlags::pbr | vexel::gui::ElementFlags::animated),
      param_(*param),
      listener_(*this, *param) {
  // Sized once, while later loops use the live rowCount(), so the parameter's range must not grow
  // afterwards. All rows start dark, and the selected one fades in.
  animation_.resize(size_t(rowCount()));
  for (float& a : animation_) a = 0.0f;
}

void UIRadioButtonSet::onMouseMove(int32_t, int32_t y, int32_t, int32_t, const MouseState&) {
  mouseY_ = y;
  setDirtyWhole(vexel::gui::UpdateKind::byFlags);
}

int32_t UIRadioButtonSet::onMouseClick(int32_t, int32_t y, int32_t, bool, const MouseState&) {
  // Integer division can leave a strip below the last row: at height 100 with three rows, h is 33
  // and y = 99 is refused.
  const int32_t n = rowCount(), h = rowHeight();
  // Also refuses everything when the rows have no height.
  if (y >= n * h) return vexel::gui::ClickResult::notHandled;
  const int32_t k = std::clamp(vexel::saturateToInt32(float(y) / float(h)), 0, n);
  vexel::pbrwidgets::EditGesture gesture(param_);
  param_.setFromGUI(std::clamp(param_.minimum() + k, param_.minimum(), param_.maximum()));
  return vexel::gui::ClickResult::startDrag;
}

bool UIRadioButtonSet::onMouseWheel(int32_t, int32_t, int32_t, int32_t wheelY, const MouseState&) {
  int32_t v = param_.value();
  v += wheelY > 0 ? -1 : wheelY < 0 ? 1 : 0;  // up selects the row above
  // In a range of 1 to 4, stepping down from 4 gives 5 and wraps to 1.
  if (v > param_.maximum()) v = param_.minimum();
  if (v < param_.minimum()) v = param_.maximum();
  vexel::pbrwidgets::EditGesture gesture(param_);
  param_.setFromGUI(v);
  return true;
}

void UIRadioButtonSet::onAnimate(double dt, double) {
  const int32_t selected = param_.value() - param_.minimum();
  bool changed = false;
  // The |= evaluates its right side on every pass, so all rows advance even after one has reported
  // a change.
  for (int32_t k = 0; k < rowCount(); ++k)
    changed |= vexel::pbrwidgets::animateToward(animation_[size_t(k)], k == selected ? 1.0f : 0.0f, 15.0, dt);
  if (changed) setDirtyWhole(vexel::gui::UpdateKind::byFlags);
}

void UIRadioButtonSet::drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth,
                               const ImageRef<RGBA8>& material, int32_t areaCount, const IntRect* areas) {
  // drawRow() divides by this height, so the check below protects that division too.
  const int32_t h = rowHeight();
  // An element shorter than its row count has rows of no height: nothing to draw.
  if (h <= 0) return;
  const bool hovered = context()->hovered() == this;
  const int32_t selected = param_.value() - param_.minimum();
  for (int32_t i = 0; i < areaCount; ++i)
    for (int32_t k = 0; k < rowCount(); ++k) {
      const IntRect area = areas[i].intersected({0, k * h, diffuse.width, (k + 1) * h})
                               .intersected({0, 0, diffuse.width, diffuse.height});
      if (!area.empty()) drawRow(diffuse, depth, material, area, k, h, hovered, selected);
    }
}

void UIRadioButtonSet::drawRow(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth,
                               const ImageRef<RGBA8>& material, const IntRect& area, int32_t k, int32_t h,
                               bool hovered, int32_t selected) {
  // A glow of 0 is written as well, which clears the row's emission before the LED is painted over
  // it.
  const uint8_t glow = hovered && mouseY_ / h == k && k != selected ? 30 : 0;
  vexel::pbrwidgets::writeEmission(diffuse, area, glow);
  // The LED sits slightly left of the centre of a square of side h: for h = 20 and row 2, at x =
  // 8.5, y = 50.
  const float cx = 0.85f * float(h) / 2.0f, cy = float(k * h) + float(h) / 2.0f;
  const float r = ledRadius, inner = 0.7f * r;
  const RGBA8 lit{litColor[0], litColor[1], litColor[2],
                  uint8_t(std::clamp(vexel::saturateToInt32(animation_[size_t(k)] * 225.0f + 20.0f), 0, 255))};
  const RGBA8 ledMaterial{0, 40, 40, 255};
  for (int32_t y = area.y0; y < area.y1; ++y)
    for (int32_t x = area.x0; x < area.x1; ++x) {
      const float dx = float(x) - cx, dy = float(y) - cy, d2 = dx * dx + dy * dy;
      if (d2 >= r * r) continue;
      // The weight peaks at 32768 in the centre, about one half, and falls to 0 at the rim, so the
      // dome joins the surrounding depth smoothly. A centre depth of 20000 becomes 30000. The
      // weights sum to 65535, which keeps the blend within 32 bits.
      const uint32_t s = uint32_t((1.0f - d2 / (r * r)) * 65535.0f * 0.5f + 0.5f);
      L16& z = depth.at(x, y);
      z = L16((s * 40000u + uint32_t(z) * (65535u - s)) / 65535u);
      const uint32_t c = discCoverage(d2, r);
      diffuse.at(x, y) = vexel::graphics::blendCoverage(diffuse.at(x, y), ledColor, c);
      material.at(x, y) = vexel::graphics::blendCoverage(material.at(x, y), ledMaterial, c);
      // Centres the lit disc one pixel higher than the LED. It is blended last so that it lies on
      // top; its alpha runs from 20 when unlit to 245 when fully lit.
      const float iy = dy + 1.0f, i2 = dx * dx + iy * iy;
      diffuse.at(x, y) = vexel::graphics::blendCoverage(diffuse.at(x, y), lit, discCoverage(i2, inner));
    }
}

}  // namespace tolvar::gui
