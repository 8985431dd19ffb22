/*
 * Shows an image scaled to the element and blended over the diffuse map, with a glow that follows
 * the mouse. onReflow prepares the scaled copy, onAnimate moves a value between 0 and 1 and asks
 * for redraws, and drawPBR combines both, taking the glow from emissionLevel. The source image is
 * kept for the element's lifetime, so each reflow scales from the original and not from an earlier
 * copy.
 */
#include "vexel/pbrwidgets/logo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vexel/core/alloc.h"
#include "vexel/core/object.h"
#include "vexel/graphics/resize.h"
#include "vexel/gui/context.h"

namespace vexel::pbrwidgets {
namespace {

// floor(v / 255) for v in 0..65025.
uint32_t divide255(uint32_t v) { return (v * 32897u) >> 23; }

}  // namespace

UILogo::UILogo(gui::UIContext* context, OwnedImage<RGBA8>* image)
    : UIElement(context, gui::ElementFlags::pbr | gui::ElementFlags::animated), source_(image) {}

UILogo::~UILogo() { destroyObject(source_); }

void UILogo::onReflow() {
  const int32_t w = width(), h = height();
  resized_.setSize(w, h);
  if (w <= 0 || h <= 0) return;
  if (source_->width == w && source_->height == h) {
    // Copied row by row because the two images may have different pitches.
    for (int32_t y = 0; y < h; ++y) std::memcpy(resized_.row(y), source_->row(y), size_t(w) * sizeof(RGBA8));
    return;
  }
  namespace R = graphics;
  if (!R::resizeImage(source_->pixels, source_->width, source_->height, source_->pitch, resized_.pixels, w, h,
                      resized_.pitch, R::ResizeLayout::fourChannel, R::ResizeDataType::uint8, R::ResizeEdge::clamp,
                      R::ResizeFilter::mks2013Blend))
    fatalTrap("logo resize refused");
}

int32_t UILogo::onMouseClick(int32_t, int32_t, int32_t, bool isDoubleClick, const gui::MouseState&) {
  if (!url) return gui::ClickResult::notHandled;
  // A double click arrives after the click that already opened the page.
  if (!isDoubleClick) opener(*url);
  return gui::ClickResult::startDrag;
}

void UILogo::onAnimate(double dt, double) {
  gui::UIContext& c = *context();
  const double target = (c.dragged() == this || c.hovered() == this) ? 1.0 : 0.0;
  // The exponential makes the speed independent of the frame rate: at speed 30 and a dt of 1/60 s,
  // e is about 0.61, so a hover takes the value from 0 to about 0.39 in one step.
  const double e = std::exp(-double(animationSpeed) * dt);
  const float candidate = float(double(animation_) * e + target * (1.0 - e));
  // Smaller steps are dropped, which ends the redraws once the value is close to its target.
  if (std::fabs(candidate - animation_) > 0.001f) {
    animation_ = candidate;
    setDirtyWhole(gui::UpdateKind::byFlags);
  }
}

uint8_t UILogo::emissionLevel() const {
  // The added 0.5 makes the truncation below round to nearest.
  const float e = float(emissiveHovered) * animation_ + float(emissiveIdle) * (1.0f - animation_) + 0.5f;
  return uint8_t(std::clamp(int32_t(e), 0, 255));
}

void UILogo::drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>&, const ImageRef<RGBA8>&, int32_t areaCount,
                     const IntRect* areas) {
  for (int32_t i = 0; i < areaCount; ++i) {
    // Rows are accessed directly below, so the area is clipped to both images first.
    const IntRect r = areas[i].intersected({0, 0, std::min(resized_.width, diffuse.width),
                                            std::min(resized_.height, diffuse.height)});
    if (r.empty()) continue;
    const uint32_t e = emissionLevel();
    for (int32_t y = r.y0; y < r.y1; ++y) {
      const RGBA8* s = resized_.row(y);
      RGBA8* d = diffuse.row(y);
      for (int32_t x = r.x0; x < r.x1; ++x) {
        // The weights a and na add up to 255, so each colour sum stays within the 65025 that
        // divide255 accepts.
        const uint32_t a = s[x].a, na = 255 - a;
        RGBA8& p = d[x];
        p.r = uint8_t(divide255(s[x].r * a + p.r * na));
        p.g = uint8_t(divide255(s[x].g * a + p.g * na));
        p.b = uint8_t(divide255(s[x].b * a + p.b * na));
        // The blended alpha is then scaled by the glow: an opaque pixel gives 255, and with e = 40
        // and no base glow (255 * 40 + 128) >> 8 = 40.
        const uint32_t alpha = divide255(a * a + p.a * na);
        // With a base glow the sum can pass a byte: it saturates instead of wrapping.
        p.a = uint8_t(std::min<uint32_t>(255, (alpha * e + 256u * emissiveBase + 128u) >> 8));
      }
    }
  }
}

}  // namespace vexel::pbrwidgets
