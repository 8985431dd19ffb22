#pragma once
// Elements that draw into buffers of their own, only when their content changed, and are
// composited from those buffers onto the shared layers for every dirty area of a frame.
// A subclass implements one drawing operation that receives the buffers.
#include <atomic>
#include <cstdint>

#include "vexel/graphics/image.h"
#include "vexel/gui/element.h"

namespace vexel::gui {

using graphics::L8;
using graphics::OwnedImage;

// An RGBA8 colour buffer and an opacity mask blended onto the raw layer. Opacity 0 leaves
// the layer untouched, 255 replaces it with the buffer.
class UIBufferedElementRaw : public UIElement {
 public:
  using UIElement::UIElement;

  // Any thread: the buffer is redrawn at the next frame that draws the element.
  void setDirtyWhole(int32_t kind) override;
  void setDirtyRect(const IntRect& r, int32_t kind) override;
  void drawRaw(const ImageRef<RGBA8>& image, int32_t areaCount, const IntRect* areas) override;

  // From then on a redraw without a size change starts from the previous content.
  virtual void keepBufferBetweenRedraws() { clearBeforeRedraw_ = false; }
  // Draws the whole content; the buffers have the element's size.
  virtual void drawBufferedRaw(const ImageRef<RGBA8>& colour, const ImageRef<L8>& opacity) = 0;

 private:
  OwnedImage<RGBA8> colourBuffer_;
  OwnedImage<L8> opacityMask_;
  // Set before the rectangle is listed, so a frame that pulls the rectangle also sees it.
  std::atomic<bool> bufferDirty_{false};
  bool clearBeforeRedraw_ = true;
};

// Diffuse, depth and material buffers with an opacity mask each, blended into the maps.
class UIBufferedElementPBR : public UIElement {
 public:
  using UIElement::UIElement;

  void setDirtyWhole(int32_t kind) override;
  void setDirtyRect(const IntRect& r, int32_t kind) override;
  void drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth, const ImageRef<RGBA8>& material,
               int32_t areaCount, const IntRect* areas) override;

  // Starts from cleared buffers every time: neutral grey, depth 15000, opacity 0.
  virtual void drawBufferedPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth,
                               const ImageRef<RGBA8>& material, const ImageRef<L8>& diffuseOpacity,
                               const ImageRef<L8>& depthOpacity, const ImageRef<L8>& materialOpacity) = 0;

 private:
  OwnedImage<RGBA8> diffuseBuffer_;
  OwnedImage<L16> depthBuffer_;
  OwnedImage<RGBA8> materialBuffer_;
  OwnedImage<L8> diffuseOpacity_;
  OwnedImage<L8> depthOpacity_;
  OwnedImage<L8> materialOpacity_;
  std::atomic<bool> bufferDirty_{false};
};

}  // namespace vexel::gui
