// The corner handle: drags become snapped resize requests from the size at the click, a
// refusal shows the warning colour for 1.2 s of animation time (restarted by another),
// and without more than one allowed size the handle never takes the mouse.
#include "vexel/flatwidgets/windowresizer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "vexel/core/object.h"
#include "vexel/gui/element_testkit.h"

namespace vexel::flatwidgets {
namespace {

namespace SizeConstraintsKind = gui::SizeConstraintsKind;
using gui::UISize;
using gui::testkit::EventLog;
using gui::testkit::TestRoot;

// A root with the editor's fifteen scales that grants or refuses as told.
class ResizeRoot : public TestRoot {
 public:
  // The scales run from 0.75 to 0.75 + 14 * 0.125 = 2.5. The handle is 28 x 28 in the bottom right
  // corner, and its z order of 1 puts it above children added at a lower one.
  explicit ResizeRoot(EventLog* log) : TestRoot(log, 824, 584) {
    constraints = {};
    constraints.kind = SizeConstraintsKind::scaleList;
    constraints.defaultWidth = 824;
    constraints.defaultHeight = 584;
    constraints.scaleCountX = 15;
    for (int32_t i = 0; i < 15; ++i) constraints.scalesX[i] = 0.75f + 0.125f * float(i);
    window = {824, 584};
    handle = createObject<UIWindowResizer>(context());
    handle->setPosition({796, 556, 824, 584});
    handle->setZOrder(1);
    addChild(handle);
  }
  // The base call comes first so that a refused request is recorded too; its own answer is dropped
  // in favour of grant.
  bool requestUIResize(int32_t w, int32_t h) override {
    TestRoot::requestUIResize(w, h);
    return grant;
  }
  // Presses at 4,4 inside the handle and leaves the drag open, so a test that needs it ended has
  // to call stopDrag.
  void click() {
    ASSERT_TRUE(dispatchMouseClick(800, 560, gui::MouseButton::right, false, {}));
    ASSERT_EQ(context()->dragged(), handle);
  }
  bool grant = true;
  UIWindowResizer* handle;
};

class Resizer : public ::testing::Test {
 protected:
  // The order matters: members are built as declared, root takes the address of log, and context
  // refers to an object reached through root.
  EventLog log;
  ResizeRoot root{&log};
  gui::UIContext& context = *root.context();
};

TEST_F(Resizer, DragsRequestTheStartSizePlusTheWholeMotionSnappedToAScale) {
  root.click();  // any button starts a drag
  // Motions are deltas that add up: 60,40 and then 40,30 make 100,70, which asks for 924 x 654.
  // The third brings the sum back to zero, and the fourth asks for -176 x -416. Scale 1.125 of 824
  // x 584 is 927 x 657, and 0.75 is 618 x 438.
  root.handle->onMouseDrag(0, 0, 60, 40, {});
  root.handle->onMouseDrag(0, 0, 40, 30, {});
  root.handle->onMouseDrag(0, 0, -100, -70, {});  // back where it started
  root.handle->onMouseDrag(0, 0, -1000, -1000, {});
  ASSERT_EQ(root.resizeRequests.size(), 4u);
  EXPECT_EQ(root.resizeRequests[0], (UISize{927, 657}));   // 884 x 624 is nearest to scale 1.125
  EXPECT_EQ(root.resizeRequests[1], (UISize{927, 657}));   // 924 x 654 likewise
  EXPECT_EQ(root.resizeRequests[2], (UISize{824, 584}));
  EXPECT_EQ(root.resizeRequests[3], (UISize{618, 438}));   // negative sizes snap to the smallest
}

TEST_F(Resizer, ARefusalShowsTheRefusedColourFor1Point2SecondsAndASecondOneRestartsIt) {
  root.click();
  EXPECT_EQ(root.handle->currentColor(), root.handle->draggedColor);
  root.grant = false;
  root.handle->onMouseDrag(0, 0, 200, 150, {});
  EXPECT_FLOAT_EQ(root.handle->refusalTimer(), 1.2f);
  context.stopDrag();  // ending the drag does not end the flash
  // Leaves 0.2 s of the 1.2 s.
  root.handle->onAnimate(1.0, 0.0);
  EXPECT_EQ(root.handle->currentColor(), root.handle->refusedColor);
  root.click();
  // This refusal sets the timer back to 1.2 s instead of adding to the 0.2 s left. After 1.1 s
  // more the warning still shows with 0.1 s to go, and the last 0.15 s overshoots, so the timer
  // has to stop at exactly 0. The second drag is still open, which is why the dragged colour
  // returns.
  root.handle->onMouseDrag(0, 0, 300, 200, {});  // 1 s after the first: 2.2 s in all
  root.handle->onAnimate(1.1, 0.0);
  EXPECT_EQ(root.handle->currentColor(), root.handle->refusedColor);
  root.handle->onAnimate(0.15, 0.0);
  EXPECT_EQ(root.handle->refusalTimer(), 0.0f);
  EXPECT_EQ(root.handle->currentColor(), root.handle->draggedColor);
}

TEST_F(Resizer, ColourOrderIsRefusedThenDraggedThenHovered) {
  // The test adds hover, drag and refusal one after another and withdraws none of them itself, so
  // each expectation shows the newer state taking precedence.
  EXPECT_EQ(root.handle->currentColor(), root.handle->normalColor);
  context.setHovered(root.handle);
  EXPECT_EQ(root.handle->currentColor(), root.handle->hoveredColor);
  context.beginDrag(root.handle);
  EXPECT_EQ(root.handle->currentColor(), root.handle->draggedColor);
  root.grant = false;
  root.handle->onMouseDrag(0, 0, 300, 200, {});
  EXPECT_EQ(root.handle->currentColor(), root.handle->refusedColor);
}

TEST_F(Resizer, WithoutASecondAllowedSizeClicksPassToWhatLiesBelow) {
  // Covers the handle's whole area from a lower layer. A click at 800,560 reaches it as 20,20, so
  // the log tells which of the two took the mouse.
  auto* below = root.add("below", {780, 540, 824, 584});
  struct Case {
    int32_t kind, scalesX, scalesY;
    bool takesTheMouse;
  };
  const Case cases[] = {
      {SizeConstraintsKind::scaleList, 1, 0, false},      {SizeConstraintsKind::scaleList, 2, 0, true},
      {SizeConstraintsKind::separateScales, 1, 1, false}, {SizeConstraintsKind::separateScales, 1, 2, true},
      {SizeConstraintsKind::continuousScale, 0, 0, true},
  };
  for (const Case& c : cases) {
    root.constraints.kind = c.kind;
    root.constraints.scaleCountX = c.scalesX;
    root.constraints.scaleCountY = c.scalesY;
    // Both vertical scales are 1, so the 1 x 2 case shows that the count decides, not whether the
    // resulting sizes differ.
    root.constraints.scalesY[0] = root.constraints.scalesY[1] = 1.0f;
    root.constraints.minScale = 0.5f;
    root.constraints.maxScale = 2.0f;
    EXPECT_EQ(root.handle->containsPoint(5, 5), c.takesTheMouse) << c.kind << " " << c.scalesX << " " << c.scalesY;
    log.clear();
    root.dispatchMouseClick(800, 560, gui::MouseButton::left, false, {});
    EXPECT_EQ(!log.empty() && log[0] == "below click 20,20", !c.takesTheMouse) << c.kind;
    // A click the handle took has begun a drag, which must not carry over into the next case.
    context.stopDrag();
  }
  // The last case lets the handle take the mouse, so this miss comes from the bounds alone.
  EXPECT_FALSE(root.handle->containsPoint(-1, 5));
  (void)below;
}

TEST_F(Resizer, StripesLieBelowTheDiagonalAndAPartialAreaRedrawsOnlyItself) {
  auto image = [](RGBA8 fill) {
    auto* i = createObject<graphics::OwnedImage<RGBA8>>();
    i->setSize(28, 28);
    for (int32_t y = 0; y < 28; ++y)
      for (int32_t x = 0; x < 28; ++x) i->at(x, y) = fill;
    return i;
  };
  auto* whole = image({0, 0, 0, 255});
  auto* parts = image({0, 0, 0, 255});
  const IntRect all{0, 0, 28, 28};
  root.handle->drawRaw(whole->view(), 1, &all);
  // Two partial draws must add up to the same bytes as one full draw. The lower half goes first,
  // so that the upper half can be checked for stray pixels while it still holds the fill.
  const IntRect halves[2] = {{0, 0, 28, 14}, {0, 14, 28, 28}};
  root.handle->drawRaw(parts->view(), 1, &halves[1]);
  for (int32_t y = 0; y < 14; ++y)
    for (int32_t x = 0; x < 28; ++x) ASSERT_EQ(parts->at(x, y), (RGBA8{0, 0, 0, 255})) << x << "," << y;
  root.handle->drawRaw(parts->view(), 1, &halves[0]);
  for (int32_t y = 0; y < 28; ++y)
    EXPECT_EQ(std::memcmp(whole->row(y), parts->row(y), 28 * sizeof(RGBA8)), 0) << y;
  // The sum x + y places these points, with the diagonal near 27: 6 lies above it, 30 is in the
  // first stripe, 34 in the gap and 52 in the corner.
  EXPECT_EQ(whole->at(3, 3), (RGBA8{0, 0, 0, 255}));  // above the diagonal
  EXPECT_NE(whole->at(26, 26), (RGBA8{0, 0, 0, 255}));  // the corner triangle
  EXPECT_NE(whole->at(14, 16), (RGBA8{0, 0, 0, 255}));  // the first stripe
  EXPECT_EQ(whole->at(17, 17), (RGBA8{0, 0, 0, 255}));  // the gap between the first two
  destroyObject(whole);
  destroyObject(parts);
}

}  // namespace
}  // namespace vexel::flatwidgets
