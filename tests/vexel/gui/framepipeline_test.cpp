#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "vexel/gui/boxlist.h"
#include "vexel/gui/graphics.h"
#include "vexel/gui/test_gui.h"

namespace vexel::gui {
namespace {

using testkit::EventLog;
using testkit::TestGUI;
using ::testing::ElementsAre;

std::vector<IntRect> list(const Vec<IntRect>& v) { return {v.begin(), v.end()}; }

struct OpenGUI : ::testing::Test {
  EventLog log;
  TestGUI gui{&log};
  OpenGUI() { gui.openAndRender(); }
};

TEST_F(OpenGUI, PBRRectanglesGrowByTheMarginAndStayInsideTheUI) {
  gui.addPBRRect({100, 100, 110, 110});
  gui.addPBRRect({5, 570, 15, 584});
  gui.addRawRect({300, 300, 301, 301});
  gui.computeUpdateAreas();
  EXPECT_THAT(list(gui.pbrGrownAreas()), ElementsAre(IntRect{80, 80, 130, 130}, IntRect{0, 550, 35, 584}));
  EXPECT_THAT(list(gui.compositeAreasList()), ElementsAre(IntRect{80, 80, 130, 130}, IntRect{0, 550, 35, 584}));
  EXPECT_THAT(list(gui.rawAreas()),
              ElementsAre(IntRect{80, 80, 130, 130}, IntRect{0, 550, 35, 584}, IntRect{300, 300, 301, 301}));
  // The window is the UI's size here, so window areas are the same rectangles.
  EXPECT_EQ(list(gui.windowAreas()), list(gui.rawAreas()));
  EXPECT_EQ(gui.windowListener().getDirtyRectangle(), (IntRect{0, 80, 301, 584}));
}

TEST_F(OpenGUI, RectanglesOutsideTheUIAreClippedBeforeGrowing) {
  gui.setUpdateMargin(0);
  gui.addPBRRect({-50, -50, 10, 900});
  gui.addRawRect({820, 580, 900, 600});
  gui.addRawRect({5, 5, 5, 50});  // empty: left as it is, then dropped
  gui.computeUpdateAreas();
  EXPECT_THAT(list(gui.pbrRects()), ElementsAre(IntRect{0, 0, 10, 584}));
  EXPECT_THAT(list(gui.rawRects()), ElementsAre(IntRect{820, 580, 824, 584}));
}

TEST_F(OpenGUI, WindowAreasMoveWithTheCentredUI) {
  gui.nativeWindowResize(1000, 700);  // UI 927 x 657 at (36, 21)
  gui.frame();
  gui.addRawRect({0, 0, 10, 10});
  gui.computeUpdateAreas();
  EXPECT_THAT(list(gui.windowAreas()), ElementsAre(IntRect{36, 21, 46, 31}));
}

// Overlapping PBR and raw rectangles in a window the UI's size, one it is centred in and one
// that cuts it: the window areas are the disjoint form of their sources, rectangle for rectangle.
TEST_F(OpenGUI, WindowAreasAreTheDisjointFormOfTheirSources) {
  for (UISize window : {UISize{824, 584}, UISize{1000, 700}, UISize{300, 200}}) {
    gui.nativeWindowResize(window.width, window.height);
    gui.frame();
    gui.addPBRRect({100, 100, 160, 150});
    gui.addPBRRect({140, 120, 260, 170});
    gui.addRawRect({90, 140, 400, 160});
    gui.addRawRect({250, 10, 290, 400});
    gui.computeUpdateAreas();
    Vec<IntRect> sources, expected;
    for (const IntRect& r : gui.windowAreaSources()) sources.push(r);
    removeOverlappingAreas(sources, expected);
    EXPECT_EQ(list(gui.windowAreas()), list(expected)) << window.width;
    EXPECT_GT(gui.windowAreas().size(), 4u) << window.width;
    gui.onDraw(0);
  }
}

TEST_F(OpenGUI, AnAreaOf130By70IsLitInSixTilesRowByRow) {
  gui.setUpdateMargin(0);
  gui.addPBRRect({10, 20, 140, 90});
  gui.computeUpdateAreas();
  const int calls = gui.counting->calls;
  gui.compositeAreas(gui.compositedImage().view());
  EXPECT_EQ(gui.counting->calls, calls + 1);
  EXPECT_THAT(list(gui.tiles()), ElementsAre(IntRect{10, 20, 74, 84}, IntRect{74, 20, 138, 84}, IntRect{138, 20, 140, 84},
                                             IntRect{10, 84, 74, 90}, IntRect{74, 84, 138, 90},
                                             IntRect{138, 84, 140, 90}));
}

TEST_F(OpenGUI, MipAreasWalkDownThePyramids) {
  gui.plateA->setDirtyRect({0, 0, 10, 10}, UpdateKind::pbr);  // (100, 100, 110, 110) in the UI
  gui.frame();
  // Diffuse: box to level 1, cubic below; depth: box to level 2, cubic below.
  EXPECT_THAT(list(gui.diffuseMipAreas()), ElementsAre(IntRect{2, 2, 5, 5}));
  EXPECT_THAT(list(gui.depthMipAreas()), ElementsAre(IntRect{5, 5, 8, 8}));
}

TEST_F(OpenGUI, ByteOrdersOfTheCopiedAreas) {
  struct Case {
    int32_t format;
    RGBA8 bytes;
  };
  const IntRect ui = gui.uiRect();
  for (Case c : {Case{0, {30, 20, 10, 255}}, Case{1, {255, 10, 20, 30}}, Case{2, {10, 20, 30, 255}}}) {
    gui.addRawRect({0, 0, 1, 1});
    gui.computeUpdateAreas();
    const_cast<OwnedImage<RGBA8>&>(gui.finalImage()).at(0, 0) = {10, 20, 30, 40};
    gui.copyToWindowBuffer(c.format);
    EXPECT_EQ(gui.headless().buffer().at(ui.x0, ui.y0), c.bytes) << c.format;
    // The final image itself stays RGBA.
    EXPECT_EQ(gui.finalImage().at(0, 0), (RGBA8{10, 20, 30, 40})) << c.format;
    gui.onDraw(2);
  }
}

TEST_F(OpenGUI, TheBlackSurroundInEachByteOrder) {
  gui.nativeWindowResize(1000, 700);
  for (auto [format, black] : {std::pair{0, RGBA8{0, 0, 0, 255}}, {1, RGBA8{255, 0, 0, 0}}, {2, RGBA8{0, 0, 0, 255}}}) {
    gui.nativeWindowResize(gui.headless().width() + 2, 700);
    gui.recomputeDirtyAreas();
    ASSERT_TRUE(gui.clearWindowPending());
    gui.headless().buffer().at(0, 0) = {1, 2, 3, 4};
    gui.onDraw(format);
    EXPECT_EQ(gui.headless().buffer().at(0, 0), black) << format;
    EXPECT_FALSE(gui.clearWindowPending());
  }
}

TEST_F(OpenGUI, UnknownPixelFormatIsFatal) {
  EXPECT_DEATH(gui.copyToWindowBuffer(3), "");  // also without areas
  gui.nativeWindowResize(900, 700);
  gui.recomputeDirtyAreas();
  EXPECT_DEATH(gui.copyToWindowBuffer(3), "");
}

// Elements for the grouping rule, never drawn.
struct GroupFixture : OpenGUI {
  Vec<UIElement*> elements;
  UIElement* add(const IntRect& r, uint32_t flags = ElementFlags::pbr) {
    auto* e = createObject<UIElement>(&gui.uiContext(), flags);
    e->setPosition(r);
    gui.addChild(e);
    elements.push(e);
    return e;
  }
};

TEST_F(GroupFixture, DisjointElementsShareAGroupAndOverlapsStartANewOne) {
  add({0, 0, 10, 10});
  add({10, 0, 20, 10});
  add({0, 0, 0, 0});     // empty: never conflicts
  add({5, 5, 15, 15});   // overlaps the first two
  add({30, 30, 40, 40}, ElementFlags::pbr | ElementFlags::pbrAlone);
  add({50, 50, 60, 60});
  EXPECT_EQ(drawGroupSize(elements, 0, ElementFlags::pbrAlone), 3u);
  EXPECT_EQ(drawGroupSize(elements, 3, ElementFlags::pbrAlone), 1u);
  EXPECT_EQ(drawGroupSize(elements, 4, ElementFlags::pbrAlone), 1u);
  EXPECT_EQ(drawGroupSize(elements, 5, ElementFlags::pbrAlone), 1u);
  // The raw layer's own flag decides there.
  EXPECT_EQ(drawGroupSize(elements, 3, ElementFlags::rawAlone), 3u);
}

TEST_F(GroupFixture, AnElementThatDrawsAloneFirstIsAGroupOfItsOwn) {
  add({0, 0, 10, 10}, ElementFlags::pbr | ElementFlags::pbrAlone);
  add({20, 0, 30, 10});
  EXPECT_EQ(drawGroupSize(elements, 0, ElementFlags::pbrAlone), 1u);
}

// A raw element that notes the thread of each of its drawings.
class ThreadNotingElement final : public UIElement {
 public:
  explicit ThreadNotingElement(UIContext* context) : UIElement(context, ElementFlags::raw) {}
  void drawRaw(const ImageRef<RGBA8>&, int32_t, const IntRect*) override { drawnOn.push_back(std::this_thread::get_id()); }
  std::vector<std::thread::id> drawnOn;
};

// Of a group of disjoint elements only those with areas draw; when one does, it draws on
// the UI thread without waking the pool.
TEST_F(OpenGUI, OnlyTheMembersOfAGroupWithAreasDrawAndALoneOneOnTheUIThread) {
  std::vector<ThreadNotingElement*> row;
  for (int32_t i = 0; i < 4; ++i) {
    row.push_back(createObject<ThreadNotingElement>(&gui.uiContext()));
    row.back()->setPosition({10 + 40 * i, 500, 40 + 40 * i, 530});
    row.back()->setZOrder(20);
    gui.addChild(row.back());
  }
  gui.frame();
  for (ThreadNotingElement* e : row) e->drawnOn.clear();
  row[2]->setDirtyWhole(UpdateKind::raw);
  gui.frame();
  for (size_t i = 0; i < row.size(); ++i)
    EXPECT_EQ(row[i]->drawnOn, i == 2 ? std::vector{std::this_thread::get_id()} : std::vector<std::thread::id>{}) << i;
  row[0]->setDirtyWhole(UpdateKind::raw);
  row[3]->setDirtyWhole(UpdateKind::raw);
  gui.frame();
  EXPECT_EQ(row[0]->drawnOn.size(), 1u);
  EXPECT_EQ(row[1]->drawnOn.size(), 0u);
  EXPECT_EQ(row[2]->drawnOn.size(), 1u);
  EXPECT_EQ(row[3]->drawnOn.size(), 1u);
}

TEST_F(OpenGUI, DrawListsAreInAscendingZAndTreeOrderAmongEquals) {
  gui.plateA->setZOrder(1);
  gui.collectDrawLists();
  EXPECT_THAT(std::vector<UIElement*>(gui.rawDrawList().begin(), gui.rawDrawList().end()), ElementsAre(gui.badge, gui.label));
  EXPECT_THAT(std::vector<UIElement*>(gui.pbrDrawList().begin(), gui.pbrDrawList().end()),
              ElementsAre(&gui, gui.groove, gui.plateA, gui.plateB, gui.lamp));
  // An invisible element is left out together with its subtree.
  gui.plateB->setVisible(false);
  gui.collectDrawLists();
  EXPECT_THAT(std::vector<UIElement*>(gui.pbrDrawList().begin(), gui.pbrDrawList().end()),
              ElementsAre(&gui, gui.groove, gui.plateA, gui.lamp));
}

TEST_F(OpenGUI, AFrameWithoutDirtyRectanglesDoesNoWork) {
  const int calls = gui.counting->calls, drawsA = gui.plateA->pbrDraws, badgeDraws = gui.badge->bufferDraws;
  ImageRef<RGBA8> buffer = gui.headless().buffer();
  for (int32_t y = 0; y < buffer.height; ++y)
    for (int32_t x = 0; x < buffer.width; ++x) buffer.at(x, y) = {1, 2, 3, 4};
  gui.recomputeDirtyAreas();
  EXPECT_EQ(gui.windowListener().getDirtyRectangle(), IntRect{});
  gui.onDraw(0);
  EXPECT_EQ(gui.counting->calls, calls);
  EXPECT_EQ(gui.plateA->pbrDraws, drawsA);
  EXPECT_EQ(gui.badge->bufferDraws, badgeDraws);
  for (int32_t y = 0; y < buffer.height; ++y)
    for (int32_t x = 0; x < buffer.width; ++x) ASSERT_EQ(buffer.at(x, y), (RGBA8{1, 2, 3, 4}));
  // And the window is not asked to paint.
  EXPECT_FALSE(gui.frame());
}

TEST_F(OpenGUI, PartialRedrawChangesNothingOutsideTheGrownAreaAndCopiesOnlyWindowAreas) {
  const ImageRef<RGBA8> screen = gui.headless().screen();
  std::vector<RGBA8> before;
  for (int32_t y = 0; y < screen.height; ++y)
    for (int32_t x = 0; x < screen.width; ++x) before.push_back(screen.at(x, y));

  const int drawsA = gui.plateA->pbrDraws, drawsB = gui.plateB->pbrDraws;
  gui.plateB->setDirtyWhole(UpdateKind::byFlags);
  gui.recomputeDirtyAreas();
  const IntRect grown{200, 160, 440, 360};
  EXPECT_THAT(list(gui.windowAreas()), ElementsAre(grown));
  // Poison the window buffer: only the window areas may be written.
  ImageRef<RGBA8> buffer = gui.headless().buffer();
  for (int32_t y = 0; y < buffer.height; ++y)
    for (int32_t x = 0; x < buffer.width; ++x) buffer.at(x, y) = {1, 2, 3, 4};
  gui.onDraw(0);
  int64_t poisonedInside = 0, writtenOutside = 0;
  for (int32_t y = 0; y < buffer.height; ++y)
    for (int32_t x = 0; x < buffer.width; ++x) {
      const bool poisoned = buffer.at(x, y) == RGBA8{1, 2, 3, 4};
      if (grown.contains(x, y)) poisonedInside += poisoned;
      else writtenOutside += !poisoned;
    }
  EXPECT_EQ(poisonedInside, 0);
  EXPECT_EQ(writtenOutside, 0);
  // B was marked; A lies under B's area and is redrawn there, clipped to it.
  EXPECT_EQ(gui.plateB->pbrDraws, drawsB + 1);
  EXPECT_EQ(gui.plateA->pbrDraws, drawsA + 1);
  EXPECT_THAT(list(gui.plateA->drawAreas()), ElementsAre(IntRect{120, 80, 200, 160}));

  // The same frame through the window: the screen changes at most inside the grown area.
  gui.plateB->setDirtyWhole(UpdateKind::byFlags);
  ASSERT_TRUE(gui.frame());
  int64_t changedOutside = 0;
  size_t i = 0;
  for (int32_t y = 0; y < screen.height; ++y)
    for (int32_t x = 0; x < screen.width; ++x, ++i)
      if (!grown.contains(x, y)) changedOutside += screen.at(x, y) != before[i];
  EXPECT_EQ(changedOutside, 0);
}

// Records the cropped maps and the areas it is handed.
class CropRecorder : public UIElement {
 public:
  explicit CropRecorder(UIContext* c) : UIElement(c, ElementFlags::pbr) {}
  void drawPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth, const ImageRef<RGBA8>&, int32_t count,
               const IntRect* areas) override {
    size = {diffuse.width, diffuse.height};
    depthSize = {depth.width, depth.height};
    origin = diffuse.pixels;
    received.assign(areas, areas + count);
  }
  UISize size, depthSize;
  RGBA8* origin = nullptr;
  std::vector<IntRect> received;
};

TEST_F(OpenGUI, AnElementPartlyOutsideTheUIGetsMapsCroppedAtTheEdge) {
  auto* e = createObject<CropRecorder>(&gui.uiContext());
  e->setPosition({-10, 570, 30, 600});
  gui.addChild(e);
  gui.frame();
  EXPECT_EQ(e->size, (UISize{30, 14}));
  EXPECT_EQ(e->depthSize, (UISize{30, 14}));
  EXPECT_EQ(e->origin, &gui.diffuseMap().level(0).at(0, 570));
  EXPECT_THAT(e->received, ElementsAre(IntRect{0, 0, 30, 14}));
}

TEST_F(OpenGUI, ACaptureRequestIsHonouredOnceByTheNextFrame) {
  gui.uiContext().requestScreenCapture();
  gui.uiContext().requestScreenCapture();
  EXPECT_EQ(gui.captures, 0);
  gui.plateA->setDirtyWhole(UpdateKind::byFlags);
  gui.frame();
  EXPECT_EQ(gui.captures, 1);
  gui.plateA->setDirtyWhole(UpdateKind::byFlags);
  gui.frame();
  EXPECT_EQ(gui.captures, 1);
}

// Grades the pixels under it through three tables, as a colour grading does; with its
// tables withheld the root has to draw it in place.
class Grader : public UIElement {
 public:
  explicit Grader(UIContext* c, bool offered) : UIElement(c, ElementFlags::raw), offered_(offered) {
    for (int32_t i = 0; i < 256; ++i) {
      tables_[i] = uint8_t(255 - i);
      tables_[256 + i] = uint8_t(i / 2);
      tables_[512 + i] = uint8_t((i * 7 + 3) & 255);
    }
  }
  const uint8_t* channelTables() const override { return offered_ ? tables_ : nullptr; }
  void drawRaw(const ImageRef<RGBA8>& image, int32_t count, const IntRect* areas) override {
    ++draws;
    for (int32_t i = 0; i < count; ++i)
      for (int32_t y = areas[i].y0; y < areas[i].y1; ++y)
        for (int32_t x = areas[i].x0; x < areas[i].x1; ++x) {
          RGBA8& p = image.at(x, y);
          p = {tables_[p.r], tables_[256 + p.g], tables_[512 + p.b], p.a};
        }
  }
  int draws = 0;

 private:
  bool offered_;
  uint8_t tables_[768];
};

class CapturingGUI : public TestGUI {
 public:
  using TestGUI::TestGUI;
  void onScreenCapture(const ImageRef<RGBA8>& image, int32_t, const ImageRef<RGBA8>&, const ImageRef<L16>&,
                       const ImageRef<RGBA8>&) override {
    captured.clear();
    for (int32_t y = 0; y < image.height; ++y) captured.insert(captured.end(), image.row(y), image.row(y) + image.width);
  }
  std::vector<RGBA8> captured;
};

std::vector<RGBA8> pixels(const ImageRef<RGBA8>& image) {
  std::vector<RGBA8> all;
  for (int32_t y = 0; y < image.height; ++y) all.insert(all.end(), image.row(y), image.row(y) + image.width);
  return all;
}

// A grading drawn last is applied on the way to the window, and the window gets the
// pixels of the grading drawn in place: after a resize with its black surround, after a
// partial redraw that half covers the grading, in every byte order, and in the capture.
TEST(DeferredGrading, GivesThePixelsOfTheGradingDrawnInPlace) {
  struct Run {
    std::vector<RGBA8> resized, partial, captured;
    int draws;
  };
  auto run = [](bool offered, int32_t format) {
    EventLog log;
    CapturingGUI gui(&log);
    auto* grader = createObject<Grader>(&gui.uiContext(), offered);
    grader->setPosition({57, 43, 391, 307});
    grader->setZOrder(100);
    gui.addChild(grader);
    gui.openAndRender();
    Run r;
    gui.nativeWindowResize(gui.headless().width() + 37, gui.headless().height() + 20);
    gui.recomputeDirtyAreas();
    gui.onDraw(format);
    r.resized = pixels(gui.headless().buffer());
    gui.plateB->setDirtyWhole(UpdateKind::byFlags);
    gui.uiContext().requestScreenCapture();
    gui.recomputeDirtyAreas();
    gui.onDraw(format);
    r.partial = pixels(gui.headless().buffer());
    r.captured = gui.captured;
    r.draws = grader->draws;
    return r;
  };
  for (int32_t format : {0, 1, 2}) {
    const Run deferred = run(true, format), inPlace = run(false, format);
    EXPECT_EQ(deferred.draws, 0) << format;
    EXPECT_GT(inPlace.draws, 0) << format;
    EXPECT_TRUE(deferred.resized == inPlace.resized) << format;
    EXPECT_TRUE(deferred.partial == inPlace.partial) << format;
    EXPECT_FALSE(deferred.captured.empty()) << format;
    EXPECT_TRUE(deferred.captured == inPlace.captured) << format;
  }
}

}  // namespace
}  // namespace vexel::gui
