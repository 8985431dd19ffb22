/*
 * Shows a parameter's value as text in a panel that appears during GUI edits. The listener
 * callbacks, which may run on any thread, touch just the atomics editCount_ and changed_;
 * onAnimate picks these up, formats the text and moves visibility_. drawBufferedPBR derives the
 * whole look from visibility_: the panel slides up during the first half, and the inner box grows
 * to full size during the second.
 */
#include "vexel/pbrwidgets/paramhint.h"

#include <algorithm>
#include <cstring>

#include "vexel/core/convert.h"
#include "vexel/graphics/draw.h"

namespace vexel::pbrwidgets {
namespace {

uint8_t mixChannel(uint8_t from, uint8_t to, float m) {
  // m can be negative here, so the result may leave the byte range and is clamped: 90 towards 245
  // at m = -0.5 gives 13.
  return uint8_t(std::clamp(saturateToInt32(float(from) * (1.0f - m) + float(to) * m + 0.5f), 0, 255));
}

RGBA8 mix(RGBA8 from, RGBA8 to, float m) {
  return {mixChannel(from.r, to.r, m), mixChannel(from.g, to.g, m), mixChannel(from.b, to.b, m),
          mixChannel(from.a, to.a, m)};
}

}  // namespace

UIParamHint::UIParamHint(gui::UIContext* context, client::Parameter* param, graphics::Font* font)
    : UIBufferedElementPBR(context, gui::ElementFlags::pbr | gui::ElementFlags::animated),
      param_(*param),
      font_(font) {
  // The parameter now holds a pointer to this object, which the destructor must withdraw.
  listenTo(param_, this);
}

UIParamHint::~UIParamHint() { stopListening(param_, this); }

void UIParamHint::onParameterChanged(client::Parameter*) {
  // A change counts just while an edit is open, so onBeginParameterEdit has to arrive first.
  // Several changes between two frames merge into one flag.
  if (editCount_.load() > 0) changed_.store(1);
}

void UIParamHint::formatText() {
  param_.toDisplay(buffer_, 128);
  const size_t n = std::strlen(buffer_);
  buffer_[n] = ' ';
  const client::Text label = param_.label();
  // Leaves space for the separator and the final zero. The value text ends within 128 bytes, so
  // this cannot underflow: "-12.0" with the label "dB" has room for 249 and becomes "-12.0 dB", 8
  // characters.
  const size_t room = sizeof buffer_ - 1 - (n + 1);
  const size_t length = std::min(label.length, room);
  if (length > 0) std::memcpy(buffer_ + n + 1, label.chars, length);
  textLength_ = n + 1 + length;
  buffer_[textLength_] = 0;
}

void UIParamHint::onAnimate(double dt, double) {
  bool redraw = false;
  // Reading and clearing in one step keeps a change that arrives during formatting for the next
  // frame.
  if (changed_.exchange(0) != 0) {
    timeSinceChange_ = 0.0;
    formatText();
    redraw = true;
  }
  const float target = holdTime > timeSinceChange_ || editCount_.load() > 0 ? 1.0f : 0.0f;
  if (visibility_ < target) {
    // The fade is linear and stops exactly on its target, which ends the redraws: at the default
    // 0.15 s, a dt of 0.03 adds 0.2 per frame.
    visibility_ = float(std::min(double(target), double(visibility_) + dt / fadeInTime));
    redraw = true;
  } else if (visibility_ > target) {
    visibility_ = float(std::max(double(target), double(visibility_) - dt / fadeOutTime));
    redraw = true;
  }
  if (redraw) setDirtyWhole(gui::UpdateKind::byFlags);
  timeSinceChange_ += dt;
}

void UIParamHint::drawBufferedPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth,
                                  const ImageRef<RGBA8>& material, const ImageRef<L8>& diffuseOpacity,
                                  const ImageRef<L8>& depthOpacity, const ImageRef<L8>& materialOpacity) {
  const float W = float(diffuse.width), H = float(diffuse.height);
  const float p = std::clamp(2.0f * visibility_, 0.0f, 1.0f);
  const float top = H - p * H;
  graphics::fillRectFloat(material, 0, 0, W, top, backgroundMaterial, backgroundMaterialStrength);
  if (diffuse.width == 0 || top == H) return;
  // Runs from 0 to 1 over the second half and is negative before that: visibility 0.25 gives -0.5,
  // 0.75 gives 0.5.
  const float m = 2.0f * visibility_ - 1.0f;
  graphics::fillRectFloatL16(depth, 0, top, W, H, 0, 1.0f);
  graphics::fillRectFloat(diffuse, 0, top, W, H, panelColor, 1.0f);
  const float s = 0.8f + 0.2f * m;
  const float bx0 = (1.0f - s) * W / 2.0f, by0 = (1.0f - s) * H / 2.0f, bx1 = W - bx0, by1 = H - by0;
  // The box is cut off at the panel's top edge while the panel is still sliding in.
  const float cx0 = bx0, cy0 = std::max(by0, top), cx1 = bx1, cy1 = std::min(by1, H);
  const int32_t ix0 = saturateToInt32(cx0 + 0.5f), iy0 = saturateToInt32(cy0 + 0.5f);
  const int32_t ix1 = saturateToInt32(cx1 + 0.5f), iy1 = saturateToInt32(cy1 + 0.5f);
  if (ix0 >= ix1 || iy0 >= iy1) return;
  // Below half visibility the interpolation leaves the depth range: the box is not raised.
  const float depthMix = float(boxDepthFrom) + (float(boxDepthTo) - float(boxDepthFrom)) * m;
  const L16 boxDepth = L16(std::clamp(saturateToInt32(depthMix), 0, 65535));
  graphics::fillRectFloatL16(depth, cx0, cy0, cx1, cy1, boxDepth, 1.0f);
  graphics::fillRectFloat(material, cx0, cy0, cx1, cy1, boxMaterial, 1.0f);
  graphics::fillRectFloat(diffuse, cx0, cy0, cx1, cy1, mix(boxColorFrom, boxColorTo, m), 1.0f);

  const ImageRef<RGBA8> box = diffuse.crop({ix0, iy0, ix1, iy1});
  const float size = s * textSize;
  graphics::IntRect xBox{};
  {
    LockGuard guard(font_->lock());
    font_->forEachGlyph("x", size, 0.0f, 0.0f, 0.0f, graphics::Font::measureCallback, &xBox);
  }
  const float halfX = float(-xBox.y0) / 2.0f;
  const float x = float(box.width) - (bx1 - bx0) / 2.0f;
  // Measured from the bottom because the crop may lack the box's upper part, so the text stays
  // centred on the uncut box. Half the height of an "x" moves the baseline down, which keeps the
  // line steady whatever letters it holds.
  const float y = float(box.height) - (by1 - by0) / 2.0f + halfX;
  graphics::fillText(box, *font_, text(), size, 0.0f, mix(textColorFrom, textColorTo, m), x, y,
                     graphics::HorizontalPlacement::centre, graphics::VerticalPlacement::baseline,
                     {0, 0, box.width, box.height});
  // Opacity follows the slide, not the zoom: visibility 0.25 gives 128, and from 0.5 on it is 255.
  const uint8_t opacity = uint8_t(std::clamp(saturateToInt32(p * 255.0f + 0.5f), 0, 255));
  for (const ImageRef<L8>* mask : {&diffuseOpacity, &depthOpacity, &materialOpacity})
    for (int32_t yy = 0; yy < mask->height; ++yy) std::memset(mask->row(yy), opacity, size_t(mask->width));
}

}  // namespace vexel::pbrwidgets
