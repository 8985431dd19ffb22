/*
 * Turns mouse input into normalized parameter values and renders the slider from the value the
 * parameter then holds. Drag and wheel changes both pass through setFromDrag, which keeps what an
 * integer parameter rounds away, and the next drag move adds it back. onBeginDrag opens the edit
 * gesture that onStopDrag must close, while a reset click and a wheel step bracket their own.
 * Drawing derives the layout from the buffer size, then paints track, trail and handle in that
 * order, so the handle ends on top.
 */
#include "vexel/pbrwidgets/slider.h"

#include <algorithm>

#include "vexel/core/convert.h"
#include "vexel/graphics/draw.h"
#include "vexel/pbrwidgets/shapes.h"

namespace vexel::pbrwidgets {
namespace {

constexpr gui::MouseCursor kDragCursor = 3;
constexpr gui::MouseCursor kHoverCursor = 2;

int32_t truncate(float v) { return saturateCast<int32_t>(v); }

struct Band {
  int32_t begin, end;
  L16 from, to;
};

// Rows [begin, end) of the handle's columns ramp from `from` toward `to`.
void fillBand(const ImageRef<L16>& depth, int32_t x0, int32_t x1, const Band& b) {
  // Only the rows are clipped; the ramp below still counts from b.begin, so a band that is partly
  // outside the image keeps its slope.
  const IntRect c = IntRect{x0, b.begin, x1, b.end}.intersected({0, 0, depth.width, depth.height});
  for (int32_t y = c.y0; y < c.y1; ++y) {
    L16* row = depth.row(y);
    std::fill(row + c.x0, row + c.x1, rampValue(y, b.begin, b.end, b.from, b.to));
  }
}

void makeOpaque(const ImageRef<L8>& mask, const IntRect& r) {
  const IntRect c = r.intersected({0, 0, mask.width, mask.height});
  for (int32_t y = c.y0; y < c.y1; ++y) std::fill(mask.row(y) + c.x0, mask.row(y) + c.x1, L8(255));
}

}  // namespace

UISlider::UISlider(gui::UIContext* context, Param param)
    : UIBufferedElementPBR(context, gui::ElementFlags::pbr | gui::ElementFlags::animated),
      param_(param),
      listener_(*this, *param) {
  setDragCursor(kDragCursor);
  setHoverCursor(kHoverCursor);
}

void UISlider::onMouseEnter() {
  param_->beginParamHover();
  setDirtyWhole(gui::UpdateKind::byFlags);
}

void UISlider::onMouseExit() {
  param_->endParamHover();
  setDirtyWhole(gui::UpdateKind::byFlags);
}

int32_t UISlider::onMouseClick(int32_t, int32_t, int32_t, bool isDoubleClick, const MouseState& s) {
  if (isResetClick(s, isDoubleClick, true)) {
    // This gesture closes at the end of the block, before the drag is requested, so it does not
    // nest with the one onBeginDrag opens.
    EditGesture gesture(*param_);
    param_.resetToDefault();
  }
  return gui::ClickResult::startDrag;
}

void UISlider::onBeginDrag() {
  param_->beginParamEdit();
  setDirtyWhole(gui::UpdateKind::byFlags);
}

void UISlider::onStopDrag() {
  param_->endParamEdit();
  setDirtyWhole(gui::UpdateKind::byFlags);
  // Leftovers of this drag must not leak into the next one: a kept remainder would shift its
  // start, and a kept clamp point could ignore its first moves.
  integerRemainder_ = 0.0f;
  resetDragClamps();
}

void UISlider::setFromDrag(double normalized) {
  param_.setNormalized(normalized);
  // Read back after the set, since the parameter may have rounded: one that settles at 0.25 when
  // handed 0.30 leaves 0.05. Float parameters leave the remainder at 0.
  if (param_->asInteger()) integerRemainder_ = float(normalized - param_->getNormalized());
}

void UISlider::onMouseDrag(int32_t, int32_t y, int32_t, int32_t dy, const MouseState& s) {
  // Starting from the unrounded position lets moves too small for a whole integer step accumulate
  // until one is reached.
  const double t = param_->getNormalized() + double(integerRemainder_);
  // Rows grow downward, so a negative dy raises the value: at height 200 and sensitivity 1, dy =
  // -10 from 0.5 gives 0.55, or 0.505 when fine.
  const double target = s.alt ? param_->getNormalizedDefault()
                              : t - double(float(dy) / float(height()) * fineFactor(s) * dragSensitivity);
  double clamped;
  // An ignored or unchanged move returns without a set, so the host is not told of it.
  if (!clamps_.apply(float(y), t, target, &clamped) || clamped == t) return;
  setFromDrag(clamped);
}

bool UISlider::onMouseWheel(int32_t, int32_t, int32_t, int32_t wheelY, const MouseState& s) {
  const double current = param_->getNormalized();
  const double target = wheelTarget(*param_, current, wheelY, s, wheelSteps);
  // Opened even if the target equals the current value, as when scrolling past an end of the
  // range; the gesture then closes around no set.
  EditGesture gesture(*param_);
  if (target != current) setFromDrag(target);
  return true;
}

void UISlider::onAnimate(double dt, double) {
  // The animation runs toward 1 during a drag and back to 0 afterwards; drawing uses it to shrink
  // the handle.
  const float target = pointerLook(*this) == PointerLook::dragged ? 1.0f : 0.0f;
  if (animateToward(dragAnimation_, target, double(animationRate), dt)) setDirtyWhole(gui::UpdateKind::byFlags);
}

void UISlider::drawBufferedPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth,
                               const ImageRef<RGBA8>& material, const ImageRef<L8>& diffuseOpacity,
                               const ImageRef<L8>& depthOpacity, const ImageRef<L8>& materialOpacity) {
  const int32_t W = diffuse.width, H = diffuse.height;
  const float v = float(param_->getNormalized());
  const float a = dragAnimation_;
  const PointerLook look = pointerLook(*this);

  // Layout: the track ends about half a track width beyond the handle's centre travel.
  const float hb = handleHeightRatio * float(H);
  // Adding 0.5 before truncating rounds to the nearest pixel. With the default ratios, a 40 x 100
  // buffer at rest gives hb = 25, trackW = 8, m = 9, trackH = 82, trackX = 16, hw = 28, hh = 25
  // and hx = 6.
  const int32_t trackW = truncate(float(W) * trackWidthRatio + 0.5f);
  const int32_t m = std::max(0, truncate(float(truncate(hb + 0.5f) - trackW) * 0.5f + 0.5f));
  const int32_t trackH = H - 2 * m;
  const int32_t trackX = truncate(float(W - trackW) * 0.5f + 0.5f);
  const int32_t hw = truncate((1.0f - a * handleShrinkX) * handleWidthRatio * float(W) + 0.5f);
  const int32_t hh = truncate((1.0f - a * handleShrinkY) * hb + 0.5f);
  const int32_t hx = truncate(float(W - hw) * 0.5f + 0.5f);
  // Value 1 puts the handle at the top row. Using the shrunken hh keeps both ends of the travel
  // reachable during a drag. With H = 100 and hh = 25, v = 0.5 gives row 38.
  const int32_t hy = truncate((1.0f - v) * float(H - hh) + 0.5f);
  const bool hasTrack = trackH >= 1 && trackW > 0;
  const bool hasHandle = hh > 0 && hw > 0;

  if (hasTrack) {
    const int32_t x1 = trackX + trackW, y1 = m + trackH;
    graphics::fillRectAlphaL16(depth, trackX, m, x1, y1, trackDepth, 1.0f);
    // The material mask is left alone here, because the track writes no material.
    makeOpaque(diffuseOpacity, {trackX, m, x1, y1});
    makeOpaque(depthOpacity, {trackX, m, x1, y1});
  }

  RGBA8 lit = v >= trailBase ? trailLit : trailLitBelowBase;
  // A drag makes the emission half as strong again, 130 becoming 195; the cap comes before the
  // cast, which would otherwise wrap 300 to 44.
  if (look == PointerLook::dragged) lit.a = uint8_t(std::min(255, lit.a + lit.a / 2));
  int32_t unlitA, unlitB, litA, litB;
  if (trailFollowsHandle) {
    // The travel of the handle's centre, widened by 2 pixels at each end.
    const float half = 0.5f * float(hh), travel = float(H - hh + 4);
    // With H = 100 and hh = 25, half is 12.5 and travel 79, so u = 1 gives row 11, u = 0 row 90
    // and u = 0.5 row 50, level with the handle's centre.
    auto at = [&](float u) { return truncate(half + travel * (1.0f - u) + 0.5f - 2.0f); };
    unlitA = truncate(half + 0.5f - 2.0f);
    unlitB = truncate(half + travel + 0.5f - 2.0f);
    litA = at(v);
    litB = at(trailBase);
  } else {
    // Here the trail spans the track itself, from row H - m at 0 up to row m at 1, and u is
    // clamped so that it cannot leave the track.
    auto at = [&](float u) { return truncate(float(H - m) - float(trackH) * std::min(1.0f, std::max(0.0f, u)) + 0.5f); };
    unlitA = m;
    unlitB = H - m;
    litA = at(v);
    litB = at(trailBase);
  }
  auto fillSpan = [&](int32_t from, int32_t to, RGBA8 colour) {
    if (trackW <= 0) return;
    // The two rows come in either order, since the value may lie above or below trailBase. The
    // later max turns a span that clipping has inverted into an empty one.
    const int32_t y0 = std::max(0, std::min(from, to)), y1 = std::min(H, std::max(from, to));
    graphics::fillRectAlpha(diffuse, trackX, y0, trackX + trackW, std::max(y0, y1), colour, 1.0f);
  };
  fillSpan(unlitA, unlitB, trailUnlit);
  // Painted after the unlit span so that it lies over it.
  fillSpan(litA, litB, lit);

  RGBA8 handle;
  if (trailFollowsHandle) {
    handle = handleDiffuse;
    if (look == PointerLook::hovered) handle.a = brighten(handle.a, 50);
  } else {
    handle = look == PointerLook::dragged   ? handleDiffuseDragged
             : look == PointerLook::hovered ? handleDiffuseHovered
                                            : handleDiffuse;
  }
  // A handle rounded down to nothing leaves the track and trail drawn and skips the rest.
  if (!hasHandle) return;
  const int32_t y0 = hy, y1 = hy + hh, x0 = hx, x1 = hx + hw;
  graphics::fillRectAlpha(diffuse, x0, y0, x1, y1, handle, 1.0f);
  const int32_t mid = (y0 + y1) / 2;
  switch (handleStyle) {
    case SliderHandleStyle::doubleRidge: {
      // Quarter rows are rounded to nearest: y0 = 38 and y1 = 63 give q1 = 44, mid = 50 and q3 =
      // 57. Each band starts on the row where the previous one ends, so no row is written twice.
      const int32_t q1 = (3 * y0 + y1 + 2) / 4, q3 = (y0 + 3 * y1 + 2) / 4;
      fillBand(depth, x0, x1, {y0, q1, 15000, 65535});
      fillBand(depth, x0, x1, {q1, mid, 65535, 51400});
      fillBand(depth, x0, x1, {mid, q3, 51400, 65535});
      fillBand(depth, x0, x1, {q3, y1, 65535, 15000});
      break;
    }
    case SliderHandleStyle::ridge:
      fillBand(depth, x0, x1, {y0, mid, 20000, 50000});
      fillBand(depth, x0, x1, {mid, y1, 50000, 20000});
      break;
    case SliderHandleStyle::groove:
      fillBand(depth, x0, x1, {y0, mid, 50000, 20000});
      fillBand(depth, x0, x1, {mid, y1, 20000, 50000});
      break;
    case SliderHandleStyle::flat:
      graphics::fillRectAlphaL16(depth, x0, y0, x1, y1, 50000, 1.0f);
      break;
    // An unknown style writes no depth, yet the handle still gets its material and opacity below.
    default:
      break;
  }
  graphics::fillRectAlpha(material, x0, y0, x1, y1, handleMaterial, 1.0f);
  for (const ImageRef<L8>* mask : {&diffuseOpacity, &depthOpacity, &materialOpacity}) makeOpaque(*mask, {x0, y0, x1, y1});
}

}  // namespace vexel::pbrwidgets
