#pragma once
// A line of text centred on its rectangle, drawn on the diffuse map with a font; its
// colour's alpha is the emission written with it. Made clickable, it brightens while
// hovered or held and opens its address.
#include <cstdint>
#include <string_view>

#include "vexel/graphics/font.h"
#include "vexel/gui/element.h"
#include "vexel/pbrwidgets/webpage.h"

namespace vexel::pbrwidgets {

using gui::ImageRef;
using gui::IntRect;
using gui::L16;
using gui::RGBA8;

// Text centred on an element of elementWidth x elementHeight, in every area of the target (the
// target cropped to the element, areas relative to it), as a label draws it.
void drawCentredText(const ImageRef<RGBA8>& target, int32_t areaCount, const IntRect* areas, graphics::Font& font,
                     std::string_view text, float size, float letterSpacing, RGBA8 colour, int32_t elementWidth,
                     int32_t elementHeight);

class UILabel : public gui::UIElement {
 public:
  static constexpr gui::MouseCursor kLinkCursor = 1;

  // The font and the text must outlive the label.
  UILabel(gui::UIContext* context, graphics::Font* font, std::string_view text);

  void onMouseEnter() override { onHoverChange(); }
  void onMouseExit() override { onHoverChange(); }
  int32_t onMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick, const gui::MouseState& state) override;
  void onBeginDrag() override { onHoverChange(); }
  void onStopDrag() override { onHoverChange(); }
  void drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth, const ImageRef<RGBA8>& material,
               int32_t areaCount, const IntRect* areas) override;

  virtual graphics::Font* getFont() { return font_; }
  virtual void setFont(graphics::Font* font);
  virtual std::string_view getText() { return text_; }
  virtual void setText(std::string_view text);
  virtual float getTextSize() { return textSize_; }
  virtual void setTextSize(float size);
  virtual float getLetterSpacing() { return letterSpacing_; }
  virtual void setLetterSpacing(float spacing);
  virtual RGBA8 getTextColor() { return textColor_; }
  virtual void setTextColor(RGBA8 colour);

  // The glyphs' colour in the next drawing: held wins over hovered.
  RGBA8 drawColor() const;

  bool clickable = false;
  const WebAddress* url = &kPlaceholderAddress;
  WebPageOpener opener = openWebPage;

  static constexpr WebAddress kPlaceholderAddress{"https://example.org"};

 private:
  void onHoverChange();

  graphics::Font* font_;
  std::string_view text_;
  float textSize_ = 16.0f;
  float letterSpacing_ = 0.0f;
  RGBA8 textColor_{0, 0, 0, 0};
};

}  // namespace vexel::pbrwidgets
