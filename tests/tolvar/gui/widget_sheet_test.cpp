// One lit sheet of the widgets through the whole frame pipeline and the compositor: a knob in
// each of the editor's nine looks (the values the editor applies), a switch off and on, the
// slider and a push-button row.
#include <gtest/gtest.h>

#include <cmath>

#include "halverd/knob_looks.h"
#include "tolvar/gui/pushradio.h"
#include "vexel/gui/pbr_testkit.h"
#include "vexel/pbrwidgets/knob.h"
#include "vexel/pbrwidgets/onoffswitch.h"
#include "vexel/pbrwidgets/slider.h"
#include "vexel/pbrwidgets/widget_testkit.h"

namespace tolvar::gui {
namespace {

using vexel::createObject;
using vexel::graphics::OwnedImage;
using vexel::pbrwidgets::UIKnob;
using vexel::pbrwidgets::UIOnOffSwitch;
using vexel::pbrwidgets::UISlider;
using vexel::pbrwidgets::testkit::ParamHost;
using vexel::pbrwidgets::testkit::WidgetGUI;

TEST(WidgetSheet, LitWidgetsMatchTheGoldenPicture) {
  ParamHost params;
  WidgetGUI gui(320, 180);
  const double values[9] = {0.25, 0.6, 0.35, 0.8, 0.5, 0.15, 0.9, 0.3, 0.7};
  for (int32_t look = 0; look < 9; ++look) {
    auto* p = params.addFloat();
    p->setFromGUINormalized(values[look]);
    const int32_t x = 6 + (look % 3) * 58, y = 6 + (look / 3) * 58;
    halverd::looks::applyKnobLook(*gui.place(createObject<UIKnob>(&gui.uiContext(), p), {x, y, x + 56, y + 56}),
                                  *halverd::looks::kKnobLooks[look]);
  }
  // Switches in the editor's look E, off and on.
  for (int32_t on = 0; on < 2; ++on) {
    auto* s = gui.place(createObject<UIOnOffSwitch>(&gui.uiContext(), params.addBool(on == 1)),
                        {186 + 28 * on, 12, 210 + 28 * on, 52});
    s->diffuseOff = {189, 150, 133, 10};
    s->diffuseOn = {254, 176, 140, 180};
    s->depthOff = 10000;
  }
  // The slider in the editor's Output Level look.
  auto* level = params.addFloat();
  level->setFromGUINormalized(0.7);
  auto* slider = gui.place(createObject<UISlider>(&gui.uiContext(), level), {290, 8, 316, 172});
  slider->trailUnlit = {84, 85, 86, 0};
  slider->trailLit = halverd::looks::kCyanLit;
  slider->handleStyle = vexel::pbrwidgets::SliderHandleStyle::groove;
  slider->handleWidthRatio = 0.65f;
  slider->handleDiffuse = {245, 252, 255, 10};
  // A row of four baked buttons, the third selected and the first hovered.
  constexpr IntRect kRow{186, 70, 282, 88};
  const IntRect buttons[] = {{0, 0, 21, 18}, {25, 0, 46, 18}, {50, 0, 71, 18}, {75, 0, 96, 18}};
  for (const IntRect& b : buttons) gui.addPlate(b.translated(kRow.x0, kRow.y0));
  auto* row = gui.place(createObject<UIPushRadio>(&gui.uiContext(), params.addInteger(0, 3, 2)), kRow);
  row->setButtonRects(4, buttons);
  row->pressedDepth = -10000;
  row->emissiveSelected = 70;

  gui.open();
  gui.move(kRow.x0 + 10, kRow.y0 + 9);
  ASSERT_TRUE(gui.settle());
  OwnedImage<RGBA8> screen;
  gui.screen(screen);
  vexel::gui::testing::expectMatchesGolden(screen.view(), "widget_sheet.png");
}

}  // namespace
}  // namespace tolvar::gui
