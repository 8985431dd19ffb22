// The periphery widgets on the recording host: the channel mixer's arithmetic, the light rig
// the tuning element hands over, the raw slider's geometry and gestures, and the value label.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "periphery_fixtures.h"  // generated: kInterfaceFont
#include "tolvar/gui/channelmixer.h"
#include "tolvar/gui/condled.h"
#include "tolvar/gui/condslider.h"
#include "tolvar/gui/condswitch.h"
#include "tolvar/gui/pbrtuning.h"
#include "tolvar/gui/powertoggle.h"
#include "tolvar/gui/radiobutton.h"
#include "tolvar/gui/rawlayer.h"
#include "tolvar/gui/rawslider.h"
#include "tolvar/gui/rawvaluelabel.h"
#include "tolvar/gui/valuelabel.h"
#include "vexel/core/object.h"
#include "vexel/core/thread.h"
#include "vexel/gui/pbr_testkit.h"
#include "vexel/pbrwidgets/imageknob.h"
#include "vexel/pbrwidgets/textbox.h"
#include "vexel/pbrwidgets/widget_testkit.h"

namespace tolvar::gui {
namespace {

using ::testing::ElementsAre;
using vexel::createObject;
using vexel::graphics::OwnedImage;
using vexel::pbrwidgets::testkit::ParamHost;
using vexel::pbrwidgets::testkit::WidgetGUI;

OwnedImage<RGBA8>& fill(OwnedImage<RGBA8>& image, int32_t w, int32_t h, RGBA8 c) {
  image.setSize(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) image.at(x, y) = c;
  return image;
}

TEST(ChannelMixer, MixesRowsWithOffsetsSaturatingAndKeepsAlpha) {
  ParamHost params;
  WidgetGUI gui;
  UIChannelMixer mixer(&gui.uiContext());
  // Each case starts from the pixel (10, 128, 250, 77). The matrix holds one row per output
  // channel, and the offset is added in steps of the 0 to 255 scale: in the last case red takes
  // the blue 250, green is 0.5 x 10 = 5 and blue is 128 - 0.6 = 127.4, stored as 127. Results out
  // of range clamp, 310 to 255 and -10 to 0.
  struct Case {
    const char* what;
    float matrix[9];
    float offset[3];
    RGBA8 expected;
  } cases[] = {
      {"identity", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, {10, 128, 250, 77}},
      {"offset 300", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {300, 0, 0}, {255, 128, 250, 77}},
      {"weight -1", {-1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, {0, 128, 250, 77}},
      {"swap and halve", {0, 0, 1, 0.5f, 0, 0, 0, 1, 0}, {0, 0, -0.6f}, {250, 5, 127, 77}},
  };
  for (const Case& c : cases) {
    std::memcpy(mixer.matrix, c.matrix, sizeof c.matrix);
    std::memcpy(mixer.offset, c.offset, sizeof c.offset);
    OwnedImage<RGBA8> image;
    fill(image, 3, 2, {10, 128, 250, 77});
    mixer.applyToImage(image.view());
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(image.at(x, y), c.expected) << c.what;
  }
  // Disabled, the raw drawing leaves the layer alone.
  mixer.enabled = false;
  // The mixer still holds the last case's matrix, which would turn this pixel into (250, 5, 127),
  // so an unchanged pixel shows that the disabled mixer did not run.
  OwnedImage<RGBA8> image;
  fill(image, 3, 2, {10, 128, 250, 77});
  const IntRect whole{0, 0, 3, 2};
  mixer.drawRaw(image.view(), 1, &whole);
  EXPECT_EQ(image.at(1, 1), (RGBA8{10, 128, 250, 77}));
}

// Keeps the last value handed to each overridden setter, so a test can read the rig after a
// drawing; the next drawing overwrites it.
class RecordingCompositor : public vexel::gui::PBRCompositor {
 public:
  using PBRCompositor::PBRCompositor;
  void setLight1Color(Vec3 v) override { light1 = v; }
  void setLight2Direction(Vec3 v) override { direction2 = v; }
  void setLight2Color(Vec3 v) override { light2 = v; }
  void setLight3Direction(Vec3 v) override { direction3 = v; }
  void setLight3Color(Vec3 v) override { light3 = v; }
  void setAmbientOcclusionAmount(float a) override { ambient = a; }
  void setSkyboxAmount(float a) override { skybox = a; }
  Vec3 light1{}, direction2{}, light2{}, direction3{}, light3{};
  float ambient = 0, skybox = 0;
};

TEST(PBRTuning, EveryDrawingHandsTheScaledRigToTheCompositor) {
  vexel::ThreadPool pool(1, 1, 0);
  RecordingCompositor compositor(pool);
  ParamHost params;
  WidgetGUI gui;
  UIPBRTuning tuning(&gui.uiContext(), &compositor);
  vexel::pbrwidgets::testkit::Maps maps(4);
  maps.draw(tuning, {0, 0, 4, 4});
  EXPECT_NEAR(compositor.light1.x, 0.2352f, 1e-6f);
  // The components form a unit vector, 0.1918 + 0.7676 + 0.0406 = 1; the 1.4 that scales the
  // colours does not touch a direction.
  EXPECT_NEAR(compositor.direction2.x, -0.4380f, 1e-4f);
  EXPECT_NEAR(compositor.direction2.y, 0.8761f, 1e-4f);
  EXPECT_NEAR(compositor.direction2.z, 0.2015f, 1e-4f);
  EXPECT_NEAR(compositor.light2.z, 0.3936f * 1.4f, 1e-6f);
  EXPECT_NEAR(compositor.direction3.y, 0.99504f, 1e-5f);
  EXPECT_NEAR(compositor.ambient, 0.042f, 1e-6f);
  EXPECT_NEAR(compositor.skybox, 0.56f, 1e-6f);
  EXPECT_EQ(maps.diffuse.at(1, 1), (RGBA8{0, 0, 0, 0}));  // no pixels
  // Changed between two drawings of one element, since the fields are read at each drawing. Level
  // 0.5 halves the factor 1.4 to 0.7, and light 3's own intensity multiplies on top: 0.12 x 2 x
  // 0.7 = 0.168.
  tuning.level = 0.5f;
  tuning.light3Intensity = 2.0f;
  maps.draw(tuning, {0, 0, 4, 4});
  EXPECT_NEAR(compositor.light3.x, 0.12f * 2.0f * 0.7f, 1e-6f);
}

// Members are destroyed in reverse order, so the window and the slider placed in it go before the
// parameters they use. In the recorded events value is parameter 0, and one added by a test is
// parameter 1.
class RawSliderRig : public ::testing::Test {
 protected:
  UIRawSlider* build(vexel::client::BoolParameter* enable = nullptr, const IntRect& r = {0, 0, 20, 200}) {
    slider = gui.place(createObject<UIRawSlider>(&gui.uiContext(), value, enable), r);
    gui.open();
    params.take();
    return slider;
  }
  ParamHost params;
  vexel::client::LinearFloatParameter* value = params.addFloat(0.0, 1.0, 0.5);
  WidgetGUI gui;
  UIRawSlider* slider = nullptr;
};

// With a margin of 6 at either end of the 200 pixels, the track runs from y 194 for 0 up to y 6
// for 1, a length of 188. y 100 gives (194 - 100) / 188 = 0.5, and y 0, above the track, clamps to
// 1.
TEST_F(RawSliderRig, TheTrackRunsBetweenItsMargins) {
  build();
  const Point p0 = slider->pointOf(0.0), p1 = slider->pointOf(1.0);
  EXPECT_EQ(p0.x, 10.0);
  EXPECT_EQ(p0.y, 194.0);
  EXPECT_EQ(p1.x, 10.0);
  EXPECT_EQ(p1.y, 6.0);
  EXPECT_EQ(slider->trackPosition(10, 100), 0.5);
  EXPECT_EQ(slider->trackPosition(10, 0), 1.0);
  // A slider shorter than its two margins has no track: no division by zero or below.
  slider->setPosition({0, 0, 20, 10});
  EXPECT_EQ(slider->trackPosition(10, 5), 0.0);
  // Twelve is exactly the two margins, a track of length zero; the height 10 before it would make
  // the length -2.
  slider->setPosition({0, 0, 20, 12});
  EXPECT_EQ(slider->trackPosition(10, 5), 0.0);
}

// A press within 12 pixels of the handle opens the edit but leaves the value alone, so the log
// shows a begin and no automate. Farther off the value jumps to the pointer. y 104 is 4 pixels
// away, y 147 is 47.
TEST_F(RawSliderRig, AClickFarFromTheHandleJumpsAndANearOneGrabs) {
  build();
  value->setFromGUINormalized(0.5);  // handle at y 100
  params.take();
  gui.move(10, 104);  // within 0.6 x 20 of the handle
  gui.press();
  EXPECT_THAT(params.take(), ElementsAre("host begin 0"));
  EXPECT_EQ(value->getNormalized(), 0.5);
  gui.release();
  EXPECT_THAT(params.take(), ElementsAre("host end 0"));
  gui.click(10, 147);  // (194 - 147) / 188 = 0.25
  EXPECT_EQ(value->getNormalized(), 0.25);
}

TEST_F(RawSliderRig, AClickFirstEnablesADisabledSlider) {
  auto* enable = params.addBool(false);
  build(enable);
  gui.move(10, 100);
  gui.press();
  EXPECT_TRUE(enable->value());
  // The enabling write is a complete gesture of parameter 1, ended before the slider's edit of
  // parameter 0 opens. The press falls on the handle at y 100, so parameter 0 gets no automate.
  EXPECT_THAT(params.take(), ElementsAre("host begin 1", "host automate 1 1", "host end 1", "host begin 0"));
  gui.release();
}

TEST_F(RawSliderRig, APinnedDragDoesNotLeaveADeadZoneForTheNextDrag) {
  build();
  // With sensitivity 4 a drag changes the value by 4 x pixels / 200, the full height and not the
  // track's 188. 22 pixels down would take 0.44 from 0.3, so the value stops at 0 with travel left
  // over.
  slider->dragSensitivity = 4.0f;
  value->setFromGUINormalized(0.3);  // handle at y 137.6
  gui.move(10, 138);
  gui.press();
  gui.move(10, 160);  // 0.3 - 4 x 22 / 200 < 0: pinned at 0 from y 160
  EXPECT_EQ(value->getNormalized(), 0.0);
  gui.release();
  // The host moves the handle below the old pin point; a drag from there moves at once.
  value->setFromHost(0.1);  // handle at y 175.2
  gui.move(10, 176);
  gui.press();
  gui.move(10, 178);
  // Two pixels down take 4 x 2 / 200 = 0.04, leaving 0.06. The press at 176 is close enough to the
  // handle to grab it, so the drag starts from 0.1.
  EXPECT_NEAR(value->getNormalized(), 0.1 - 4.0 * 2.0 / 200.0, 1e-6);
  gui.release();
}

TEST_F(RawSliderRig, TheWheelOfASidewaysSliderRunsAgainstItsDelta) {
  build(nullptr, {0, 0, 200, 20});
  slider->vertical = false;
  // Three notches are a tenth of the range. A positive delta lowers this slider from 0.5 to 0.4,
  // while the same turn raises an interactive value label.
  EXPECT_TRUE(gui.wheel(100, 10, 3));
  EXPECT_NEAR(value->getNormalized(), 0.4, 1e-6);
  EXPECT_TRUE(gui.wheel(100, 10, -3));
  EXPECT_NEAR(value->getNormalized(), 0.5, 1e-6);
}

TEST(ImageLayers, RawLayersBlendStraightOrPremultipliedAndDesaturateOnce) {
  ParamHost params;
  WidgetGUI gui;
  OwnedImage<RGBA8> picture;
  fill(picture, 4, 4, {200, 100, 50, 255});
  picture.at(1, 1) = {100, 50, 0, 128};  // premultiplied: half of (200, 100, 0)
  UIRawLayer straight(&gui.uiContext(), &picture), premultiplied(&gui.uiContext(), &picture);
  straight.setPosition({0, 0, 4, 4});
  premultiplied.setPosition({0, 0, 4, 4});
  premultiplied.premultiplied = true;
  OwnedImage<RGBA8> a, b;
  fill(a, 4, 4, {0, 0, 255, 255});
  fill(b, 4, 4, {0, 0, 255, 255});
  const IntRect whole{0, 0, 4, 4};
  straight.drawRaw(a.view(), 1, &whole);
  premultiplied.drawRaw(b.view(), 1, &whole);
  EXPECT_EQ(a.at(0, 0), (RGBA8{200, 100, 50, 255}));
  // The source is weighted by its alpha: red 100 x 128 / 255 = 50, blue 255 x 127 / 255 = 127, and
  // alpha 128 x 128 / 255 + 127 = 191, not 255.
  EXPECT_EQ(a.at(1, 1), (RGBA8{50, 25, 127, 191}));  // alpha blends like the colours
  // The source is added unweighted, so red stays 100 and alpha comes to 128 + 127 = 255.
  EXPECT_EQ(b.at(1, 1), (RGBA8{100, 50, 127, 255}));  // S + D x 127 / 255
  UIRawLayer grey(&gui.uiContext(), &picture);
  grey.setPosition({0, 0, 4, 4});
  grey.saturation = 0.0f;
  OwnedImage<RGBA8> c;
  fill(c, 4, 4, {0, 0, 0, 0});
  grey.drawRaw(c.view(), 1, &whole);
  // The weighted sum is 117.65; the added 0.5 makes it 118, where the cast alone would cut it to
  // 117.
  const uint8_t l = uint8_t(0.2126f * 200 + 0.7152f * 100 + 0.0722f * 50 + 0.5f);
  EXPECT_EQ(c.at(3, 3), (RGBA8{l, l, l, 255}));
  grey.drawRaw(c.view(), 1, &whole);  // not desaturated twice
  EXPECT_EQ(c.at(3, 3), (RGBA8{l, l, l, 255}));
  EXPECT_FALSE(grey.containsPoint(1, 1));
}

TEST(ImageLayers, ADiffuseLayerClearsTheEmissionEvenWhereItIsTransparent) {
  ParamHost params;
  WidgetGUI gui;
  // Emission is the alpha of the diffuse map. With a single opaque texel the drawing meets both
  // covered and uncovered pixels, and the 90 written beforehand must be gone under all of them.
  OwnedImage<RGBA8> picture;
  fill(picture, 2, 2, {10, 20, 30, 0});
  picture.at(0, 0) = {10, 20, 30, 255};
  UIDiffuseLayer layer(&gui.uiContext(), &picture);
  layer.setPosition({0, 0, 4, 4});  // resampled to twice the size
  vexel::pbrwidgets::testkit::Maps maps(4);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) maps.diffuse.at(x, y) = {100, 100, 100, 90};
  maps.draw(layer, {0, 0, 4, 4});
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(maps.diffuse.at(x, y).a, 0) << x << "," << y;
  EXPECT_FALSE(layer.containsPoint(0, 0));
}

TEST(PowerToggle, AFloatToggleJumpsBetweenItsEndsAndAltTakesTheDefault) {
  ParamHost params;
  WidgetGUI gui;
  auto* p = params.addFloat(-2.0, 6.0, 1.0);
  p->setFromGUI(-2.0);
  auto* toggle = gui.place(createObject<UIPowerToggle>(&gui.uiContext(), p), {10, 10, 40, 40});
  EXPECT_FALSE(toggle->isOn());
  gui.open();
  params.take();
  gui.click(20, 20);
  EXPECT_EQ(p->value(), 6.0);
  EXPECT_THAT(params.take(), ElementsAre("host begin 0", "host automate 0 1", "host end 0"));
  gui.click(20, 20);
  EXPECT_EQ(p->value(), -2.0);
  // The last argument is the Alt key. The default 1.0 sits at (1 + 2) / 8 = 0.375 of the range and
  // still counts as on, so on does not mean the upper half.
  gui.click(20, 20, 0, true);
  EXPECT_EQ(p->value(), 1.0);
  EXPECT_TRUE(toggle->isOn());
}

TEST(PowerToggle, ABoolToggleFlipsOnEveryWheelEvent) {
  ParamHost params;
  WidgetGUI gui;
  auto* b = params.addBool(false);
  gui.place(createObject<UIPowerToggle>(&gui.uiContext(), b), {10, 10, 40, 40});
  gui.open();
  // Neither sign nor size matters: -2 flips once, where counting notches would flip twice and land
  // on the old value.
  for (int32_t notches : {1, -1, -2, 3}) {
    const bool before = b->value();
    EXPECT_TRUE(gui.wheel(20, 20, notches));
    EXPECT_NE(b->value(), before);
  }
}

// The font and the parameters are declared before gui, so labels placed in it are destroyed while
// both still exist.
class LabelRig : public ::testing::Test {
 protected:
  std::string text(UIValueLabel& l) {
    char out[256];
    l.text().copy(out, sizeof out);
    return out;
  }
  ParamHost params;
  vexel::graphics::Font font{kInterfaceFontSize, kInterfaceFont};
  WidgetGUI gui;
};

TEST_F(LabelRig, TheTextIsValueSpaceUnitAsConfigured) {
  // Built by hand to choose the unit, and tied to the host before any write. The expected texts
  // come from toDisplay(), so the test does not depend on the number of decimals.
  vexel::client::LinearFloatParameter hz(0, "Rate", "Hz", 0.0, 10.0, 2.5);
  hz.setClient(params.client.client);
  vexel::client::LinearFloatParameter bare(1, "Mix", "", 0.0, 10.0, 2.5);
  bare.setClient(params.client.client);
  UIValueLabel label(&gui.uiContext(), &hz, &font), plain(&gui.uiContext(), &bare, &font);
  char value[64];
  hz.toDisplay(value, sizeof value);
  EXPECT_EQ(text(label), std::string(value) + " Hz");
  label.spaceBeforeUnit = false;
  hz.setFromGUI(3.0);
  gui.settleChanges();
  hz.toDisplay(value, sizeof value);
  EXPECT_EQ(text(label), std::string(value) + "Hz");
  label.showUnit = false;
  hz.setFromGUI(4.0);
  gui.settleChanges();
  hz.toDisplay(value, sizeof value);
  EXPECT_EQ(text(label), value);
  // An empty unit leaves no trailing space behind the value.
  bare.toDisplay(value, sizeof value);
  EXPECT_EQ(text(plain), value);
}

// The label is marked at the tick, and only when the text it shows changes.
TEST_F(LabelRig, AChangeThatLeavesTheTextAsItWasMarksNothing) {
  vexel::client::LinearFloatParameter hz(0, "Rate", "Hz", 0.0, 10.0, 2.5);
  hz.setClient(params.client.client);
  UIValueLabel label(&gui.uiContext(), &hz, &font);
  label.setPosition({0, 0, 60, 20});
  // Taking the dirty list empties it, so each call reports only the marks made since the last one;
  // the first call below drains those of the setup.
  auto marked = [&] {
    gui.settleChanges();
    return !gui.takePBRDirty().empty();
  };
  marked();
  char before[64], after[64];
  hz.toDisplay(before, sizeof before);
  // setFromHost takes a normalised value. 2.5001 must print like 2.5 for the test to mean
  // anything, hence the ASSERT on the two strings.
  hz.setFromHost(hz.toNormalized(2.5001));
  hz.toDisplay(after, sizeof after);
  ASSERT_STREQ(before, after);
  EXPECT_FALSE(marked());
  hz.setFromHost(hz.toNormalized(2.7));
  EXPECT_TRUE(gui.takePBRDirty().empty());  // nothing before the tick
  EXPECT_TRUE(marked());
  hz.toDisplay(after, sizeof after);
  EXPECT_EQ(text(label), std::string(after) + " Hz");
}

// A unit of 300 bytes overflows the label however short the number is. The 255 bytes kept and a
// terminator just fill the 256 of text().
TEST_F(LabelRig, TextLongerThanTheLabelHoldsIsCutAt255Bytes) {
  const std::string unit(300, 'u');
  vexel::client::LinearFloatParameter p(0, "Rate", unit.c_str(), 0.0, 10.0, 2.5);
  p.setClient(params.client.client);
  UIValueLabel label(&gui.uiContext(), &p, &font);
  char value[64];
  p.toDisplay(value, sizeof value);
  EXPECT_EQ(text(label), (std::string(value) + " " + unit).substr(0, 255));
}

// Hover and edit are raised on the parameter itself, as another control would do, with no mouse
// over the label. Editing wins while the hover is still on, and the normal colour returns once
// both have ended.
TEST_F(LabelRig, AnotherControlsHoverAndEditColourTheLabel) {
  auto* p = params.addFloat();
  auto* label = gui.place(createObject<UIValueLabel>(&gui.uiContext(), p, &font), {0, 0, 80, 20});
  label->hoveredColor = {1, 1, 1, 1};
  label->editingColor = {2, 2, 2, 2};
  EXPECT_EQ(label->currentColor(), label->normalColor);
  p->beginParamHover();
  EXPECT_EQ(label->currentColor(), label->hoveredColor);
  p->beginParamEdit();
  EXPECT_EQ(label->currentColor(), label->editingColor);
  p->endParamEdit();
  p->endParamHover();
  EXPECT_EQ(label->currentColor(), label->normalColor);
}

TEST_F(LabelRig, OnlyAnInteractiveLabelTakesTheMouse) {
  auto* p = params.addFloat();
  auto* label = gui.place(createObject<UIValueLabel>(&gui.uiContext(), p, &font), {0, 0, 80, 40});
  EXPECT_EQ(label->onMouseClick(5, 5, 0, false, {}), vexel::gui::ClickResult::notHandled);
  EXPECT_FALSE(label->onMouseWheel(5, 5, 0, 1, {}));
  label->interactive = true;
  gui.open();
  params.take();
  gui.move(40, 20);
  gui.press();
  // 4 of 40 pixels add 0.1 to the starting 0.5; three notches up then add another 0.1.
  gui.move(40, 16);  // up a tenth of the height
  EXPECT_NEAR(p->getNormalized(), 0.6, 1e-6);
  gui.release();
  EXPECT_TRUE(gui.wheel(40, 20, 3));
  EXPECT_NEAR(p->getNormalized(), 0.7, 1e-6);
}

TEST_F(LabelRig, ARawLabelShowsTheValueWhileEditedAndTwoSecondsAfter) {
  auto* p = params.addFloat();
  UIRawValueLabel label(&gui.uiContext(), p, &font);
  label.setPosition({0, 0, 60, 20});
  label.onAnimate(0.01, 0.0);
  EXPECT_FALSE(label.valueShown());  // the caption at rest
  p->beginParamEdit();  // another control of the parameter is dragged
  p->setFromGUINormalized(0.7);
  label.onAnimate(0.01, 0.0);
  EXPECT_TRUE(label.valueShown());
  // Three seconds with the edit open, longer than the two-second hold: the countdown must not run
  // out before the edit ends.
  for (int32_t i = 0; i < 300; ++i) label.onAnimate(0.01, 0.0);
  EXPECT_TRUE(label.valueShown());
  p->endParamEdit();
  // 199 steps of 0.01 are 1.99 s, just inside the hold, and three more make 2.02 s. Checking on
  // either side of 2 s keeps rounding in the summed steps from deciding the result.
  for (int32_t i = 0; i < 199; ++i) label.onAnimate(0.01, 0.0);
  EXPECT_TRUE(label.valueShown());
  for (int32_t i = 0; i < 3; ++i) label.onAnimate(0.01, 0.0);
  EXPECT_FALSE(label.valueShown());
  // The same caption again does not redraw; a different one does.
  label.setCaption("Mix");
  vexel::Vec<IntRect> rects;
  // Drains the marks made so far; rects is cleared too, so the sizes below count new marks only.
  gui.uiContext().rawDirty().pullAll(rects);
  rects.clear();
  label.setCaption("Mix");
  gui.uiContext().rawDirty().pullAll(rects);
  EXPECT_EQ(rects.size(), 0u);
  label.setCaption("Wet");
  gui.uiContext().rawDirty().pullAll(rects);
  EXPECT_EQ(rects.size(), 1u);
  EXPECT_EQ(label.onMouseClick(1, 1, 0, false, {}), vexel::gui::ClickResult::notHandled);
}

TEST_F(LabelRig, ARawLabelWithoutAParameterShowsNothingAndTakesNoMouse) {
  UIRawValueLabel label(&gui.uiContext(), nullptr, &font);
  // With interactive on, only the null parameter can be the reason for the refusal.
  label.interactive = true;
  EXPECT_EQ(label.onMouseClick(1, 1, 0, false, {}), vexel::gui::ClickResult::notHandled);
  char out[8];
  label.text().copy(out, sizeof out);
  EXPECT_STREQ(out, "");
}

// a is parameter 0 and starts at 0, b is parameter 1 and starts at 2; the first parameter a test
// adds is number 2.
class CondRig : public ::testing::Test {
 protected:
  ParamHost params;
  vexel::client::IntegerParameter* a = params.addInteger(0, 3, 0);
  vexel::client::IntegerParameter* b = params.addInteger(0, 3, 2);
  WidgetGUI gui;
};

TEST_F(CondRig, ASwitchIsEnabledOnlyWhileBothConditionsHoldAndRedrawsOnceWhenTheyDo) {
  auto* sw = gui.place(createObject<UICondSwitch>(&gui.uiContext(), params.addBool(false)), {10, 10, 40, 50});
  EXPECT_EQ(sw->conditionResult(), 1);  // no conditions: enabled from the start
  sw->addCondition(a, 1);
  sw->addCondition(b, 0);
  EXPECT_EQ(sw->conditionResult(), 0);
  sw->setDisabledWhenFalse();
  // The point is in the switch's own coordinates and inside its 30 x 40 box, so only the failed
  // conditions can refuse it.
  EXPECT_FALSE(sw->containsPoint(5, 5));
  gui.takePBRDirty();
  // One rule now holds, but the combined result stays 0 and nothing may be marked. It is b's
  // change that turns the result, and that marks one rectangle.
  a->setFromGUI(1);  // b still 2
  EXPECT_EQ(sw->conditionResult(), 0);
  EXPECT_TRUE(gui.takePBRDirty().empty());
  b->setFromGUI(0);
  EXPECT_EQ(sw->conditionResult(), 1);
  EXPECT_EQ(gui.takePBRDirty().size(), 1u);
  EXPECT_TRUE(sw->containsPoint(5, 5));
  // The threadsafe style runs the death statement in a newly started copy of the test binary
  // rather than straight after a fork, which is unreliable when other threads exist. The call has
  // to end that child, while this process goes on.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(sw->addCondition(a, 2), "");
}

TEST_F(CondRig, AForcingSwitchWritesOnlyTheConditionsThatDiffer) {
  auto* own = params.addBool(false);
  auto* sw = gui.place(createObject<UICondSwitch>(&gui.uiContext(), own), {10, 10, 40, 50});
  sw->forceValuesOnClick = true;
  sw->addCondition(a, 1);
  sw->addCondition(b, 2);  // already holds
  gui.open();
  params.take();
  gui.click(20, 20);
  EXPECT_TRUE(own->value());
  EXPECT_EQ(a->value(), 1);
  // The switch's own edit stays open around the forced write, so parameter 0 begins and ends
  // inside parameter 2. Setting a to 1 in 0 to 3 is a normalised 1 / 3; b already equals 2 and
  // gets no event.
  EXPECT_THAT(params.take(), ElementsAre("host begin 2", "host automate 2 1", "host begin 0",
                                         "host automate 0 0.333333", "host end 0", "host end 2"));
  EXPECT_TRUE(gui.wheel(20, 20, -1));
  EXPECT_FALSE(own->value());
}

TEST_F(CondRig, ASliderForcesItsRulesAfterEveryClickAndWheelStep) {
  auto* v = params.addFloat();
  auto* slider = gui.place(createObject<UICondSlider>(&gui.uiContext(), v), {10, 10, 30, 110});
  // The slider takes the click although its rule fails, a being 0, and the gesture makes the rule
  // true. Putting a back to 0 breaks it again, so the wheel step has something to force.
  slider->condition().addEqualsCondition(a, 2);
  EXPECT_TRUE(slider->condition().isFalse());
  gui.open();
  gui.click(20, 60);
  EXPECT_EQ(a->value(), 2);
  a->setFromGUI(0);
  EXPECT_TRUE(gui.wheel(20, 60, 1));
  EXPECT_EQ(a->value(), 2);
}

TEST_F(CondRig, AnLedShowsItsConditionsResult) {
  UICondLED led(&gui.uiContext());
  led.setPosition({0, 0, 4, 4});
  vexel::pbrwidgets::testkit::Maps maps(4);
  maps.draw(led, {0, 0, 4, 4});
  EXPECT_EQ(maps.diffuse.at(3, 3), led.colorTrue);  // no rules: all of nothing holds
  led.condition().addEqualsCondition(a, 0);
  a->setFromGUI(3);
  maps.draw(led, {1, 1, 3, 3});
  EXPECT_EQ(maps.diffuse.at(2, 2), led.colorFalse);
  EXPECT_EQ(maps.diffuse.at(0, 0), led.colorTrue);  // outside the dirty area
  EXPECT_EQ(maps.depth.at(2, 2), 0);
}

// Values 1 to 3 map to rows 0 to 2. The box is 91 high, so a row is 91 / 3 = 30 pixels and one
// line, y 90, is left over.
class RadioRig : public ::testing::Test {
 protected:
  ParamHost params;
  vexel::client::IntegerParameter* p = params.addInteger(1, 3, 1);
  WidgetGUI gui;
  UIRadioButtonSet* radio = gui.place(createObject<UIRadioButtonSet>(&gui.uiContext(), p), {10, 10, 40, 101});
};

TEST_F(RadioRig, ClicksPickTheirRowAndTheStripBelowTheRowsIsDead) {
  EXPECT_EQ(radio->rowHeight(), 30);
  gui.open();
  // Clicks are in window coordinates, hence the 10 for the top of the box: 45 / 30 is row 1 and 89
  // / 30 is still row 2. onMouseClick takes the element's own coordinates, where 90 would be a
  // fourth row.
  gui.click(20, 10 + 45);
  EXPECT_EQ(p->value(), 2);
  gui.click(20, 10 + 89);
  EXPECT_EQ(p->value(), 3);
  EXPECT_EQ(radio->onMouseClick(5, 90, 0, false, {}), vexel::gui::ClickResult::notHandled);
  ASSERT_TRUE(gui.settle());
  EXPECT_GT(radio->rowAnimation(2), 0.99f);
  EXPECT_LT(radio->rowAnimation(0), 0.01f);
}

TEST_F(RadioRig, TheWheelWrapsAround) {
  gui.open();
  EXPECT_TRUE(gui.wheel(20, 20, 1));  // up from the first row: the last
  EXPECT_EQ(p->value(), 3);
  EXPECT_TRUE(gui.wheel(20, 20, -1));  // down from the last: the first
  EXPECT_EQ(p->value(), 1);
}

TEST_F(RadioRig, OnlyAHoveredRowThatIsNotSelectedGlows) {
  vexel::pbrwidgets::testkit::Maps maps(30, 91);
  gui.open();
  gui.move(35, 10 + 15);  // row 0, the selected one
  maps.draw(*radio, {0, 0, 30, 91});
  // Column 29 is the row's right edge, clear of the LED sampled near x 13, so its alpha is the
  // glow alone. The selected row has none even when hovered; row 1 gets 30.
  EXPECT_EQ(maps.diffuse.at(29, 15).a, 0);
  gui.move(35, 10 + 45);
  maps.draw(*radio, {0, 0, 30, 91});
  EXPECT_EQ(maps.diffuse.at(29, 45).a, 30);
  EXPECT_EQ(maps.diffuse.at(29, 15).a, 0);
  // The strip below the rows is left alone; the selected LED's inner disc is lit.
  EXPECT_EQ(maps.diffuse.at(5, 90), (RGBA8{0, 0, 0, 0}));
  EXPECT_GE(maps.diffuse.at(13, 14).a, 20);
  EXPECT_GT(maps.depth.at(13, 15), 0);
}

// Two pixels over three rows give a height of 0 by integer division, so drawing and clicking must
// both give up before dividing by it.
TEST_F(RadioRig, AnElementShorterThanItsRowsDrawsNothing) {
  radio->setPosition({10, 10, 40, 12});
  EXPECT_EQ(radio->rowHeight(), 0);
  vexel::pbrwidgets::testkit::Maps maps(30, 2);
  maps.draw(*radio, {0, 0, 30, 2});
  EXPECT_EQ(maps.diffuse.at(5, 1), (RGBA8{0, 0, 0, 0}));
  EXPECT_EQ(radio->onMouseClick(5, 0, 0, false, {}), vexel::gui::ClickResult::notHandled);
}

// The periphery widgets lit through the whole frame pipeline, the raw ones over them.
TEST(PeripherySheet, MatchesItsGoldenPicture) {
  ParamHost params;
  vexel::graphics::Font font{kInterfaceFontSize, kInterfaceFont};
  vexel::client::LinearFloatParameter hz(90, "Rate", "Hz", 0.0, 10.0, 2.5);
  hz.setClient(params.client.client);
  // A five-frame knob strip of side 32: a disc, a cream body with a dark pointer up, a dome.
  vexel::pbrwidgets::KnobImage strip;
  tinct::TinctImage& im = strip.image;
  // Five frames of 32 make 160 pixels, a pitch of 640 at 4 bytes each. calloc zeroes the block and
  // the loop fills four frames, so the fifth stays zero.
  im.width = 160, im.height = 32, im.pitch = 640, im.type = tinct::PixelType::rgba8, im.errorMessage = nullptr;
  im.allocation = std::calloc(640 * 32, 1);
  im.data = static_cast<uint8_t*>(im.allocation);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      const float dx = float(x) - 15.5f, dy = float(y) - 15.5f, d = std::sqrt(dx * dx + dy * dy);
      // The rim fades over one pixel: d = 13.5 gives 127.
      const uint8_t cover = d < 13.0f ? 255 : d < 14.0f ? uint8_t(255.0f * (14.0f - d)) : 0;
      const bool pointer = std::fabs(dx) < 1.5f && dy < -3.0f;
      // The dome falls from nearly 200 in the middle to 0 at radius 14. In a corner d is about
      // 21.9 and the formula gives about -113; casting a negative float like that to uint8_t is
      // undefined, hence the max.
      const uint8_t height = uint8_t(std::max(0.0f, 200.0f * (1.0f - d / 14.0f)));
      const RGBA8 frames[4] = {{cover, 0, 0, 255},
                               pointer ? RGBA8{40, 40, 44, 0} : RGBA8{236, 230, 214, 0},
                               {height, height, height, 255},
                               {150, 40, 160, 255}};
      // Rows are 640 bytes apart and frames 32 pixels: frame 2 at x 5, y 1 lands at 640 + (64 + 5)
      // x 4 = 916.
      for (int32_t f = 0; f < 4; ++f) std::memcpy(im.data + y * 640 + (f * 32 + x) * 4, &frames[f], 4);
    }
  WidgetGUI gui(240, 150);  // its widgets go first
  auto* level = params.addFloat();
  level->setFromGUINormalized(0.7);
  gui.place(createObject<UIRawSlider>(&gui.uiContext(), level), {8, 8, 28, 112});
  auto* sideways = gui.place(createObject<UIRawSlider>(&gui.uiContext(), params.addFloat(), params.addBool(false)),
                             {36, 8, 136, 24});
  sideways->vertical = false;
  sideways->handleStyle = RawSliderHandle::rectangle;
  sideways->markHeight = 0.4f;
  // With choice at 2 the rule of led holds while those of dark, sw and greyed fail, so the picture
  // shows both outcomes.
  auto* choice = params.addInteger(0, 3, 2);
  gui.place(createObject<UIRadioButtonSet>(&gui.uiContext(), choice), {36, 32, 76, 112});
  auto* led = gui.place(createObject<UICondLED>(&gui.uiContext()), {84, 32, 96, 44});
  led->condition().addEqualsCondition(choice, 2);
  auto* dark = gui.place(createObject<UICondLED>(&gui.uiContext()), {100, 32, 112, 44});
  dark->condition().addEqualsCondition(choice, 1);
  auto* sw = gui.place(createObject<UICondSwitch>(&gui.uiContext(), params.addBool(true)), {84, 52, 104, 84});
  sw->addCondition(choice, 0);
  auto* greyed = gui.place(createObject<UICondSlider>(&gui.uiContext(), params.addFloat()), {112, 52, 128, 112});
  greyed->condition().addEqualsCondition(choice, 0);
  auto* label = gui.place(createObject<UIValueLabel>(&gui.uiContext(), &hz, &font), {140, 8, 232, 28});
  label->normalColor = {250, 240, 200, 90};
  label->textSize = 14.0f;
  auto* box = gui.place(createObject<vexel::pbrwidgets::UITextBox>(&gui.uiContext(), &font), {140, 36, 232, 56});
  box->backgroundColor = {40, 44, 52, 0};
  box->textColor = {200, 255, 200, 120};
  box->textSize = 12;
  auto* mixer = gui.place(createObject<UIChannelMixer>(&gui.uiContext()), {140, 64, 232, 112});
  const float swapRedBlue[9] = {0, 0, 1, 0, 1, 0, 1, 0, 0};
  std::memcpy(mixer->matrix, swapRedBlue, sizeof swapRedBlue);
  // The mixer shares its box with the slider placed after it, so the z order is what puts it on
  // top. Swapping red and blue turns that track's (220, 60, 30) into (30, 60, 220).
  mixer->setZOrder(1);
  auto* under = gui.place(createObject<UIRawSlider>(&gui.uiContext(), level), {140, 64, 232, 112});
  under->vertical = false;
  under->trackColor = {220, 60, 30, 255};
  for (int32_t i = 0; i < 3; ++i) {
    auto* turn = params.addFloat();
    turn->setFromGUINormalized(0.2 + 0.3 * i);
    gui.place(createObject<vexel::pbrwidgets::UIImageKnob>(&gui.uiContext(), &strip, turn),
              {8 + 36 * i, 116, 40 + 36 * i, 148});
  }
  auto* power = gui.place(createObject<UIPowerToggle>(&gui.uiContext(), params.addBool(true)), {84, 90, 106, 112});
  power->colorOn = {120, 230, 160, 255};
  gui.open();
  // The click falls in the middle of the text box and gives it the keyboard, so it has to come
  // before the keys. The flag on 'H' is shift; 'V' without it arrives as a small v.
  gui.click(186, 46);
  gui.headless().keyDown('H', true);
  for (uint32_t key : {uint32_t('V'), uint32_t(' '), uint32_t('2')}) gui.headless().keyDown(key);
  // Row 2 is the selected one, so the hovered row 0 can glow. settle() then lets the animations
  // come to rest, which keeps the picture independent of timing.
  gui.move(56, 50);  // over the radio set's first row
  ASSERT_TRUE(gui.settle());
  EXPECT_EQ(box->getText(), "Hv 2");
  OwnedImage<RGBA8> screen;
  gui.screen(screen);
  vexel::gui::testing::expectMatchesGolden(screen.view(), "periphery_sheet.png");
}

}  // namespace
}  // namespace tolvar::gui
