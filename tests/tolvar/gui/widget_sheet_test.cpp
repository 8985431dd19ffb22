// One lit sheet of the widgets through the whole frame pipeline and the compositor: a knob in
// each of the editor's nine looks, a switch off and on, the slider and a push-button row.
#include <gtest/gtest.h>

#include <cmath>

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
namespace KnobStyle = vexel::pbrwidgets::KnobStyle;

constexpr float kPi = 3.14159265f;
constexpr RGBA8 kCream{255, 250, 235, 0};
constexpr RGBA8 kLedMaterial{160, 128, 200, 255};
constexpr RGBA8 kBlueTrail{192, 245, 255, 112};
constexpr RGBA8 kOrangeTrail{254, 176, 140, 150};

// The editor's knob looks A, B, C1, C2, C3, D1, D2, D3 and D4.
void applyLook(UIKnob& k, int32_t look) {
  k.trailLitBelowBase = kOrangeTrail;
  k.useTrailLitBelowBase = true;
  k.ledMaterial = kLedMaterial;
  k.bodyDiffuse = kCream;
  switch (look) {
    case 0:  // A
      k.bodyMaterial = {160, 255, 80, 255};
      k.style = KnobStyle::crater;
      k.ledCount = 3;
      k.ledRadiusMin = 0.05f, k.ledRadiusMax = 0.085f;
      k.ledDiffuseActive = k.ledDiffuseIdle = {120, 120, 120, 0};
      k.ledDistance = 0.825f, k.ledDistanceDragged = 0.822f;
      k.ledDepth = 30000;
      k.trailLit = kBlueTrail, k.trailUnlit = {84, 85, 86, 0};
      k.trailRadiusMin = 0.74f, k.trailRadiusMax = 0.89f;
      k.angleMin = -0.68f * kPi, k.angleTrailBase = 0.0f, k.angleMax = 0.68f * kPi;
      return;
    case 1:  // B
      k.radiusRatio = 0.81f;
      k.bodyMaterial = {160, 255, 80, 255};
      k.style = KnobStyle::crater;
      k.ledCount = 1;
      k.ledRadiusMin = k.ledRadiusMax = 0.11f;
      k.ledDiffuseActive = {140, 140, 140, 255}, k.ledDiffuseIdle = {128, 95, 40, 0};
      k.ledDistance = k.ledDistanceDragged = 0.75f;
      k.ledDepth = 30000;
      k.trailLit = kOrangeTrail, k.trailUnlit = {45, 47, 49, 0};
      k.trailRadiusMin = 0.8f, k.trailRadiusMax = 1.0f;
      k.angleMin = k.angleTrailBase = -0.68f * kPi, k.angleMax = 0.68f * kPi;
      return;
    case 2:  // C1
    case 3:  // C2
    case 4:  // C3
      k.radiusRatio = look == 4 ? 0.73f : 0.8f;
      k.bodyMaterial = {100, 255, 80, 255};
      k.style = KnobStyle::cylinder;
      k.ledCount = 13;
      k.ledRadiusMin = k.ledRadiusMax = 0.06f;
      k.ledDiffuseActive = k.ledDiffuseIdle = {32, 32, 32, 40};
      k.ledDistance = 0.94f, k.ledDistanceDragged = 0.93f;
      k.trailLit = look == 2 ? kOrangeTrail : look == 3 ? kBlueTrail : RGBA8{192, 245, 255, 60};
      k.trailUnlit = look == 2 ? RGBA8{102, 85, 66, 0} : look == 3 ? RGBA8{45, 47, 49, 0} : RGBA8{84, 85, 86, 0};
      k.trailRadiusMin = look == 4 ? 0.65f : 0.7f;
      k.trailRadiusMax = look == 4 ? 0.97f : 1.0f;
      k.dragSensitivity = 0.2f;
      return;
    default: {  // D1 .. D4
      const int32_t d = look - 4;
      if (d == 4) k.radiusRatio = 0.8f;
      k.bodyDiffuse = d == 2 ? RGBA8{173, 173, 211, 0} : d == 4 ? RGBA8{255, 240, 217, 50} : kCream;
      k.bodyMaterial = d == 4 ? RGBA8{160, 192, 128, 255} : RGBA8{40, 192, 128, 255};
      k.style = KnobStyle::dome;
      k.ledCount = 1;
      k.ledRadiusMin = k.ledRadiusMax = 0.15f;
      k.ledDiffuseActive = {96, 96, 96, 150}, k.ledDiffuseIdle = {96, 96, 96, 100};
      k.ledDepth = 0;
      k.trailLit = d == 1 ? kOrangeTrail : kBlueTrail;
      k.trailUnlit = d == 2 ? RGBA8{45, 47, 49, 0} : d == 4 ? RGBA8{84, 85, 86, 0} : RGBA8{102, 85, 66, 0};
      k.trailRadiusMin = 0.7f, k.trailRadiusMax = 1.0f;
      if (d == 1) {
        k.angleMin = k.angleTrailBase = -0.7f * kPi, k.angleMax = 0.7f * kPi;
      } else if (d == 2) {
        k.angleMin = -3.8746309f, k.angleTrailBase = -0.7330383f, k.angleMax = 2.4085546f;
      } else {
        k.angleMin = -kPi, k.angleTrailBase = 0.0f, k.angleMax = kPi;
      }
      k.dragSensitivity = 0.2f;
      return;
    }
  }
}

TEST(WidgetSheet, LitWidgetsMatchTheGoldenPicture) {
  ParamHost params;
  WidgetGUI gui(320, 180);
  const double values[9] = {0.25, 0.6, 0.35, 0.8, 0.5, 0.15, 0.9, 0.3, 0.7};
  for (int32_t look = 0; look < 9; ++look) {
    auto* p = params.addFloat();
    p->setFromGUINormalized(values[look]);
    const int32_t x = 6 + (look % 3) * 58, y = 6 + (look / 3) * 58;
    applyLook(*gui.place(createObject<UIKnob>(&gui.uiContext(), p), {x, y, x + 56, y + 56}), look);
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
  slider->trailLit = kBlueTrail;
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
