/*
 * Keeps an element's drawing in private buffers and blends them onto the shared layers. The dirty
 * setters raise an atomic flag and then pass the mark to UIElement; the next draw call takes the
 * flag, has the subclass redraw if needed, and blends the requested areas either way. The raw
 * class handles one colour buffer with a mask, the PBR class three maps with a mask each.
 */
#include "vexel/gui/bufferedelement.h"

#include <algorithm>

#include "vexel/graphics/draw.h"

namespace vexel::gui {
namespace {

template <typename P>
void fill(const ImageRef<P>& image, P value) {
  for (int32_t y = 0; y < image.height; ++y) std::fill_n(image.row(y), image.width, value);
}

// Sizes the buffer to the element; true when its size changed.
template <typename P>
bool fitTo(OwnedImage<P>& buffer, int32_t width, int32_t height) {
  if (buffer.width == width && buffer.height == height) return false;
  buffer.setSize(width, height);
  return true;
}

// Where the mask is not 0, the target pixel moves toward the buffer's by the mask.
template <typename P, typename Blend>
void blendAreas(const ImageRef<P>& target, const OwnedImage<P>& buffer, const OwnedImage<L8>& mask,
                int32_t areaCount, const IntRect* areas, Blend blend) {
  const IntRect bounds{0, 0, std::min(target.width, buffer.width), std::min(target.height, buffer.height)};
  // Target and buffer are read at the same coordinates, so both share one origin. An area listed
  // twice is blended twice: opacity 128 would then move a pixel about three quarters of the way
  // instead of half, so areas should be disjoint.
  for (int32_t i = 0; i < areaCount; ++i) {
    const IntRect a = areas[i].intersected(bounds);
    for (int32_t y = a.y0; y < a.y1; ++y) {
      P* t = target.row(y);
      const P* b = buffer.row(y);
      const L8* o = mask.row(y);
      for (int32_t x = a.x0; x < a.x1; ++x)
        if (o[x] != 0) t[x] = blend(t[x], b[x], o[x]);
    }
  }
}

RGBA8 blend8(RGBA8 t, RGBA8 b, L8 o) { return graphics::blendCoverage(t, b, o); }
// An 8-bit opacity as a 16-bit coverage: o x 257 spans 0..65535.
L16 blend16(L16 t, L16 b, L8 o) { return graphics::blendCoverage(t, b, uint32_t(o) * 257u); }

}  // namespace

// The release store pairs with the acquire exchange in drawRaw. In the opposite order a frame
// could take the area, find the flag still clear and blend the old content.
void UIBufferedElementRaw::setDirtyWhole(int32_t kind) {
  bufferDirty_.store(true, std::memory_order_release);
  UIElement::setDirtyWhole(kind);
}

// The rectangle only narrows what is reported to UIElement; the flag still makes the whole buffer
// redraw.
void UIBufferedElementRaw::setDirtyRect(const IntRect& r, int32_t kind) {
  bufferDirty_.store(true, std::memory_order_release);
  UIElement::setDirtyRect(r, kind);
}

void UIBufferedElementRaw::drawRaw(const ImageRef<RGBA8>& image, int32_t areaCount, const IntRect* areas) {
  const int32_t w = width(), h = height();
  // Both buffers are fitted, whatever the first one did.
  const bool colourResized = fitTo(colourBuffer_, w, h);
  const bool maskResized = fitTo(opacityMask_, w, h);
  const bool resized = colourResized || maskResized;
  // Taken before drawing: a mark that arrives meanwhile asks for the next redraw.
  const bool dirty = bufferDirty_.exchange(false, std::memory_order_acquire) || resized;
  if (dirty) {
    // After keepBufferBetweenRedraws the old pixels and mask stay for the subclass to build on,
    // but a new size still forces a clear.
    if (resized || clearBeforeRedraw_) {
      fill<L8>(opacityMask_.view(), 0);
      fill<RGBA8>(colourBuffer_.view(), {0, 0, 0, 255});
    }
    drawBufferedRaw(colourBuffer_.view(), opacityMask_.view());
  }
  blendAreas(image, colourBuffer_, opacityMask_, areaCount, areas, blend8);
}

void UIBufferedElementPBR::setDirtyWhole(int32_t kind) {
  bufferDirty_.store(true, std::memory_order_release);
  UIElement::setDirtyWhole(kind);
}

void UIBufferedElementPBR::setDirtyRect(const IntRect& r, int32_t kind) {
  bufferDirty_.store(true, std::memory_order_release);
  UIElement::setDirtyRect(r, kind);
}

void UIBufferedElementPBR::drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth,
                                   const ImageRef<RGBA8>& material, int32_t areaCount, const IntRect* areas) {
  const int32_t w = width(), h = height();
  bool resized = fitTo(diffuseBuffer_, w, h);
  // The diffuse buffer's size stands for all six, which holds because they are resized only here
  // and together. A buffer added to the class has to be fitted here as well.
  if (resized) {
    fitTo(depthBuffer_, w, h);
    fitTo(materialBuffer_, w, h);
    fitTo(diffuseOpacity_, w, h);
    fitTo(depthOpacity_, w, h);
    fitTo(materialOpacity_, w, h);
  }
  // The exchange stands on the left so that it runs even after a resize; behind the || it would be
  // skipped and the flag would cause a second redraw next frame.
  if (bufferDirty_.exchange(false, std::memory_order_acquire) || resized) {
    fill<L8>(diffuseOpacity_.view(), 0);
    fill<L8>(depthOpacity_.view(), 0);
    fill<L8>(materialOpacity_.view(), 0);
    fill<RGBA8>(diffuseBuffer_.view(), {128, 128, 128, 0});
    fill<L16>(depthBuffer_.view(), 15000);
    fill<RGBA8>(materialBuffer_.view(), {128, 255, 128, 255});
    // A subclass can affect a single map by raising only that map's opacity, since the others stay
    // at 0 and leave their layers untouched.
    drawBufferedPBR(diffuseBuffer_.view(), depthBuffer_.view(), materialBuffer_.view(), diffuseOpacity_.view(),
                    depthOpacity_.view(), materialOpacity_.view());
  }
  blendAreas(diffuse, diffuseBuffer_, diffuseOpacity_, areaCount, areas, blend8);
  blendAreas(depth, depthBuffer_, depthOpacity_, areaCount, areas, blend16);
  blendAreas(material, materialBuffer_, materialOpacity_, areaCount, areas, blend8);
}

}  // namespace vexel::gui
