/*
 * Exercises the context that elements share, reached here through a test root that records the
 * requests it receives. The tests cover the user pointer slots, the rounding and limiting of
 * sizes, the queries and requests passed on to the root, and the focus events sent to elements.
 */
#include "vexel/gui/context.h"

#include <gtest/gtest.h>

#include "vexel/gui/element_testkit.h"

namespace vexel::gui {
namespace {

using testkit::EventLog;
using testkit::TestRoot;

TEST(UIContext, UserPointerSlotsOutsideZeroToFifteenAreIgnored) {
  EventLog log;
  TestRoot root(&log);
  UIContext& c = *root.context();
  int a, b;
  c.setUserPointer(0, &a);
  c.setUserPointer(15, &b);
  for (int32_t bad : {-1, 16, 1000, INT32_MIN}) {
    c.setUserPointer(bad, &a);
    EXPECT_EQ(c.getUserPointer(bad), nullptr) << bad;
  }
  EXPECT_EQ(c.getUserPointer(0), &a);
  // Had slot -1 wrapped round to 15, the loop would have replaced &b with &a here.
  EXPECT_EQ(c.getUserPointer(15), &b);
  EXPECT_EQ(c.getUserPointer(1), nullptr);
}

TEST(UIContext, NearestValidSizeRoundsThroughFloat) {
  EventLog log;
  TestRoot root(&log);
  UIContext& c = *root.context();
  struct Case {
    int32_t in, out;
  } cases[] = {{0, 0},
               {640, 640},
               {-3, -1} /* -2 before the constraints, -1 after */,
               {16777216, 16777216},
               {16777217, 16777216}};
  for (const Case& k : cases) {
    int32_t w = k.in, h = k.in;
    // The limits are opened to the whole int32_t range so that clamping cannot hide what the
    // rounding does.
    root.constraints.minWidth = root.constraints.minHeight = INT32_MIN;
    root.constraints.maxWidth = root.constraints.maxHeight = INT32_MAX;
    c.getNearestValidSize(&w, &h);
    EXPECT_EQ(w, k.out) << k.in;
    EXPECT_EQ(h, k.out) << k.in;
  }
  root.constraints.maxWidth = 500;
  int32_t w = 900, h = 10;
  c.getNearestValidSize(&w, &h);
  EXPECT_EQ(w, 500);
}

TEST(UIContext, ForwardsSizesAndRequestsToTheRoot) {
  EventLog log;
  TestRoot root(&log, 300, 200);
  UIContext& c = *root.context();
  EXPECT_EQ(c.getDefaultUISize(), (UISize{300, 200}));
  EXPECT_EQ(c.getDefaultUIWidth(), 300);
  EXPECT_EQ(c.getUISize(), (UISize{300, 200}));
  EXPECT_EQ(c.getWindowSize(), (UISize{640, 480}));
  // Equal to the window size in pixels because the UI scale is 1.
  EXPECT_EQ(c.getWindowSizeInUIUnits(), (UISize{640, 480}));
  EXPECT_EQ(c.getUIScale(), 1.0f);
  EXPECT_TRUE(c.requestUIResize(10, 20));
  ASSERT_EQ(root.resizeRequests.size(), 1u);
  EXPECT_EQ(root.resizeRequests[0], (UISize{10, 20}));
  c.requestScreenCapture();
  EXPECT_EQ(root.captureRequests, 1);
  EXPECT_TRUE(c.isUIResizable());
  EXPECT_EQ(c.getRoot(), &root);
  EXPECT_EQ(c.getCompositeUserData(), nullptr);
  EXPECT_EQ(c.getSharedValue(), 0u);
}

TEST(UIContext, FocusOperations) {
  EventLog log;
  TestRoot root(&log);
  UIContext& c = *root.context();
  UIElement* a = root.add("a", {0, 0, 1, 1});
  UIElement* b = root.add("b", {0, 0, 1, 1});
  c.setFocused(a);
  // Focusing the element that already has focus must log nothing, and so must clearFocus once
  // nothing is focused. Moving from a to b sends the exit before the enter.
  c.setFocused(a);
  c.setFocused(b);
  c.setFocused(nullptr);
  c.clearFocus();
  EXPECT_EQ(log, (EventLog{"a focusEnter", "a focusExit", "b focusEnter", "b focusExit"}));
  EXPECT_EQ(c.focused(), nullptr);
}

}  // namespace
}  // namespace vexel::gui
