#pragma once
// The maker's emblem on the diffuse map: laid over the base colour by its own alpha, and
// glowing up while the mouse is over it or holds it. A click opens the maker's page.
#include <cstdint>

#include "vexel/graphics/image.h"
#include "vexel/gui/element.h"
#include "vexel/pbrwidgets/webpage.h"

namespace vexel::pbrwidgets {

using graphics::OwnedImage;
using gui::ImageRef;
using gui::IntRect;
using gui::L16;
using gui::RGBA8;

class UILogo : public gui::UIElement {
 public:
  // Takes ownership of image (from createObject).
  UILogo(gui::UIContext* context, OwnedImage<RGBA8>* image);
  ~UILogo() override;

  void onReflow() override;
  int32_t onMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick, const gui::MouseState& state) override;
  void drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth, const ImageRef<RGBA8>& material,
               int32_t areaCount, const IntRect* areas) override;
  void onAnimate(double dt, double time) override;

  // The glow level of a drawing: idle to hovered by the animation value.
  uint8_t emissionLevel() const;
  float animation() const { return animation_; }
  const OwnedImage<RGBA8>& resizedImage() const { return resized_; }

  const WebAddress* url = &kPlaceholderAddress;  // null: clicks are not handled
  WebPageOpener opener = openWebPage;
  float animationSpeed = 30.0f;
  uint8_t emissiveBase = 0;
  uint8_t emissiveHovered = 40;
  uint8_t emissiveIdle = 0;

  static constexpr WebAddress kPlaceholderAddress{"https://example.org"};

 private:
  float animation_ = 0.0f;
  OwnedImage<RGBA8>* source_;
  OwnedImage<RGBA8> resized_;
};

}  // namespace vexel::pbrwidgets
