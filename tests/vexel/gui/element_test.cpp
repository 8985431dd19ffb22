/*
 * Drives a tree of logging elements through its root and compares the exact event sequence,
 * covering clicks, hover, drags, wheel, keys, focus, visibility, dirty marking, ids, animation and
 * placeholder drawing. Elements carry root coordinates, while the events they receive are relative
 * to their own corner. The context holds the focused, dragged and hovered element and the dirty
 * lists, so tests clear the log and drain the lists before the step they measure.
 */
#include "vexel/gui/element.h"

#include <gtest/gtest.h>

#include "vexel/gui/context.h"
#include "vexel/gui/element_testkit.h"

namespace vexel::gui {
namespace {

using testkit::EventLog;
using testkit::LoggingElement;
using testkit::TestRoot;

const MouseState kNoButtons{};

struct ElementTree : ::testing::Test {
  EventLog log;
  TestRoot root{&log};
  UIContext& context() { return *root.context(); }
  bool click(int32_t x, int32_t y) {
    return root.dispatchMouseClick(x, y, MouseButton::left, false, kNoButtons);
  }
  bool move(int32_t x, int32_t y) { return root.dispatchMouseMove(x, y, 1, 1, kNoButtons, false); }
  // Pulling also empties the list, so tests call this and ignore the result to discard marks left
  // by their setup.
  std::vector<IntRect> pullPbr() {
    Vec<IntRect> pulled;
    context().pbrDirty().pullAll(pulled);
    return {pulled.begin(), pulled.end()};
  }
};

TEST_F(ElementTree, EqualZOrderKeepsInsertionOrderAndHigherZGoesFirst) {
  LoggingElement* first = root.add("first", {10, 10, 50, 50});
  // Both elements cover the same area, so nothing but order decides who is asked. The click at
  // 20,20 arrives as 10,10 because their corner is at 10,10.
  LoggingElement* second = root.add("second", {10, 10, 50, 50});
  first->clickResult = second->clickResult = ClickResult::handled;
  EXPECT_TRUE(click(20, 20));
  EXPECT_EQ(log, (EventLog{"first click 10,10"}));

  log.clear();
  second->setZOrder(1);
  EXPECT_TRUE(click(20, 20));
  EXPECT_EQ(log, (EventLog{"second click 10,10"}));
}

TEST_F(ElementTree, ClickResults) {
  struct Case {
    int32_t result;
    bool handled;
    EventLog events;
    bool focused, dragged, hovered;
  } cases[] = {
      {ClickResult::handledTakeFocus, true, {"knob click 5,6", "knob focusEnter"}, true, false, false},
      {ClickResult::handled, true, {"knob click 5,6"}, false, false, false},
      {ClickResult::startDrag,
       true,
       {"knob click 5,6", "knob enter", "knob beginDrag", "knob focusEnter"},
       true,
       true,
       true},
      // Not handled by the knob: the root below it is tried and declines as well.
      {ClickResult::notHandled, false, {"knob click 5,6", "root click 35,46"}, false, false, false},
  };
  for (const Case& c : cases) {
    EventLog caseLog;
    // A fresh tree per case keeps focus, drag and hover from carrying over, since a drag left
    // running would add its own stop events to the next log.
    TestRoot tree(&caseLog);
    LoggingElement* knob = tree.add("knob", {30, 40, 60, 70}, 1);
    knob->clickResult = c.result;
    // The knob's corner is at 30,40, so it sees 35,46 as 5,6, while the root, starting at 0,0,
    // sees the point unchanged.
    EXPECT_EQ(tree.dispatchMouseClick(35, 46, MouseButton::left, false, kNoButtons), c.handled);
    EXPECT_EQ(caseLog, c.events) << c.result;
    UIContext* ctx = tree.context();
    EXPECT_EQ(ctx->focused() == knob, c.focused);
    EXPECT_EQ(ctx->dragged() == knob, c.dragged);
    EXPECT_EQ(ctx->hovered() == knob, c.hovered);
  }
}

TEST_F(ElementTree, NotHandledEndsTheSearchAtItsOwnLevel) {
  LoggingElement* panel = root.add("panel", {0, 0, 100, 100}, 5);
  LoggingElement* below = root.add("belowPanel", {0, 0, 100, 100}, 5, panel);
  // A child is tried before its parent only if its z-order is not lower. At 1 against the panel's
  // 5 it comes after, and a panel that contains the point ends the search of its branch even when
  // it declines.
  below->setZOrder(1);  // lower than its parent: tried only where the panel is not
  LoggingElement* sibling = root.add("sibling", {0, 0, 100, 100}, 2);
  sibling->clickResult = ClickResult::handled;

  EXPECT_TRUE(click(10, 10));
  EXPECT_EQ(log, (EventLog{"panel click 10,10", "sibling click 10,10"}));

  log.clear();
  panel->setVisible(false);
  // The child's own flag is on, yet it still gets no click, because the hidden ancestor takes its
  // whole branch out of the search.
  below->setVisible(true);
  EXPECT_TRUE(click(10, 10));
  // The hidden panel hides its child too: the search goes on to the sibling.
  EXPECT_EQ(log, (EventLog{"sibling click 10,10"}));

  log.clear();
  panel->setVisible(true);
  // Moving the panel leaves its child where it was. The point 10,10 now misses the panel, so the
  // child is asked, and before the sibling because its branch has z-order 5 against 2.
  panel->setPosition({50, 50, 100, 100});
  below->clickResult = ClickResult::handled;
  EXPECT_TRUE(click(10, 10));
  EXPECT_EQ(log, (EventLog{"belowPanel click 10,10"}));
}

TEST_F(ElementTree, StartingADragStopsTheOldOneFirst) {
  LoggingElement* a = root.add("a", {0, 0, 50, 50});
  LoggingElement* b = root.add("b", {60, 0, 100, 50});
  a->clickResult = b->clickResult = ClickResult::startDrag;
  click(10, 10);
  log.clear();
  click(70, 10);
  // The click itself reaches b while a is still being dragged. The old drag and hover then end
  // before b's begin, and focus changes hands last.
  EXPECT_EQ(log, (EventLog{"b click 10,10", "a stopDrag", "a exit", "b enter", "b beginDrag", "a focusExit",
                           "b focusEnter"}));
  EXPECT_EQ(context().dragged(), b);
  EXPECT_EQ(context().hovered(), b);
  EXPECT_EQ(context().focused(), b);
}

TEST_F(ElementTree, ClickingTheFocusedElementAgainSendsNoFocusEvents) {
  LoggingElement* a = root.add("a", {0, 0, 50, 50});
  a->clickResult = ClickResult::handledTakeFocus;
  click(10, 10);
  log.clear();
  click(11, 11);
  EXPECT_EQ(log, (EventLog{"a click 11,11"}));
}

TEST_F(ElementTree, ContainsPointComparesUnsigned) {
  LoggingElement* e = root.add("e", {10, 20, 40, 30});
  struct Case {
    // Points are relative to the element's corner, and the element is 30 wide and 10 high, so 29,9
    // is the last point inside. As an unsigned number -1 becomes 4294967295, so one comparison per
    // axis rejects both sides.
    int32_t x, y;
    bool inside;
  } cases[] = {{-1, 0, false}, {0, -1, false}, {0, 0, true}, {29, 9, true}, {30, 0, false}, {0, 10, false}};
  for (const Case& c : cases) EXPECT_EQ(e->containsPoint(c.x, c.y), c.inside) << c.x << "," << c.y;
}

TEST_F(ElementTree, MoveHoversTheFirstElementContainingThePoint) {
  root.add("a", {0, 0, 50, 50}, 1);
  root.add("b", {40, 0, 90, 50});
  // Both areas contain x = 45, since a ends at 50 and b starts at 40; a wins through its higher
  // z-order.
  EXPECT_TRUE(move(45, 5));
  EXPECT_EQ(log, (EventLog{"a enter", "a move 45,5"}));
  log.clear();
  EXPECT_TRUE(move(60, 5));
  EXPECT_EQ(log, (EventLog{"a exit", "b enter", "b move 20,5"}));
  log.clear();
  EXPECT_TRUE(move(150, 80));  // over no child: the root takes it
  EXPECT_EQ(log, (EventLog{"b exit", "root enter", "root move 150,80"}));
}

TEST_F(ElementTree, WhileDraggingOnlyTheDraggedElementHearsTheMouse) {
  LoggingElement* a = root.add("a", {0, 0, 50, 50});
  root.add("b", {60, 0, 100, 50}, 3);
  a->clickResult = ClickResult::startDrag;
  click(10, 10);
  log.clear();
  // The point lies over b, which also has the higher z-order, yet b hears nothing and hover stays
  // on a. The call returns false although a received the drag.
  EXPECT_FALSE(move(70, 10));
  EXPECT_EQ(log, (EventLog{"a drag 70,10"}));  // relative to a, even outside it
  EXPECT_EQ(context().hovered(), a);
}

TEST_F(ElementTree, WheelGoesToTheFirstElementThatHandlesIt) {
  LoggingElement* a = root.add("a", {0, 0, 50, 50}, 1);
  LoggingElement* b = root.add("b", {0, 0, 50, 50});
  b->handlesWheel = true;
  EXPECT_TRUE(root.dispatchMouseWheel(5, 5, 0, -2, kNoButtons));
  // Unlike a click, the wheel has no capture by focus: a declines and b is asked next, and
  // handling it leaves the focus empty.
  EXPECT_EQ(log, (EventLog{"a wheel -2", "b wheel -2"}));
  EXPECT_EQ(context().focused(), nullptr);
  a->handlesWheel = true;
  log.clear();
  EXPECT_TRUE(root.dispatchMouseWheel(5, 5, 0, 1, kNoButtons));
  EXPECT_EQ(log, (EventLog{"a wheel 1"}));
}

TEST_F(ElementTree, KeysGoToTheFocusedElementThenDepthFirstFromTheRoot) {
  LoggingElement* panel = root.add("panel", {0, 0, 50, 50}, 9);
  LoggingElement* field = root.add("field", {0, 0, 10, 10}, 10, panel);
  LoggingElement* later = root.add("later", {0, 0, 10, 10});
  field->clickResult = ClickResult::handledTakeFocus;
  click(5, 5);
  panel->setVisible(false);  // keys ignore visibility
  later->handlesKeys = true;
  log.clear();
  EXPECT_TRUE(context().offerKeyDown(Key::enter));
  // The field is asked twice, first as the focused element and then again during the walk from the
  // root, because declining the first time does not exclude it. The walk stops at the first
  // element that handles the key.
  EXPECT_EQ(log, (EventLog{"field keyDown 68", "root keyDown 68", "panel keyDown 68", "field keyDown 68",
                           "later keyDown 68"}));
  log.clear();
  EXPECT_TRUE(context().offerKeyUp(Key::space));
  EXPECT_EQ(log.size(), 5u);
}

TEST_F(ElementTree, VisibilityCascadeMarksOnlyElementsWhoseEffectiveVisibilityChanged) {
  LoggingElement* parent = root.add("parent", {0, 0, 80, 80});
  LoggingElement* shown = root.add("shown", {1, 1, 2, 2}, 0, parent);
  LoggingElement* hidden = root.add("hidden", {3, 3, 4, 4}, 0, parent);
  LoggingElement* grandchild = root.add("grandchild", {5, 5, 6, 6}, 0, shown);
  // Hidden by its own flag before the parent is, so its effective visibility does not change later
  // and it must add no mark.
  hidden->setVisible(false);
  pullPbr();

  parent->setVisible(false);
  for (UIElement* e : {(UIElement*)parent, (UIElement*)shown, (UIElement*)hidden, (UIElement*)grandchild})
    EXPECT_FALSE(e->isEffectivelyVisible());
  std::vector<IntRect> marked = pullPbr();
  // All three marks are made, but those at {1, 1, 2, 2} and {5, 5, 6, 6} lie inside {0, 0, 80, 80}
  // and are absorbed.
  EXPECT_EQ(marked.size(), 1u);  // the parent covers the marks of shown and grandchild
  EXPECT_EQ(marked[0], (IntRect{0, 0, 80, 80}));

  // Marks only, without the covering parent: move it out of the way first.
  parent->setVisible(true);
  EXPECT_TRUE(shown->isEffectivelyVisible());
  EXPECT_TRUE(grandchild->isEffectivelyVisible());
  // Showing the parent again does not override the element's own flag.
  EXPECT_FALSE(hidden->isEffectivelyVisible());
  pullPbr();
  // Children keep their positions when the parent moves, so their marks no longer fall inside the
  // parent's rectangle and all three can be seen in order.
  parent->setPosition({90, 90, 91, 91});
  pullPbr();
  parent->setVisible(false);
  marked = pullPbr();
  EXPECT_EQ(marked, (std::vector<IntRect>{{90, 90, 91, 91}, {1, 1, 2, 2}, {5, 5, 6, 6}}));
}

TEST_F(ElementTree, DirtyMarkingFollowsUpdateKindAndFlags) {
  // An explicit kind wins over the flags. With byFlags, pbr takes precedence when both flags are
  // set, and without flags nothing is marked.
  struct Case {
    uint32_t flags;
    int32_t kind;
    bool pbr, raw;
  } cases[] = {
      {0, UpdateKind::byFlags, false, false},
      {ElementFlags::raw, UpdateKind::byFlags, false, true},
      {ElementFlags::pbr, UpdateKind::byFlags, true, false},
      {ElementFlags::raw | ElementFlags::pbr, UpdateKind::byFlags, true, false},
      {0, UpdateKind::raw, false, true},
      {0, UpdateKind::pbr, true, false},
  };
  for (const Case& c : cases) {
    LoggingElement* e = root.add("e", {10, 20, 30, 40}, 0, nullptr, c.flags);
    pullPbr();
    Vec<IntRect> raw;
    context().rawDirty().pullAll(raw);
    // pullAll appends, so the marks drained from the setup have to be removed before the measured
    // pull.
    raw.clear();

    e->setDirtyWhole(c.kind);
    // Relative to the element, this becomes {11, 22, 13, 24}, which lies within the whole-element
    // mark just made.
    e->setDirtyRect({1, 2, 3, 4}, c.kind);
    context().rawDirty().pullAll(raw);
    std::vector<IntRect> expected;
    if (c.pbr || c.raw) expected = {{10, 20, 30, 40}};  // the rectangle inside is dropped
    EXPECT_EQ(pullPbr(), c.pbr ? expected : std::vector<IntRect>{}) << c.flags << " " << c.kind;
    EXPECT_EQ(std::vector<IntRect>(raw.begin(), raw.end()), c.raw ? expected : std::vector<IntRect>{});
    e->setVisible(false);  // out of the next case's way
  }
}

TEST_F(ElementTree, SetPositionMarksOldAndNewAndReflowsOnlyOnChange) {
  LoggingElement* e = root.add("e", {0, 0, 10, 10});
  pullPbr();
  log.clear();
  const int reflowsBefore = e->reflows;
  // Setting the same position again must cost neither a reflow nor a repaint.
  e->setPosition({0, 0, 10, 10});
  EXPECT_EQ(e->reflows, reflowsBefore);
  EXPECT_TRUE(pullPbr().empty());
  e->setPosition({20, 0, 30, 10});
  EXPECT_EQ(e->reflows, reflowsBefore + 1);
  // The old area comes first, so that what was beneath the element is repainted too.
  EXPECT_EQ(pullPbr(), (std::vector<IntRect>{{0, 0, 10, 10}, {20, 0, 30, 10}}));
  e->setZOrder(4);
  EXPECT_EQ(pullPbr(), (std::vector<IntRect>{{20, 0, 30, 10}}));
}

TEST_F(ElementTree, GetElementByIdSearchesPreOrder) {
  LoggingElement* a = root.add("a", {0, 0, 1, 1});
  LoggingElement* a1 = root.add("a1", {0, 0, 1, 1}, 0, a);
  LoggingElement* b = root.add("b", {0, 0, 1, 1});
  root.setId("main");
  a->setId("group");
  a1->setId("knob");
  b->setId("knob");
  // Both a1 and b carry this id. The walk goes down into a before moving on to b, so a1 is found
  // first.
  EXPECT_EQ(root.getElementById("knob"), a1);
  EXPECT_EQ(root.getElementById("main"), &root);
  EXPECT_EQ(root.getElementById(""), nullptr);
  EXPECT_EQ(root.getElementById("nothing"), nullptr);
  b->setId("");
  EXPECT_EQ(root.getElementById(""), b);

  // The context treats this name as the root itself, so an element that carries it cannot take its
  // place.
  a1->setId("__ROOT__");
  EXPECT_EQ(context().getElementById("__ROOT__"), &root);
  EXPECT_EQ(context().getElementById("group"), a);
  EXPECT_EQ(context().getElementById(nullptr), nullptr);
  EXPECT_EQ(a->getElementById(nullptr), nullptr);
  b->setId(nullptr);
  EXPECT_STREQ(b->id(), "");

  a->setId("0123456789012345678901234567890123456789012345678901234567890123456789");
  // The id has 70 characters and is cut to its first 63 rather than refused.
  EXPECT_EQ(std::string(a->id()).size(), 63u);
}

TEST_F(ElementTree, AnimationReachesFlaggedElementsWhateverTheirVisibility) {
  LoggingElement* a = root.add("a", {0, 0, 1, 1}, 0, nullptr, ElementFlags::animated);
  root.add("still", {0, 0, 1, 1});
  root.add("a1", {0, 0, 1, 1}, 0, a, ElementFlags::animated);
  a->setVisible(false);
  log.clear();
  root.animateTree(0.015, 1.0);
  // The hidden element is animated all the same, parent before child, and the unflagged one is
  // passed over.
  EXPECT_EQ(log, (EventLog{"a animate", "a1 animate"}));
}

TEST_F(ElementTree, PlaceholderDrawsACheckerIntoTheThreeMaps) {
  graphics::OwnedImage<RGBA8> diffuse, material;
  graphics::OwnedImage<L16> depth;
  diffuse.setSize(20, 20);
  material.setSize(20, 20);
  depth.setSize(20, 20);
  for (int32_t y = 0; y < 20; ++y) {
    for (int32_t x = 0; x < 20; ++x) {
      diffuse.at(x, y) = material.at(x, y) = {1, 2, 3, 4};
      depth.at(x, y) = 7;
    }
  }
  // The second area is empty and draws nothing. The third is clipped to the image, leaving the two
  // pixels 0 and 1 of the top row.
  const IntRect areas[] = {{6, 6, 18, 18}, {0, 0, 0, 5}, {-5, 0, 2, 1}};
  // A plain UIElement is used so that the base class's own drawing runs.
  UIElement plain(root.context(), ElementFlags::pbr);
  plain.drawPBR(diffuse.view(), depth.view(), material.view(), 3, areas);
  for (int32_t y = 0; y < 20; ++y) {
    for (int32_t x = 0; x < 20; ++x) {
      const bool drawn = (x >= 6 && x < 18 && y >= 6 && y < 18) || (x < 2 && y == 0);
      // The checker has 8-pixel squares counted from the image origin, not from the area: at 6,6
      // the xor is 0 and the grey is 150, while at 8,6 it is 14, bit 8 is set and the grey is 100.
      const uint8_t g = ((x ^ y) & 8) ? 100 : 150;
      const RGBA8 untouched{1, 2, 3, 4}, grey{g, g, g, 0}, placeholderMaterial{128, 25, 128, 255};
      EXPECT_EQ(diffuse.at(x, y), drawn ? grey : untouched) << x << "," << y;
      EXPECT_EQ(material.at(x, y), drawn ? placeholderMaterial : untouched);
      EXPECT_EQ(depth.at(x, y), drawn ? 15000 : 7);
    }
  }
}

TEST_F(ElementTree, ImpossibleEnumerationValuesAreFatal) {
  LoggingElement* e = root.add("e", {0, 0, 10, 10});
  EXPECT_DEATH(e->setDirtyWhole(3), "");
  // EXPECT_DEATH runs its statement in a child process, so the invalid result is stored beforehand
  // and the click that reads it does the dying.
  e->clickResult = 4;
  EXPECT_DEATH(click(1, 1), "");
}

}  // namespace
}  // namespace vexel::gui
