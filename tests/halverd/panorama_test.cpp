#include "halverd/panorama.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "halverd/displays_testkit.h"
#include "halverd/main.h"
#include "vexel/client/test_client.h"
#include "vexel/graphics/draw.h"
#include "vexel/gui/element_testkit.h"
#include "vexel/gui/pbr_testkit.h"

namespace halverd {
namespace {

using vexel::createObject;
using vexel::destroyObject;
using vexel::client::FloatParameter;
namespace ClickResult = vexel::gui::ClickResult;
using vexel::gui::IntRect;
using vexel::gui::L16;
using vexel::gui::MouseState;
using vexel::gui::OwnedImage;
using vexel::gui::RGBA8;
using vexel::gui::testing::expectMatchesGolden;

constexpr RGBA8 kBackground = {70, 80, 92, 255};

void expectGolden(Picture picture, const char* name) { expectMatchesGolden(picture.view(), name); }

class PanoramaTest : public ::testing::Test {
 protected:
  PanoramaTest()
      : host(log),
        client(vexel::client::createClient<HalverdClient>()),
        root(createObject<vexel::gui::testkit::TestRoot>(&log, 600, 400)) {
    client->setHostCommand(&host);
    display = createObject<PanoramaDisplay>(root->context(), param(kPan), param(kFar), param(kTiltFilter),
                                            param(kOutputLevel));
    display->setPosition({0, 0, 408, 227});
    root->addChild(display);
    pullRaw();
    log.clear();
  }
  ~PanoramaTest() override {
    destroyObject(root);
    destroyObject(client);
  }

  FloatParameter* param(HalverdParam p) { return floatParam(*client, p); }
  std::vector<std::string> hostCalls() const {
    std::vector<std::string> calls;
    for (const std::string& e : log)
      if (e.rfind("host", 0) == 0) calls.push_back(e);
    return calls;
  }
  size_t pullRaw() {
    vexel::Vec<IntRect> rects;
    root->context()->rawDirty().pullAll(rects);
    return rects.size();
  }
  void wheel(int32_t notches, int times = 1) {
    for (int i = 0; i < times; ++i) display->onMouseWheel(200, 100, 0, notches, {});
  }
  void setZoom(int32_t level) {
    wheel(-1, 5);
    wheel(1, level);
  }
  void feed(float pan, float far, float tilt, float gain) {
    display->pushFeedback(pan, far, tilt, gain, 48000.0f);
    display->onAnimate(0.015, 0.0);
  }
  Picture drawRaw(std::vector<IntRect> areas = {{0, 0, 408, 227}}) {
    Picture image(408, 227, kBackground);
    display->drawRaw(image.view(), int32_t(areas.size()), areas.data());
    return image;
  }
  // The parameters' marks and the modulated source at one place, the feed at its largest.
  void placeSource(double panDegrees, double farDb) {
    param(kPan)->setFromGUI(panDegrees);
    param(kFar)->setFromGUI(farDb);
    feed(float(panDegrees / 90.0), float(farDb), 0.0f, 2.0f);
  }
  // A placement with everything in view: the source a little right and near, brighter
  // highs on the feed, duller ones on the parameters, the output 6 dB down.
  void typicalScene() {
    param(kPan)->setFromGUI(-30.0);
    param(kFar)->setFromGUI(-6.0);
    param(kTiltFilter)->setFromGUI(-4.0);
    param(kOutputLevel)->setFromGUI(-6.0);
    feed(0.55f, -2.0f, 6.0f, 1.3f);
  }

  vexel::gui::testkit::EventLog log;
  vexel::client::testing::RecordingHostCommand host;
  HalverdClient* client;
  vexel::gui::testkit::TestRoot* root;
  PanoramaDisplay* display;
};

TEST_F(PanoramaTest, GeometryAtScaleOne) {
  struct Case {
    float pan, far;
    float x, y;
    bool inside;
  };
  setZoom(0);
  const Case cases[] = {
      {0, 6, 204, 204, true},         // on the listener
      {0, 30, 204, 204, true},        // nearer than the listener stays on it
      {0, -24, 204, 19, true},        // the rim: 185 above the listener
      {1, -24, 389, 204, true},       // 90 degrees right on the rim
      {-2, -24, 19, 204, true},       // LFO overshoot is held at 90 degrees
      {0.5f, -9, 204 + 92.5f * std::sqrt(2.0f) / 2, 204 - 92.5f * std::sqrt(2.0f) / 2, true},
  };
  for (const Case& c : cases) {
    const PanoramaDisplay::ScreenPoint p = display->paramToScreen(c.pan, c.far);
    EXPECT_NEAR(p.x, c.x, 1e-3) << c.pan << " " << c.far;
    EXPECT_NEAR(p.y, c.y, 1e-3) << c.pan << " " << c.far;
    EXPECT_EQ(p.inside, c.inside) << c.pan << " " << c.far;
  }
  EXPECT_EQ(display->scale(), 1.0f);
}

TEST_F(PanoramaTest, EachZoomLevelPutsTheRimAtItsOwnDistance) {
  for (int32_t level = 0; level < PanoramaDisplay::kZoomLevelCount; ++level) {
    setZoom(level);
    const float zoom = PanoramaDisplay::kZoomFactors[level];
    ASSERT_EQ(display->zoomLevel(), level);
    ASSERT_EQ(display->zoomFactor(), zoom);
    // The far value that lands on the rim, and what beyond it does.
    const float rimFar = (1.0f / zoom - 1.0f) * -30.0f - 24.0f;
    const PanoramaDisplay::ScreenPoint rim = display->paramToScreen(0, rimFar);
    EXPECT_NEAR(rim.y, 19.0f, 1e-2) << level;
    EXPECT_TRUE(rim.inside) << level;
    const PanoramaDisplay::ScreenPoint beyond = display->paramToScreen(0, rimFar - 1.0f);
    EXPECT_NEAR(beyond.y, 19.0f, 1e-3) << level;
    EXPECT_FALSE(beyond.inside) << level;
    EXPECT_NEAR(display->screenToParam(204, 19, false).farDb, rimFar, 1e-3) << level;
  }
}

TEST_F(PanoramaTest, ScreenAndParametersRoundTrip) {
  for (float pan : {-80.0f, -30.0f, 10.0f, 45.0f, 89.0f})
    for (float far : {-11.0f, -6.0f, -3.0f, 2.0f, 5.0f}) {
      const PanoramaDisplay::ScreenPoint p = display->paramToScreen(pan / 90.0f, far);
      const PanoramaDisplay::ParamPoint back = display->screenToParam(p.x, p.y, false);
      EXPECT_NEAR(back.panDegrees, pan, 2e-3) << pan << " " << far;
      EXPECT_NEAR(back.farDb, far, 2e-3) << pan << " " << far;
    }
}

TEST_F(PanoramaTest, ScreenToParamSnapsAndHandlesTheListenerLine) {
  struct Case {
    float x, y;
    bool snap;
    float pan, far;
  };
  const float zeroDbAbove = 204.0f - 185.0f * 0.2f * 1.67f;  // the reference distance at zoom 1
  const Case cases[] = {
      {204, 204, true, 0, 6},                       // on the listener
      {204, 204, false, 0, 6},
      {206, 100, true, 0, -4.1006f},                // close to the vertical axis
      {206, 100, false, 1.1017f, -4.1006f},
      {204, zeroDbAbove + 0.5f, true, 0, 0},        // close to 0 dB
      {204, zeroDbAbove + 0.5f, false, 0, 0.0486f},
      {300, 260, false, 90, -(96.0f / 185 / 1.67f - 1) * 30 - 24},  // below the line: on it
      {100, 204, false, -90, -(104.0f / 185 / 1.67f - 1) * 30 - 24},
  };
  for (const Case& c : cases) {
    const PanoramaDisplay::ParamPoint p = display->screenToParam(c.x, c.y, c.snap);
    EXPECT_NEAR(p.panDegrees, c.pan, 2e-3) << c.x << "," << c.y << " snap " << c.snap;
    EXPECT_NEAR(p.farDb, c.far, 2e-3) << c.x << "," << c.y << " snap " << c.snap;
  }
}

TEST_F(PanoramaTest, ScreenToParamOfADisplayWithoutSizeIsTheListener) {
  display->setPosition({0, 0, 0, 227});
  const PanoramaDisplay::ParamPoint p = display->screenToParam(5, 100, false);
  EXPECT_EQ(p.panDegrees, 0.0f);
  EXPECT_EQ(p.farDb, 6.0f);
}

TEST_F(PanoramaTest, HitTestUsesAnUnscaledMarginAndStopsAtTheBottom) {
  struct Case {
    int32_t x, y;
    bool hit;
  };
  const Case cases[] = {
      {204, -10, true},    // 214 from the listener: within the rim and the margin
      {204, -11, false},   // 215: just outside
      {204, 226, true},    // the last row
      {204, 227, false},   // the element's height
      {204, 400, false},
      {418, 204, true},    // 214 to the right
      {419, 204, false},
  };
  for (const Case& c : cases) EXPECT_EQ(display->hitTest(c.x, c.y, 30), c.hit) << c.x << "," << c.y;
  // At twice the size the rim doubles, the margin does not.
  display->setPosition({0, 0, 816, 454});
  EXPECT_TRUE(display->hitTest(408, 408 - 370 - 29, 30));
  EXPECT_FALSE(display->hitTest(408, 408 - 370 - 30, 30));
  EXPECT_FALSE(display->containsPoint(408, 454));
}

TEST_F(PanoramaTest, ClickAndDragSetPanAndFarThroughGUIGestures) {
  const PanoramaDisplay::ParamPoint clicked = display->screenToParam(300, 120, true);
  EXPECT_TRUE(root->dispatchMouseClick(300, 120, 0, false, {}));
  EXPECT_EQ(root->context()->dragged(), display);
  EXPECT_NEAR(param(kPan)->value(), clicked.panDegrees, 1e-4);
  EXPECT_NEAR(param(kFar)->value(), clicked.farDb, 1e-4);
  const std::vector<std::string> afterClick = hostCalls();
  ASSERT_EQ(afterClick.size(), 8u);
  EXPECT_EQ(afterClick[0], "host begin 3");
  EXPECT_EQ(afterClick[1], "host begin 0");
  EXPECT_EQ(afterClick[2].rfind("host automate 3 ", 0), 0u);
  EXPECT_EQ(afterClick[3].rfind("host automate 0 ", 0), 0u);
  EXPECT_EQ(afterClick[4], "host end 3");
  EXPECT_EQ(afterClick[5], "host end 0");
  EXPECT_EQ(afterClick[6], "host begin 3");  // the drag's gesture
  EXPECT_EQ(afterClick[7], "host begin 0");
  EXPECT_TRUE(param(kPan)->isBeingEdited());

  log.clear();
  const PanoramaDisplay::ParamPoint dragged = display->screenToParam(150, 60, false);
  root->dispatchMouseMove(150, 60, -150, -60, {}, false);
  EXPECT_NEAR(param(kPan)->value(), dragged.panDegrees, 1e-4);
  EXPECT_NEAR(param(kFar)->value(), dragged.farDb, 1e-4);
  root->context()->stopDrag();
  const std::vector<std::string> calls = hostCalls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].rfind("host automate 3 ", 0), 0u);
  EXPECT_EQ(calls[1].rfind("host automate 0 ", 0), 0u);
  EXPECT_EQ(calls[2], "host end 0");
  EXPECT_EQ(calls[3], "host end 3");
  EXPECT_FALSE(param(kPan)->isBeingEdited());
  EXPECT_FALSE(param(kFar)->isBeingEdited());
}

TEST_F(PanoramaTest, AltResetsPanFarAndZoom) {
  param(kPan)->setFromGUI(40.0);
  param(kFar)->setFromGUI(-10.0);
  setZoom(4);
  MouseState alt;
  alt.alt = true;
  EXPECT_EQ(display->onMouseClick(250, 150, 1, false, alt), ClickResult::startDrag);
  EXPECT_EQ(display->zoomLevel(), 1);
  EXPECT_EQ(display->zoomFactor(), 1.67f);
  EXPECT_EQ(param(kPan)->value(), 0.0);
  EXPECT_EQ(param(kFar)->value(), 0.0);

  // During a drag alt resets the values again, but not the zoom.
  display->onBeginDrag();
  display->onMouseDrag(100, 100, 0, 0, {});
  EXPECT_NE(param(kPan)->value(), 0.0);
  wheel(1, 2);
  display->onMouseDrag(300, 150, 0, 0, alt);
  display->onStopDrag();
  EXPECT_EQ(param(kPan)->value(), 0.0);
  EXPECT_EQ(param(kFar)->value(), 0.0);
  EXPECT_EQ(display->zoomLevel(), 3);
}

TEST_F(PanoramaTest, ClicksOutsideTheDiscPassThrough) {
  for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {407, 10}, {204, 227}}) {
    EXPECT_EQ(display->onMouseClick(x, y, 0, false, {}), ClickResult::notHandled) << x << "," << y;
  }
  EXPECT_TRUE(hostCalls().empty());
}

TEST_F(PanoramaTest, WheelZoomsWithinTheSixLevelsAndRedrawsOnlyOnAChange) {
  struct Case {
    int32_t notches;
    int32_t level;
    bool redrawn;
  };
  const Case cases[] = {{1, 2, true}, {1, 3, true}, {1, 4, true}, {1, 5, true}, {1, 5, false},
                        {-1, 4, true}, {-1, 3, true}, {-1, 2, true}, {-1, 1, true}, {-1, 0, true}, {-1, 0, false}};
  for (const Case& c : cases) {
    EXPECT_TRUE(display->onMouseWheel(200, 100, 0, c.notches, {}));
    EXPECT_EQ(display->zoomLevel(), c.level);
    EXPECT_EQ(display->zoomFactor(), PanoramaDisplay::kZoomFactors[c.level]);
    EXPECT_EQ(pullRaw() != 0, c.redrawn) << c.notches << " to " << c.level;
  }
  EXPECT_FALSE(display->onMouseWheel(200, 100, 3, 0, {}));
}

TEST_F(PanoramaTest, RedrawsForParametersFeedsAndTheMouse) {
  param(kTiltFilter)->setFromHost(0.7);
  EXPECT_EQ(pullRaw(), 1u);
  display->onAnimate(0.015, 0);  // nothing queued
  EXPECT_EQ(pullRaw(), 0u);
  EXPECT_EQ(display->latestFeed().gain, 1.0f);
  display->pushFeedback(0.25f, -3.0f, 2.0f, 0.5f, 44100.0f);
  display->onAnimate(0.015, 0);
  EXPECT_EQ(pullRaw(), 1u);
  EXPECT_EQ(display->latestFeed().pan, 0.25f);
  EXPECT_EQ(display->latestFeed().gain, 0.5f);
  display->onMouseMove(10, 10, 0, 0, {});
  EXPECT_EQ(pullRaw(), 1u);
  display->onMouseExit();
  EXPECT_EQ(pullRaw(), 1u);
}

TEST(PanoramaTiltColour, HighsTowardCyanLowsTowardYellowGrey) {
  struct Case {
    float tilt;
    RGBA8 colour;
  };
  const Case cases[] = {{0, {220, 220, 255, 255}},   {6, {180, 220, 255, 255}},  {12, {140, 220, 255, 255}},
                        {30, {140, 220, 255, 255}},  {-6, {220, 220, 215, 255}}, {-12, {220, 220, 175, 255}},
                        {-99, {220, 220, 175, 255}}, {NAN, {220, 220, 255, 255}}};
  for (const Case& c : cases) EXPECT_EQ(PanoramaDisplay::tiltColor(c.tilt), c.colour) << c.tilt;
}

TEST_F(PanoramaTest, RawGoldenAtTheDefaultZoomWithTheHoverPreview) {
  typicalScene();
  root->context()->setHovered(display);
  display->onMouseMove(120, 110, 0, 0, {});
  expectGolden(drawRaw(), "panorama_zoom1_hover.png");
}

TEST_F(PanoramaTest, RawGoldenAtZoomLevelZero) {
  setZoom(0);
  typicalScene();
  expectGolden(drawRaw(), "panorama_zoom0.png");
}

// At the widest zoom the modulated source lies beyond the rim: drawn on it at half strength.
TEST_F(PanoramaTest, RawGoldenAtTheWidestZoomWithTheSourceOutside) {
  setZoom(5);
  typicalScene();
  ASSERT_FALSE(display->paramToScreen(0.55f, -2.0f).inside);
  expectGolden(drawRaw(), "panorama_zoom5_outside.png");
}

// The editor at scale 2 with the source at the left end of the rim: the glows fade out
// before the element's border instead of ending there in a straight edge. The element is
// drawn into a larger picture, so that its border lies inside the golden.
TEST_F(PanoramaTest, RawGoldenOfTheGlowAtTheLeftRimAtScaleTwo) {
  display->setPosition({0, 0, 816, 454});
  param(kPan)->setFromGUI(-90.0);
  param(kFar)->setFromGUI(-24.0);
  constexpr int32_t kMargin = 24;
  Picture image(816 + kMargin, 454 + kMargin, kBackground);
  const IntRect all{0, 0, 816, 454};
  display->drawRaw(image.view().crop({kMargin, 0, kMargin + 816, 454}), 1, &all);
  expectMatchesGolden(image.view().crop({0, 454 - 136, 144, 454 + kMargin}), "panorama_left_rim_scale2.png");
}

// Wherever the source is, the border of the element shows only what it shows with the
// source on the listener: the glows of the marks, the feed and the hover preview all end
// inside the element.
TEST_F(PanoramaTest, GlowsFadeOutBeforeTheBorderWhereverTheSourceIs) {
  display->setPosition({0, 0, 816, 454});
  root->context()->setHovered(display);
  auto draw = [&] {
    Picture image(816, 454, kBackground);
    const IntRect all{0, 0, 816, 454};
    display->drawRaw(image.view(), 1, &all);
    return image;
  };
  placeSource(0.0, 6.0);
  display->onMouseMove(408, 408, 0, 0, {});
  const Picture quiet = draw();
  struct Case {
    double panDegrees, farDb;
  };
  const Case cases[] = {{-90, -24}, {90, -24}, {0, -24}, {-45, -24}, {-90, 0}, {90, 6}};
  for (const Case& c : cases) {
    placeSource(c.panDegrees, c.farDb);
    const PanoramaDisplay::ScreenPoint at = display->paramToScreen(float(c.panDegrees / 90.0), float(c.farDb));
    display->onMouseMove(int32_t(at.x), int32_t(at.y), 0, 0, {});
    const Picture image = draw();
    for (int32_t x = 0; x < 816; ++x)
      for (int32_t y : {0, 453}) ASSERT_EQ(image.at(x, y), quiet.at(x, y)) << c.panDegrees << " " << c.farDb << " " << x;
    for (int32_t y = 0; y < 454; ++y)
      for (int32_t x : {0, 815}) ASSERT_EQ(image.at(x, y), quiet.at(x, y)) << c.panDegrees << " " << c.farDb << " " << y;
  }
}

// Every layer is exact per pixel whatever the areas; only the canvas's two segments may
// round differently at an area's edge, so the source lies outside here (no joining
// segment) and the scale bar inside one piece.
TEST_F(PanoramaTest, DrawingByPiecesGivesTheWholePicture) {
  setZoom(5);
  typicalScene();
  const Picture whole = drawRaw();
  const Picture pieces = drawRaw({{0, 0, 150, 100}, {150, 0, 408, 100}, {0, 100, 230, 227}, {230, 100, 408, 227}});
  for (int32_t y = 0; y < 227; ++y)
    for (int32_t x = 0; x < 408; ++x) ASSERT_EQ(whole.at(x, y), pieces.at(x, y)) << x << "," << y;
  // Outside its areas nothing is touched.
  const Picture part = drawRaw({{180, 150, 230, 210}});
  for (int32_t y = 0; y < 227; ++y)
    for (int32_t x = 0; x < 408; ++x)
      ASSERT_EQ(part.at(x, y), IntRect({180, 150, 230, 210}).contains(x, y) ? whole.at(x, y) : kBackground);
}

// A new feed marks only where the modulated source's layers were and go, unless the
// source crosses the rim (every layer's strength changes); redrawing what it marks over
// the last picture gives the picture drawn whole, pixel for pixel.
TEST_F(PanoramaTest, ANewFeedRedrawsWhereTheSourceWasAndGoesAndGivesTheWholePicture) {
  struct Case {
    const char* what;
    float pan, far, tilt, gain;
    bool whole;
  };
  const Case cases[] = {
      {"a small step", 0.57f, -2.3f, 6.0f, 1.3f, false},
      {"louder and brighter", 0.57f, -2.3f, 9.0f, 1.9f, false},
      {"a jump across the field", -0.8f, 3.0f, -5.0f, 0.7f, false},
      {"onto the parameters' mark", float(-30.0 / 90.0), -6.0f, -4.0f, 1.0f, false},
      {"the same again", float(-30.0 / 90.0), -6.0f, -4.0f, 1.0f, false},
      {"beyond the rim", 0.2f, -23.0f, 0.0f, 1.0f, true},
      {"back inside", 0.3f, -5.0f, 0.0f, 1.0f, true},
      {"a gain that is no number", 0.3f, -5.0f, 0.0f, std::nanf(""), true},
      {"a number again", 0.3f, -5.0f, 0.0f, 1.0f, true},
  };
  typicalScene();
  Picture shown = drawRaw();
  pullRaw();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool same = std::memcmp(&display->latestFeed(), &c.pan, sizeof(PanoramaFeed)) == 0;
    feed(c.pan, c.far, c.tilt, c.gain);
    vexel::Vec<IntRect> rects;
    root->context()->rawDirty().pullAll(rects);
    const Picture whole = drawRaw();
    if (same) {
      EXPECT_EQ(rects.size(), 0u);
    } else {
      ASSERT_EQ(rects.size(), 1u);
      const IntRect all{0, 0, 408, 227};
      EXPECT_EQ(rects[0] == all, c.whole) << rects[0].x0 << "," << rects[0].y0 << "," << rects[0].x1 << "," << rects[0].y1;
      // As the frame does: the background restored under the area, then the area drawn.
      for (int32_t y = rects[0].y0; y < rects[0].y1; ++y)
        for (int32_t x = rects[0].x0; x < rects[0].x1; ++x) shown.pixels[size_t(y) * 408 + size_t(x)] = kBackground;
      display->drawRaw(shown.view(), 1, &rects[0]);
    }
    for (int32_t y = 0; y < 227; ++y)
      for (int32_t x = 0; x < 408; ++x) ASSERT_EQ(shown.at(x, y), whole.at(x, y)) << x << "," << y;
  }
}

// A tiny gain gives a feed disc smaller than its 2-pixel rim: it must stay within its
// radius instead of growing a core of radius 2 - a.
TEST_F(PanoramaTest, AFeedDiscSmallerThanItsRimStaysWithinItsRadius) {
  param(kFar)->setFromGUI(-20.0);  // the parameter's marks far from the listener
  feed(0.0f, 6.0f, 0.0f, 0.1f);     // on the listener: radius 0.85, glow 1.7
  Picture image = drawRaw();
  const RGBA8 feedColour = PanoramaDisplay::tiltColor(0);
  auto expected = [&](float d2) {
    const float a = 0.1f * 5.0f * 1.7f;
    RGBA8 p = vexel::graphics::blendCoverage(kBackground, {192, 180, 198, 0}, vexel::graphics::coverageByte(0.19f));
    p = vexel::graphics::blendCoverage(p, feedColour,
                                       vexel::graphics::coverageByte((1.0f - d2 / ((2 * a) * (2 * a))) * 0.15f));
    if (d2 < a * a) p = vexel::graphics::blendCoverage(p, feedColour, vexel::graphics::coverageByte((1 - d2 / (a * a)) * 0.6f));
    return p;
  };
  EXPECT_EQ(image.at(204, 204), expected(0));
  EXPECT_EQ(image.at(203, 204), expected(1));  // left of the centre, clear of the joining segment
}

// The parameter's ring, glow and dot share one centre and are mirror images about its
// column; a ring cut by a box of its radius alone loses its outer band on one side.
TEST_F(PanoramaTest, TheRingIsWholeOnBothSides) {
  setZoom(0);
  param(kFar)->setFromGUI(-9.0);  // the marks at (204, 111.5), the ring's rim reaching 15.6
  const Picture image = drawRaw();
  for (int32_t y = 100; y < 124; ++y)
    for (int32_t k = 10; k <= 20; ++k) ASSERT_EQ(image.at(204 - k, y), image.at(204 + k, y)) << k << "," << y;
  EXPECT_NE(image.at(204 + 15, 111), kBackground);
}

TEST_F(PanoramaTest, DishGoldenInTheDepthMap) {
  OwnedImage<RGBA8> diffuse, material, picture;
  OwnedImage<L16> depth;
  for (auto* i : {&diffuse, &material, &picture}) i->setSize(408, 227);
  depth.setSize(408, 227);
  vexel::graphics::fillRectAlpha(diffuse.view(), 0, 0, 408, 227, {90, 90, 90, 0}, 1.0f);
  vexel::graphics::fillRectAlpha(material.view(), 0, 0, 408, 227, {128, 25, 128, 255}, 1.0f);
  vexel::graphics::fillRectAlphaL16(depth.view(), 0, 0, 408, 227, 40000, 1.0f);
  const IntRect all{0, 0, 408, 227};
  display->drawPBR(diffuse.view(), depth.view(), material.view(), 1, &all);
  EXPECT_EQ(depth.at(204, 204), 0);        // deepest under the listener
  EXPECT_EQ(depth.at(204 + 189, 204), 40000);  // untouched from the dish radius on
  EXPECT_LT(depth.at(204 + 188, 204), 40000);
  EXPECT_EQ(diffuse.at(204, 204), (RGBA8{90, 90, 90, 0}));
  EXPECT_EQ(material.at(204, 204), (RGBA8{128, 25, 128, 255}));
  for (int32_t y = 0; y < 227; ++y)
    for (int32_t x = 0; x < 408; ++x) {
      const uint8_t v = uint8_t(depth.at(x, y) / 257);
      picture.at(x, y) = {v, v, v, 255};
    }
  expectMatchesGolden(picture.view(), "panorama_dish.png");
}

// The dish multiplies two 16-bit values: a full-height map must not overflow.
TEST_F(PanoramaTest, TheDishOfAFullHeightMapIsExact) {
  OwnedImage<RGBA8> colour;
  OwnedImage<L16> depth;
  colour.setSize(408, 227);
  depth.setSize(408, 227);
  vexel::graphics::fillRectAlphaL16(depth.view(), 0, 0, 408, 227, 65535, 1.0f);
  const IntRect all{0, 0, 408, 227};
  display->drawPBR(colour.view(), depth.view(), colour.view(), 1, &all);
  for (int32_t dx : {0, 40, 120, 180, 188}) {
    const float d2 = float(dx * dx), dish2 = 189.0f * 189.0f;
    const int64_t weight = int64_t((1.0f - (d2 / dish2) * (d2 / dish2)) * 65535.0f + 0.5f);
    EXPECT_EQ(depth.at(204 + dx, 204), L16((65535 - weight) * 65535 / 65535)) << dx;
  }
  EXPECT_GT(depth.at(204 + 188, 204), 60000);
}

}  // namespace
}  // namespace halverd
