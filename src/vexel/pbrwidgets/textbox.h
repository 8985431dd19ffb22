#pragma once
// A minimal one-line text entry on the diffuse map: a filled box with centred text. A click
// makes it editable; letters, digits and space append, backspace removes the last byte, and
// editing stops when the mouse leaves.
#include <cstdint>
#include <string_view>

#include "vexel/core/vec.h"
#include "vexel/graphics/font.h"
#include "vexel/gui/element.h"

namespace vexel::pbrwidgets {

using graphics::ImageRef;
using graphics::IntRect;
using graphics::L16;
using graphics::RGBA8;

class UITextBox : public gui::UIElement {
 public:
  int32_t textSize = 0;
  RGBA8 textColor{0, 0, 0, 0};  // alpha: the emission
  RGBA8 backgroundColor{0, 0, 0, 0};

  // The font is not owned.
  UITextBox(gui::UIContext* context, graphics::Font* font);

  void onMouseEnter() override { setDirtyWhole(gui::UpdateKind::byFlags); }
  void onMouseExit() override;
  int32_t onMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick, const gui::MouseState& s) override;
  bool onKeyDown(int32_t key) override;
  void drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth, const ImageRef<RGBA8>& material,
               int32_t areaCount, const IntRect* areas) override;

  std::string_view getText() const { return {text_.begin(), text_.size()}; }
  bool active() const { return active_; }

 private:
  graphics::Font* font_;
  bool active_ = false;
  vexel::Vec<char> text_;
};

}  // namespace vexel::pbrwidgets
