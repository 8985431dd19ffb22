// The editor's built-in pictures: each decodes as the editor decodes it, to its size and
// type, and carries what the widgets above it rely on. A broken asset would be a fatal
// trap in the product, so these are what keep one from users. The lit background is
// written at both ends of the editor's scales for review.
#include "halverd/editor_assets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "halverd/editor_layout.h"
#include "tinct/image.h"
#include "vexel/core/object.h"
#include "vexel/gui/legacypbr.h"
#include "vexel/pbrwidgets/colorcorrection.h"
#include "vexel/pbrwidgets/pbrbackgroundgui.h"
#include "vexel/window/headlesswindow.h"

namespace halverd {
namespace {

using vexel::createObject;
using vexel::destroyObject;
using vexel::graphics::L16;
using vexel::graphics::OwnedImage;
using vexel::graphics::RGBA8;
namespace L = layout;

// Map pixels per design unit: the 824 x 584 design is drawn as 1648 x 1168 maps.
constexpr int32_t kMapScale = 2;

// Calls fn with map pixel coordinates, row by row. The right and bottom edges are excluded, so the
// logo's rectangle from (7, 536) to (50, 574) covers x 14 to 99 and y 1072 to 1147, which is 86 x
// 76 pixels.
template <typename Fn>
void forMapRect(const L::DesignRect& r, Fn fn) {
  for (int32_t y = r.y0 * kMapScale; y < r.y1 * kMapScale; ++y)
    for (int32_t x = r.x0 * kMapScale; x < r.x1 * kMapScale; ++x) fn(x, y);
}

// Loads the maps through the loaders and owns the three images until it goes out of scope. The
// pointers are raw, so a copy would destroy them twice; keep it as a local.
struct Decoded {
  Decoded()
      : diffuse(vexel::graphics::loadImageSeparateAlpha(assets::baseColor(), assets::emissive())),
        material(vexel::pbrwidgets::loadBuiltInRGBA(assets::material())),
        depth(vexel::graphics::loadDepthImage(assets::depth())) {}
  ~Decoded() {
    destroyObject(diffuse);
    destroyObject(material);
    destroyObject(depth);
  }
  // Colour in red, green and blue, with the emissive map in alpha; the logo check below reads its
  // glow from there.
  OwnedImage<RGBA8>* diffuse;
  OwnedImage<RGBA8>* material;
  OwnedImage<L16>* depth;
};

TEST(EditorAssets, EachDecodesWithTheEditorsFlagsToItsSizeAndType) {
  struct Case {
    const char* name;
    vexel::graphics::ImageData data;
    int32_t width, height;
  };
  const Case cases[] = {
      {"basecolor", assets::baseColor(), 1648, 1168}, {"emissive", assets::emissive(), 1648, 1168},
      {"material", assets::material(), 1648, 1168},   {"depth", assets::depth(), 1648, 1168},
      {"skybox", assets::skybox(), 1024, 768},        {"logo", assets::logo(), 86, 76},
      {"wave menu", assets::waveMenu(), 112, 500},
  };
  for (const Case& c : cases) {
    tinct::TinctImage image;
    // ASSERT ends the test at the first asset that fails to load, since the type and size of an
    // undecoded image would mean nothing. With these flags even the depth map comes out as rgba8;
    // its 16-bit form is made by loadDepthImage, which Decoded goes through below.
    ASSERT_TRUE(image.loadFromMemory(c.data.length, c.data.bytes, 0x21A0C00)) << c.name;
    EXPECT_EQ(image.type, tinct::PixelType::rgba8) << c.name;
    EXPECT_EQ(image.width, c.width) << c.name;
    EXPECT_EQ(image.height, c.height) << c.name;
    image.clear();
  }
  Decoded maps;
  EXPECT_EQ(maps.diffuse->width, 1648);
  EXPECT_EQ(maps.depth->width, 1648);
  EXPECT_EQ(maps.depth->height, 1168);
}

TEST(EditorAssets, TheSkyboxIsABaselineJpeg) {
  const auto* bytes = static_cast<const uint8_t*>(assets::skybox().bytes);
  const size_t n = assets::skybox().length;
  bool baseline = false, progressive = false;
  // A JPEG names its coding in the frame header marker: FF C0 for baseline, FF C2 for progressive.
  // Compressed data cannot imitate either, because an FF byte there is followed by a stuffed 00 or
  // a restart marker. Writing the bound as i + 1 < n keeps the pair in range and also copes with a
  // length of zero, where n - 1 would wrap.
  for (size_t i = 0; i + 1 < n; ++i) {
    if (bytes[i] != 0xFF) continue;
    baseline |= bytes[i + 1] == 0xC0;
    progressive |= bytes[i + 1] == 0xC2;
  }
  EXPECT_TRUE(baseline);
  EXPECT_FALSE(progressive);
}

TEST(EditorAssets, WhatTheWidgetsAboveRelyOn) {
  Decoded maps;
  // Material alpha is 255 everywhere.
  for (int32_t y = 0; y < 1168; ++y)
    for (int32_t x = 0; x < 1648; ++x) ASSERT_EQ(maps.material->at(x, y).a, 255) << x << "," << y;
  // Pressed buttons subtract up to 10000 from the depth under both rows.
  L16 lowest = 65535;
  // One minimum is taken over both button rows. A depth of 9999 anywhere under them would fall
  // below zero when its button is pressed.
  for (const L::DesignRect* row : {&L::rectOf(kRoomAlgorithm), &L::rectOf(kPredelayMode)})
    forMapRect(*row, [&](int32_t x, int32_t y) { lowest = std::min(lowest, maps.depth->at(x, y)); });
  EXPECT_GE(lowest, 10000);
  // The logo brings its own glow.
  int32_t logoEmission = 0;
  // Taking the maximum means that a single glowing pixel under the logo is enough to fail.
  forMapRect(L::rectOf(L::Widget::logo),
             [&](int32_t x, int32_t y) { logoEmission = std::max<int32_t>(logoEmission, maps.diffuse->at(x, y).a); });
  EXPECT_EQ(logoEmission, 0);
  // The phase display only darkens: its screen is light in every channel.
  int32_t darkest = 255;
  // The minimum runs over the three colour channels of every pixel, so a screen that is bright in
  // two channels and dark in one still fails. Alpha is left out because it holds emission.
  forMapRect(L::rectOf(L::Widget::phase), [&](int32_t x, int32_t y) {
    const RGBA8 p = maps.diffuse->at(x, y);
    darkest = std::min({darkest, int32_t(p.r), int32_t(p.g), int32_t(p.b)});
  });
  EXPECT_GE(darkest, 160);
}

TEST(EditorAssets, TheWaveMenuHasOneIconInEachBand) {
  OwnedImage<RGBA8>* menu = vexel::pbrwidgets::loadBuiltInRGBA(assets::waveMenu());
  // The picture is 500 rows high, so each of the ten bands has 50.
  for (int32_t band = 0; band < 10; ++band) {
    int32_t opaque = 0, atEdges = 0;
    for (int32_t y = band * 50; y < band * 50 + 50; ++y)
      for (int32_t x = 0; x < 112; ++x) {
        // Alpha above 128 counts as ink, which ignores the faint rim of antialiased edges.
        const bool ink = menu->at(x, y).a > 128;
        opaque += ink;
        // The outer four rows at each end of a band must stay free of ink: for band 3, rows 150 to
        // 153 and 196 to 199. Otherwise a slightly misplaced cut would show part of the
        // neighbouring icon.
        atEdges += ink && (y - band * 50 < 4 || y - band * 50 >= 46);
      }
    // An empty band would pass the edge check, so some ink is demanded too: more than 150 of its
    // 5600 pixels.
    EXPECT_GT(opaque, 150) << band;
    EXPECT_EQ(atEdges, 0) << band;
  }
  // The loader hands over ownership. The checks above use EXPECT rather than ASSERT, so a failure
  // still reaches this call.
  destroyObject(menu);
}

// The background as the editor lights and grades it.
class LitBackground : public vexel::pbrwidgets::PBRBackgroundGUI {
 public:
  LitBackground() : PBRBackgroundGUI(L::editorSizeConstraints(), assets::backgroundMaps()) {
    auto& c = static_cast<vexel::gui::PBRCompositor&>(compositor());
    c.setLight1Color({0.28665f, 0.2646f, 0.24255f});
    c.setLight2Direction({-0.4380407f, 0.8760814f, 0.2014987f});
    c.setLight2Color({0.46494f, 0.49077f, 0.5166f});
    c.setLight3Direction({0.0f, 0.9950371f, 0.09950372f});
    c.setLight3Color({0.189f, 0.189f, 0.189f});
    c.setAmbientOcclusionAmount(0.04725f);
    c.setSkyboxAmount(0.63f);
    setUpdateMargin(25);
    grading = createObject<vexel::pbrwidgets::UIColorCorrection>(&uiContext());
    addChild(grading);
    grading->setZOrder(12);
    const float levels[3][4] = {
        {-0.015f, 1.0525f, 1.04375f, 0.1775f}, {0.0025f, 1.0f, 0.9775f, 0.05625f}, {0.11f, 1.035f, 0.96625f, 0.17875f}};
    grading->setLevelsMatrix(levels);
  }
  // The grading works on the area it covers, so it has to follow the window to its full size at
  // every scale.
  void onReflow() override { grading->setPosition({0, 0, width(), height()}); }
  // The cast holds only after openUI with the headless backend; before that there is no such
  // window to return.
  vexel::window::HeadlessWindow& headless() { return *static_cast<vexel::window::HeadlessWindow*>(window()); }
  vexel::pbrwidgets::UIColorCorrection* grading;
};

TEST(EditorAssets, LitBackgroundAtScalesOneAndTwo) {
  for (int32_t scale : {1, 2}) {
    LitBackground gui;
    gui.openUI(nullptr, nullptr, nullptr, vexel::gui::WindowBackend::headless);
    // A refused size must stop here, because the loops below index the screen by the requested
    // scale.
    ASSERT_TRUE(gui.nativeWindowResize(L::kDesignWidth * scale, L::kDesignHeight * scale));
    // Time moves first, then the tick updates the interface, and only then does paint draw the
    // result that is saved and measured.
    gui.headless().advanceClock(15);
    gui.headless().tick();
    ASSERT_TRUE(gui.headless().paint());
    const std::string path = std::string(HALVERD_REVIEW_DIR) + "/lit_background_x" + std::to_string(scale) + ".png";
    // A failed write is reported without ending the test, so the brightness check still runs.
    EXPECT_TRUE(gui.headless().writeScreenPng(path.c_str())) << path;
    // What the phase display subtracts (68 from red and green, 51 from blue) must fit.
    const auto screen = gui.headless().screen();
    int32_t darkest = 255;
    const L::DesignRect& p = L::rectOf(L::Widget::phase);
    for (int32_t y = p.y0 * scale; y < p.y1 * scale; ++y)
      for (int32_t x = p.x0 * scale; x < p.x1 * scale; ++x) {
        // The window stores pixels in its own channel order, so they are converted before red,
        // green and blue are told apart.
        const RGBA8 c = vexel::window::fromPixelFormat(screen.at(x, y), gui.headless().pixelFormat());
        darkest = std::min({darkest, int32_t(c.r), int32_t(c.g), int32_t(c.b)});
      }
    // With every channel at 100 or more, subtracting 68 leaves at least 32 and subtracting 51 at
    // least 49, so nothing clips to black.
    EXPECT_GE(darkest, 100) << scale;
    gui.closeUI();
  }
}

}  // namespace
}  // namespace halverd
