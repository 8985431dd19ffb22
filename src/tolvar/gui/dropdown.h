#pragma once
// A list that selects one value of an integer parameter. Its rectangle is the whole open
// list, one row per value; closed, only the top row shows the current value and takes the
// mouse. Rows show the item texts, or bands of a background image laid out row by row.
#include <cstdint>
#include <string_view>

#include "vexel/graphics/font.h"
#include "vexel/graphics/image.h"
#include "vexel/gui/bufferedelement.h"
#include "vexel/pbrwidgets/widgetbehaviour.h"

namespace tolvar::gui {

using vexel::client::IntegerParameter;
using vexel::graphics::ImageRef;
using vexel::graphics::IntRect;
using vexel::graphics::L8;
using vexel::graphics::OwnedImage;
using vexel::graphics::RGBA8;
using vexel::gui::MouseState;

class UIDropdown : public vexel::gui::UIBufferedElementRaw {
 public:
  RGBA8 rowColor{13, 10, 7, 240};
  RGBA8 rowColorHovered{145, 127, 104, 240};  // the hovered row of the open list
  RGBA8 rowColorCurrent{100, 87, 68, 240};    // the current value's row, and the closed row under the mouse
  bool drawLabels = true;
  float fontSize = 13.0f;
  RGBA8 textColor{210, 210, 210, 230};

  // labels[i] names value min + i; the texts, the font and the parameter are not owned.
  // A value without a label shows an empty row.
  UIDropdown(vexel::gui::UIContext* context, vexel::graphics::Font* font, IntegerParameter* param,
             int32_t labelCount, const std::string_view* labels);
  ~UIDropdown() override;

  void onReflow() override;
  bool containsPoint(int32_t x, int32_t y) override;
  void onMouseEnter() override;
  void onMouseExit() override;
  int32_t onMouseClick(int32_t x, int32_t y, int32_t button, bool isDoubleClick, const MouseState& s) override;
  bool onMouseWheel(int32_t x, int32_t y, int32_t wheelX, int32_t wheelY, const MouseState& s) override;
  void onMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy, const MouseState& s) override;
  void onFocusExit() override;
  void drawBufferedRaw(const ImageRef<RGBA8>& colour, const ImageRef<L8>& opacity) override;

  // Takes ownership of an image whose rows hold the look of every row in value order,
  // top to bottom; it replaces the labels and is fitted to the rows now and at each reflow.
  // A later image replaces the earlier one.
  virtual void setBackgroundImage(OwnedImage<RGBA8>* image);

  bool isOpen() const { return isOpen_; }
  // Number of values, max - min + 1.
  int32_t rowCount() const;
  // Rows are whole pixels high; 0 when the element is shorter than its number of values.
  int32_t rowHeight() const;
  // The row of an element y coordinate, or -1 for none (below the last row, or no rows).
  int32_t rowAt(int32_t y) const;

 private:
  void setOpen(bool open);
  void select(int32_t offset);
  void resetToDefault();
  int32_t currentOffset() const;
  void drawBand(const ImageRef<RGBA8>& colour, int32_t row, int32_t band, int32_t rowHeight);

  IntegerParameter* param_;
  vexel::pbrwidgets::RedrawOnChange listener_;
  vexel::graphics::Font* font_;
  bool isOpen_ = false;
  int32_t mouseY_ = -1;
  int32_t labelCount_;
  const std::string_view* labels_;
  OwnedImage<RGBA8>* backgroundImage_ = nullptr;
  OwnedImage<RGBA8>* backgroundResized_ = nullptr;
};

}  // namespace tolvar::gui
