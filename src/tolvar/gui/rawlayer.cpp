/*
 * Keeps a copy of a source picture scaled to the element and composites that copy into the dirty
 * areas. Both layers call refit() at the start of each draw, so scaling happens only when the size
 * differs from the cached copy. The raw layer then blends by the picture's alpha mode, while the
 * diffuse layer uses alpha as coverage and clears the map's own alpha.
 */
#include "tolvar/gui/rawlayer.h"

#include <algorithm>

#include "vexel/core/convert.h"
#include "vexel/graphics/draw.h"
#include "vexel/graphics/picture.h"
#include "vexel/graphics/resize.h"

namespace tolvar::gui {
namespace {

namespace G = vexel::graphics;

// Refits `resized` when the element's size changed; true when it did.
bool refit(const OwnedImage<RGBA8>& source, OwnedImage<RGBA8>& resized, int32_t w, int32_t h, int32_t layout,
           int32_t dataType) {
  // Only the size is compared, so new pixels in a source picture do not show until the element's
  // size changes.
  if (resized.width == w && resized.height == h) return false;
  resized.setSize(w, h);
  G::fitPicture(source.view(), resized.view(), layout, dataType, G::ResizeFilter::mks2013Blend);
  return true;
}

// Scales each channel's distance from the pixel's luma and leaves alpha alone. The weights sum to
// 1, so greys stay put. At saturation 0.5, (200, 100, 50) has luma 117.65 and its red becomes 159.
// It works in place, so a second run on the same copy would compound the effect.
void saturate(const OwnedImage<RGBA8>& image, float saturation) {
  auto channel = [](float v) { return uint8_t(std::clamp(vexel::saturateToInt32(v + 0.5f), 0, 255)); };
  for (int32_t y = 0; y < image.height; ++y)
    for (RGBA8* p = image.row(y); p < image.row(y) + image.width; ++p) {
      const float l = 0.2126f * float(p->r) + 0.7152f * float(p->g) + 0.0722f * float(p->b);
      p->r = channel((float(p->r) - l) * saturation + l);
      p->g = channel((float(p->g) - l) * saturation + l);
      p->b = channel((float(p->b) - l) * saturation + l);
    }
}

// floor(v / 255) for v up to 255 x 255.
uint32_t divide255(uint32_t v) { return (v * 32897u) >> 23; }

}  // namespace

UIRawLayer::UIRawLayer(vexel::gui::UIContext* context, const OwnedImage<RGBA8>* source)
    : UIElement(context, vexel::gui::ElementFlags::raw), source_(source) {}

void UIRawLayer::drawRaw(const ImageRef<RGBA8>& image, int32_t areaCount, const IntRect* areas) {
  const int32_t layout = premultiplied ? G::ResizeLayout::rgbaPremultiplied : G::ResizeLayout::rgba;
  if (refit(*source_, resized_, width(), height(), layout, G::ResizeDataType::uint8Srgb) && saturation != 1.0f)
    saturate(resized_, saturation);
  for (int32_t i = 0; i < areaCount; ++i) {
    if (!premultiplied) {
      G::blendPicture(image, areas[i], resized_.view());
      continue;
    }
    const IntRect r = areas[i].intersected({0, 0, std::min(image.width, resized_.width),
                                            std::min(image.height, resized_.height)});
    for (int32_t y = r.y0; y < r.y1; ++y)
      for (int32_t x = r.x0; x < r.x1; ++x) {
        const RGBA8 s = resized_.at(x, y);
        RGBA8& d = image.at(x, y);
        // A source channel of 64 with alpha 128 over 200 keeps 127/255 of the latter, 99, and
        // yields 163.
        const uint32_t keep = 255u - s.a;
        // Channels above alpha (not premultiplied data) saturate instead of wrapping.
        auto mix = [keep](uint8_t sc, uint8_t dc) { return uint8_t(std::min(255u, sc + divide255(dc * keep))); };
        d = {mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b), mix(s.a, d.a)};
      }
  }
}

UIDiffuseLayer::UIDiffuseLayer(vexel::gui::UIContext* context, const OwnedImage<RGBA8>* source)
    : UIElement(context, vexel::gui::ElementFlags::pbr), source_(source) {}

void UIDiffuseLayer::drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>&, const ImageRef<RGBA8>&,
                             int32_t areaCount, const IntRect* areas) {
  refit(*source_, resized_, width(), height(), G::ResizeLayout::fourChannel, G::ResizeDataType::uint8);
  for (int32_t i = 0; i < areaCount; ++i) {
    const IntRect r = areas[i].intersected({0, 0, std::min(diffuse.width, resized_.width),
                                            std::min(diffuse.height, resized_.height)});
    for (int32_t y = r.y0; y < r.y1; ++y)
      for (int32_t x = r.x0; x < r.x1; ++x) {
        RGBA8& d = diffuse.at(x, y);
        d = G::blendCoverage(d, resized_.at(x, y), resized_.at(x, y).a);
        // Alpha in this map carries emission, so the blended value must not remain. This also puts
        // out any glow beneath transparent parts of the picture.
        d.a = 0;
      }
  }
}

}  // namespace tolvar::gui
