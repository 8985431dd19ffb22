/*
 * Fits both pictures to the element's size on reflow, so drawing only picks one and blends it. A
 * click opens a parameter edit, sets the new value and disarms the switch; the end of the drag
 * closes the edit and arms it again, so a second click in between opens no second edit.
 */
#include "vexel/flatwidgets/flatswitch.h"

#include <utility>

#include "vexel/graphics/picture.h"
#include "vexel/graphics/resize.h"

namespace vexel::flatwidgets {

UIImageSwitch::UIImageSwitch(gui::UIContext* context, client::BoolParameter* param,
                             const OwnedImage<RGBA8>* imageOn, const OwnedImage<RGBA8>* imageOff)
    : UIElement(context, gui::ElementFlags::raw),
      param_(*param),
      listener_(*this, *param),
      imageOn_(imageOn),
      imageOff_(imageOff) {}

void UIImageSwitch::onReflow() {
  namespace G = graphics;
  for (auto [from, to] : {std::pair{imageOn_, &resizedOn_}, std::pair{imageOff_, &resizedOff_}}) {
    // The size is set before view() is taken, so that the fit works on the new dimensions.
    to->setSize(width(), height());
    G::fitPicture(from->view(), to->view(), G::ResizeLayout::rgba, G::ResizeDataType::uint8Srgb,
                  G::ResizeFilter::mks2013Blend);
  }
}

void UIImageSwitch::onMouseEnter() {
  param_.beginParamHover();
  setDirtyWhole(gui::UpdateKind::byFlags);
}

void UIImageSwitch::onMouseExit() {
  param_.endParamHover();
  setDirtyWhole(gui::UpdateKind::byFlags);
}

int32_t UIImageSwitch::onMouseClick(int32_t, int32_t, int32_t, bool, const gui::MouseState& s) {
  if (!armed_) return gui::ClickResult::notHandled;
  // The gesture stays open until the drag this click starts has ended.
  param_.beginParamEdit();
  // An alt-click on a switch already at its default sets the same value again, yet still opens the
  // edit and starts the drag.
  param_.setFromGUI(s.alt ? param_.defaultValue() : !param_.value());
  armed_ = false;
  return gui::ClickResult::startDrag;
}

void UIImageSwitch::onStopDrag() {
  param_.endParamEdit();
  armed_ = true;
}

void UIImageSwitch::drawRaw(const ImageRef<RGBA8>& image, int32_t areaCount, const IntRect* areas) {
  const ImageRef<RGBA8> picture = (getState() ? resizedOn_ : resizedOff_).view();
  for (int32_t i = 0; i < areaCount; ++i) graphics::blendPicture(image, areas[i], picture);
}

}  // namespace vexel::flatwidgets
