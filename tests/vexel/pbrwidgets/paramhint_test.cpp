// The parameter hint: shown only around GUI edits, fading in over 0.15 s, held 0.85 s after
// the last change and gone 0.3 s later; its panel and inner box at a quarter visibility.
#include <gtest/gtest.h>

#include "label_fixtures.h"  // generated: kInterfaceFont
#include "vexel/core/object.h"
#include "vexel/pbrwidgets/paramhint.h"
#include "vexel/pbrwidgets/widget_testkit.h"

namespace vexel::pbrwidgets {
namespace {

using graphics::OwnedImage;
using testkit::ParamHost;
using testkit::WidgetGUI;

class HintRig : public ::testing::Test {
 protected:
  ParamHost params;
  graphics::Font font{kInterfaceFontSize, kInterfaceFont};
  client::LinearFloatParameter gain{0, "Gain", "dB", -10.0, 10.0, 0.0};
  WidgetGUI gui;
  UIParamHint* hint = nullptr;
  void SetUp() override {
    gain.setClient(params.client.client);
    hint = gui.place(createObject<UIParamHint>(&gui.uiContext(), &gain, &font), {10, 10, 90, 40});
  }
  // Animation ticks of 10 ms until `seconds` have passed.
  void run(double seconds) {
    for (int32_t i = 0, n = int32_t(seconds / 0.01 + 0.5); i < n; ++i) hint->onAnimate(0.01, 0.0);
  }
};

TEST_F(HintRig, HostChangesAloneLeaveItHidden) {
  gain.setFromHost(0.8);
  run(0.2);
  EXPECT_EQ(hint->visibility(), 0.0f);
  EXPECT_TRUE(hint->text().empty());
}

TEST_F(HintRig, AnEditFadesInHoldsAndFadesOut) {
  gain.beginParamEdit();
  gain.setFromGUI(2.5);
  run(0.14);
  EXPECT_LT(hint->visibility(), 1.0f);
  run(0.02);
  EXPECT_EQ(hint->visibility(), 1.0f);
  char value[64];
  gain.toDisplay(value, sizeof value);
  EXPECT_EQ(hint->text(), std::string(value) + " dB");
  run(2.0);  // held while the edit stays open
  EXPECT_EQ(hint->visibility(), 1.0f);
  gain.endParamEdit();
  gain.beginParamEdit();
  gain.setFromGUI(3.0);
  gain.endParamEdit();
  run(0.84);
  EXPECT_EQ(hint->visibility(), 1.0f);
  run(0.16);
  EXPECT_LT(hint->visibility(), 1.0f);
  EXPECT_GT(hint->visibility(), 0.0f);
  run(0.2);
  EXPECT_EQ(hint->visibility(), 0.0f);
}

TEST_F(HintRig, AtAQuarterThePanelCoversTheLowerHalfWithTheBoxClippedToIt) {
  gain.beginParamEdit();
  gain.setFromGUI(1.0);
  gain.endParamEdit();
  hint->onAnimate(0.0375, 0.0);  // a quarter of the fade-in
  ASSERT_EQ(hint->visibility(), 0.25f);
  testkit::Maps maps(80, 30);
  OwnedImage<L8> masks[3];
  for (OwnedImage<L8>& m : masks) m.setSize(80, 30);
  hint->drawBufferedPBR(maps.diffuse.view(), maps.depth.view(), maps.material.view(), masks[0].view(),
                        masks[1].view(), masks[2].view());
  // Panel from row 15; the box at scale 0.7 spans x 12 to 68 and, clipped, rows 15 to 26.
  EXPECT_EQ(maps.diffuse.at(2, 15), hint->panelColor);
  EXPECT_EQ(maps.diffuse.at(2, 14), (RGBA8{0, 0, 0, 0}));
  EXPECT_EQ(maps.material.at(12, 15), hint->boxMaterial);
  EXPECT_EQ(maps.material.at(67, 24), hint->boxMaterial);  // row 25 is half covered
  EXPECT_NE(maps.material.at(11, 20), hint->boxMaterial);
  EXPECT_NE(maps.material.at(40, 26), hint->boxMaterial);
  EXPECT_NE(maps.material.at(40, 14), hint->boxMaterial);
  // Below half visibility the box is not raised: its depth stays at the lower end.
  EXPECT_EQ(maps.depth.at(40, 20), 0);
  for (OwnedImage<L8>& m : masks) EXPECT_EQ(m.at(40, 5), 128);
}

}  // namespace
}  // namespace vexel::pbrwidgets
