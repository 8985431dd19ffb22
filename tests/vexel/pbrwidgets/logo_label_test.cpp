// The logo and the label: the logo's glow animation and its blend over the diffuse map,
// its resampling, and both elements opening their page once per click through the
// injected opener (tests start no process).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "vexel/core/object.h"
#include "vexel/graphics/resize.h"
#include "vexel/gui/element_testkit.h"
#include "vexel/pbrwidgets/label.h"
#include "vexel/pbrwidgets/logo.h"
#include "label_fixtures.h"  // generated: kInterfaceFont

namespace vexel::pbrwidgets {
namespace {

namespace ClickResult = gui::ClickResult;
using gui::testkit::EventLog;
using gui::testkit::TestRoot;

// A namespace-scope list, because recordOpen is a plain function with no fixture to write into.
// Both fixtures clear it in their constructors, so each test counts from zero.
std::vector<std::string> opened;
// Text and length are both passed, so the string is a copy that doesn't depend on a terminating
// zero.
void recordOpen(const WebAddress& address) { opened.emplace_back(address.text(), address.length()); }

// The elements are given its address, so it has to outlive them.
constexpr WebAddress kMakerPage{"https://halverd.example/"};

// Red and green encode column and row, so a misplaced pixel shows up. The left half has alpha 0
// and the right half 255. The factor 9 fits a byte up to index 28 (252).
OwnedImage<RGBA8>* logoImage(int32_t w, int32_t h) {
  auto* image = createObject<OwnedImage<RGBA8>>();
  image->setSize(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) image->at(x, y) = {uint8_t(x * 9), uint8_t(y * 9), 200, uint8_t(x < w / 2 ? 0 : 255)};
  return image;
}

class Logo : public ::testing::Test {
 protected:
  Logo() {
    opened.clear();
    logo = createObject<UILogo>(root.context(), logoImage(20, 10));
    root.addChild(logo);
    logo->url = &kMakerPage;
    logo->opener = recordOpen;
    logo->emissiveHovered = 80;
    logo->emissiveIdle = 10;
    // 20 x 10, the size of the test image, so the reflow below needs no resampling.
    logo->setPosition({10, 10, 30, 20});
    logo->onReflow();
  }
  // Animation ticks of 15 ms until nothing changes any more; how many marked it dirty.
  int settle() {
    int redraws = 0;
    // The fixed 200 ticks keep an animation that never converges from hanging the test. Ticks
    // after it has settled change nothing and add nothing to the count.
    for (int i = 0; i < 200; ++i) {
      const float before = logo->animation();
      logo->onAnimate(0.015, 0.0);
      redraws += logo->animation() != before;
    }
    return redraws;
  }
  // Declared before root, which takes its address, and so destroyed after it.
  EventLog log;
  TestRoot root{&log};
  UILogo* logo;
};

TEST_F(Logo, TheGlowRisesSmoothlyWhileHoveredAndFallsBackAfter) {
  EXPECT_EQ(logo->emissionLevel(), 10);
  root.context()->setHovered(logo);
  logo->onAnimate(0.015, 0.0);  // 1 - exp(-0.45) = 0.362 of the way
  EXPECT_NEAR(logo->animation(), 0.3624, 1e-4);
  // 10 + 0.3624 x (80 - 10) = 35.4, read as 35.
  EXPECT_EQ(logo->emissionLevel(), 35);
  // Each tick leaves exp(-0.45) = 0.638 of the distance, so 0.001 is reached after about 16 ticks,
  // one of which has already run above.
  const int rising = settle();
  EXPECT_GT(rising, 3);
  EXPECT_LT(rising, 30);  // stops once within 0.001 of the target
  EXPECT_EQ(logo->emissionLevel(), 80);
  root.context()->setHovered(nullptr);
  settle();
  EXPECT_EQ(logo->emissionLevel(), 10);
}

TEST_F(Logo, AClickOpensTheConfiguredPageOnceAndKeepsTheLogoHeld) {
  // The right button opens the page too. The following press carries the double-click flag and is
  // still held, but must not open it again.
  EXPECT_EQ(logo->onMouseClick(2, 2, gui::MouseButton::right, false, {}), ClickResult::startDrag);
  EXPECT_EQ(logo->onMouseClick(2, 2, gui::MouseButton::left, true, {}), ClickResult::startDrag);  // the double click
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "https://halverd.example/");
  // Without a page the click is declined, and the count stays at the one opening from before.
  logo->url = nullptr;
  EXPECT_EQ(logo->onMouseClick(2, 2, gui::MouseButton::left, false, {}), ClickResult::notHandled);
  EXPECT_EQ(opened.size(), 1u);
}

#if !defined(_WIN32)  // on Windows the opener is the shell's: tests never call it there
TEST(WebPage, TheNativeOpenerOnlyRecords) {
  // Compared as a difference, so the test doesn't depend on earlier openings in the same process.
  const uint64_t before = webPagesOpenedWithoutShell();
  openWebPage(kMakerPage);
  EXPECT_EQ(webPagesOpenedWithoutShell(), before + 1);
}
#endif

TEST_F(Logo, TheLogoIsLaidOverByItsAlphaAndTheEmissionScaledAndSaturated) {
  OwnedImage<RGBA8> diffuse;
  diffuse.setSize(20, 10);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 20; ++x) diffuse.at(x, y) = {50, 60, 70, 100};
  const IntRect all{0, 0, 20, 10};
  logo->drawPBR(diffuse.view(), {}, {}, 1, &all);
  // At level 10 the map's own alpha of 100 becomes 1128 >> 8 = 4. Under the opaque half, the
  // logo's 255 becomes 2678 >> 8 = 10.
  EXPECT_EQ(diffuse.at(3, 4), (RGBA8{50, 60, 70, (100 * 10 + 128) >> 8}));  // transparent: colour kept
  EXPECT_EQ(diffuse.at(15, 4), (RGBA8{135, 36, 200, (255 * 10 + 128) >> 8}));  // opaque: the logo
  logo->emissiveBase = 250;
  // The first drawing has changed the map, so the row that is read below gets a known background
  // again.
  for (int32_t x = 0; x < 20; ++x) diffuse.at(x, 0) = {0, 0, 0, 255};
  logo->drawPBR(diffuse.view(), {}, {}, 1, &all);
  // Cut to a byte, 260 would wrap round to 4, hence the saturation.
  EXPECT_EQ(diffuse.at(15, 0).a, 255);  // (255 * 10 + 256 * 250 + 128) >> 8 = 260
}

TEST_F(Logo, ItsOwnSizeIsCopiedAndOtherSizesResampled) {
  // A second image with the same pixels, owned by this test and destroyed at its end; the
  // fixture's own went to the logo.
  OwnedImage<RGBA8>* source = logoImage(20, 10);
  // Rows are compared one by one over their 80 pixel bytes, so differing pitches or padding don't
  // matter.
  for (int32_t y = 0; y < 10; ++y) EXPECT_EQ(std::memcmp(logo->resizedImage().row(y), source->row(y), 20 * 4), 0);
  logo->setPosition({10, 10, 50, 30});
  logo->onReflow();
  OwnedImage<RGBA8> expected;
  expected.setSize(40, 20);
  namespace R = graphics;
  // The expected pixels come from the same resizer, so this pins the logo's choice of layout, edge
  // mode and filter byte for byte.
  ASSERT_TRUE(R::resizeImage(source->pixels, 20, 10, source->pitch, expected.pixels, 40, 20, expected.pitch,
                             R::ResizeLayout::fourChannel, R::ResizeDataType::uint8, R::ResizeEdge::clamp,
                             R::ResizeFilter::mks2013Blend));
  for (int32_t y = 0; y < 20; ++y) EXPECT_EQ(std::memcmp(logo->resizedImage().row(y), expected.row(y), 40 * 4), 0);
  destroyObject(source);
}

class Label : public ::testing::Test {
 protected:
  Label() {
    opened.clear();
    label = createObject<UILabel>(root.context(), &font, "Halverd");
    root.addChild(label);
    label->setPosition({0, 0, 80, 20});
    label->opener = recordOpen;
    label->url = &kMakerPage;
    label->setTextColor({200, 210, 220, 230});
  }
  EventLog log;
  TestRoot root{&log};
  graphics::Font font{kInterfaceFontSize, kInterfaceFont};
  UILabel* label;
};

TEST_F(Label, ClickableLabelsBrightenHeldOverHoveredAndCapAt255) {
  gui::UIContext& c = *root.context();
  c.setHovered(label);
  // Hovering alone changes nothing, since the fixture leaves clickable at its default.
  EXPECT_EQ(label->drawColor().a, 230);  // not clickable: unchanged
  EXPECT_EQ(label->onMouseClick(1, 1, 0, false, {}), ClickResult::notHandled);
  label->clickable = true;
  EXPECT_EQ(label->drawColor().a, 255);  // 230 + 40, capped
  label->setTextColor({200, 210, 220, 100});
  EXPECT_EQ(label->drawColor().a, 140);
  c.beginDrag(label);
  // 100 + 80: the held step replaces the hover step of 40; the two together would give 220.
  EXPECT_EQ(label->drawColor().a, 180);  // held and hovered: the held look
  c.setHovered(nullptr);
  EXPECT_EQ(label->drawColor().a, 180);
}

TEST_F(Label, AClickOpensThePageOnce) {
  label->clickable = true;
  EXPECT_EQ(label->onMouseClick(1, 1, gui::MouseButton::middle, false, {}), ClickResult::startDrag);
  EXPECT_EQ(label->onMouseClick(1, 1, gui::MouseButton::left, true, {}), ClickResult::startDrag);
  // Comparing the whole list checks the address and that the double click added no second entry.
  EXPECT_EQ(opened, std::vector<std::string>{"https://halverd.example/"});
}

TEST_F(Label, TextIsCentredOnTheElementAndAnEmptyTextDrawsNothing) {
  OwnedImage<RGBA8> diffuse;
  diffuse.setSize(80, 20);
  auto clear = [&] {
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < 80; ++x) diffuse.at(x, y) = {0, 0, 0, 0};
  };
  auto inkBox = [&] {
    // Starts inverted, so the first inked pixel sets all four sides: ink at (30, 8) alone gives
    // {30, 8, 31, 9}. With no ink the box stays inverted and counts as empty.
    IntRect box{80, 20, 0, 0};
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < 80; ++x)
        if (diffuse.at(x, y).r > 0) box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x + 1), std::max(box.y1, y + 1)};
    return box;
  };
  clear();
  // Drawn in two halves, the text lands where one whole drawing puts it.
  const IntRect halves[2] = {{0, 0, 40, 20}, {40, 0, 80, 20}};
  label->drawPBR(diffuse.view(), {}, {}, 2, halves);
  const IntRect box = inkBox();
  EXPECT_NEAR((box.x0 + box.x1) * 0.5, 40.0, 1.5);
  EXPECT_NEAR((box.y0 + box.y1) * 0.5, 10.0, 1.5);
  label->setText("");
  // Without this the ink of the earlier text would still be found.
  clear();
  const IntRect all{0, 0, 80, 20};
  label->drawPBR(diffuse.view(), {}, {}, 1, &all);
  EXPECT_TRUE(inkBox().empty());
}

}  // namespace
}  // namespace vexel::pbrwidgets
