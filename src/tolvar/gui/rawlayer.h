#pragma once
// Pictures fitted to their element at the first drawing after a size change: UIRawLayer
// alpha-blends one onto the raw layer (straight or premultiplied, with an optional saturation
// change), UIDiffuseLayer onto the diffuse map with no emission. Neither takes the mouse.
#include <cstdint>

#include "vexel/gui/element.h"

namespace tolvar::gui {

using vexel::graphics::ImageRef;
using vexel::graphics::IntRect;
using vexel::graphics::L16;
using vexel::graphics::OwnedImage;
using vexel::graphics::RGBA8;

class UIRawLayer : public vexel::gui::UIElement {
 public:
  bool premultiplied = false;  // false: the picture has straight alpha
  float saturation = 1.0f;     // applied once per fitting

  // The picture is not owned.
  UIRawLayer(vexel::gui::UIContext* context, const OwnedImage<RGBA8>* source);

  bool containsPoint(int32_t, int32_t) override { return false; }
  void drawRaw(const ImageRef<RGBA8>& image, int32_t areaCount, const IntRect* areas) override;

 private:
  const OwnedImage<RGBA8>* source_;
  OwnedImage<RGBA8> resized_;
};

class UIDiffuseLayer : public vexel::gui::UIElement {
 public:
  // The picture is not owned.
  UIDiffuseLayer(vexel::gui::UIContext* context, const OwnedImage<RGBA8>* source);

  bool containsPoint(int32_t, int32_t) override { return false; }
  void drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth, const ImageRef<RGBA8>& material,
               int32_t areaCount, const IntRect* areas) override;

 private:
  const OwnedImage<RGBA8>* source_;
  OwnedImage<RGBA8> resized_;
};

}  // namespace tolvar::gui
