/*
 * Checks two ways of turning overlapping rectangles into disjoint ones that cover the same pixels:
 * a lock-protected list that cuts as rectangles are added, and a function that processes a whole
 * list at once. Fixed cases pin the exact pieces and their order, while random rounds compare the
 * result with a pixel bitmap.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "vexel/gui/boxlist.h"
#include "vexel/gui/dirtyrect_testkit.h"
#include "vexel/gui/dirtyrectlist.h"

namespace vexel::gui {

// Hands out the list's own lock so that a test can hold it. It stands outside the unnamed
// namespace because a struct in there would be a different type from
// vexel::gui::DirtyRectListProbe.
struct DirtyRectListProbe {
  static LazyMutex& lock(DirtyRectList& list) { return list.lock_; }
};

namespace {

using testkit::Coverage;
using testkit::toVector;

std::vector<IntRect> addAll(std::initializer_list<IntRect> rects) {
  DirtyRectList list;
  for (const IntRect& r : rects) list.addRect(r);
  Vec<IntRect> pulled;
  list.pullAll(pulled);
  return toVector(pulled);
}

TEST(DirtyRectList, AddKeepsTheRectanglesDisjoint) {
  // The newcomer stays whole and older rectangles are cut around it: adding {5, 5, 15, 15} splits
  // {0, 0, 10, 10} into the strip above, {0, 0, 10, 5}, and the piece to its left, {0, 5, 5, 10}.
  // A newcomer that lies inside an older rectangle is dropped instead.
  struct Case {
    std::initializer_list<IntRect> added;
    std::vector<IntRect> listed;
  } cases[] = {
      {{{0, 0, 10, 10}, {5, 5, 15, 15}}, {{0, 0, 10, 5}, {0, 5, 5, 10}, {5, 5, 15, 15}}},
      {{{0, 0, 10, 10}, {2, 2, 8, 8}}, {{0, 0, 10, 10}}},
      {{{2, 2, 4, 4}, {6, 6, 8, 8}, {0, 0, 10, 10}}, {{0, 0, 10, 10}}},
      {{{0, 0, 10, 10}, {3, 0, 3, 10}, {0, 4, 10, 4}, {9, 9, 1, 1}}, {{0, 0, 10, 10}}},  // empty and inverted
      {{{0, 0, 4, 4}, {4, 0, 8, 4}}, {{0, 0, 4, 4}, {4, 0, 8, 4}}},                      // touching only
      {{{2, 0, 4, 10}, {0, 4, 10, 6}}, {{2, 0, 4, 4}, {2, 6, 4, 10}, {0, 4, 10, 6}}},
  };
  for (const Case& c : cases) EXPECT_EQ(addAll(c.added), c.listed);
}

TEST(DirtyRectList, PullEmptiesTheList) {
  DirtyRectList list;
  list.addRect({0, 0, 1, 1});
  Vec<IntRect> pulled;
  pulled.push({7, 7, 8, 8});
  list.pullAll(pulled);
  EXPECT_EQ(toVector(pulled), (std::vector<IntRect>{{7, 7, 8, 8}, {0, 0, 1, 1}}));
  pulled.clear();
  list.pullAll(pulled);
  EXPECT_TRUE(pulled.empty());
}

TEST(DirtyRectList, EmptyRectangleTakesNoLock) {
  DirtyRectList list;
  LazyMutex& lock = DirtyRectListProbe::lock(list);
  // Held until the other thread has been joined. If addRect locked before testing for emptiness,
  // the join would hang rather than report a failure.
  lock.lock();
  std::thread other([&] {
    list.addRect({5, 5, 5, 9});  // would block on the held lock
    list.addRect({5, 5, 9, 5});
  });
  other.join();
  lock.unlock();
  Vec<IntRect> pulled;
  list.pullAll(pulled);
  EXPECT_TRUE(pulled.empty());
}

TEST(DirtyRectList, RandomAddsCoverExactlyTheirUnion) {
  // The fixed seed makes a failing round repeatable. With side 64 no edge goes beyond 63 + 20 =
  // 83, so nothing falls off the 128-pixel bitmap.
  uint32_t seed = 12345;
  for (int round = 0; round < 50; ++round) {
    DirtyRectList list;
    Coverage expected;
    for (int k = 0; k < 30; ++k) {
      const IntRect r = testkit::randomRect(seed, 64);
      list.addRect(r);
      expected.add(r);
    }
    Vec<IntRect> pulled;
    list.pullAll(pulled);
    EXPECT_TRUE(testkit::disjointAndNonEmpty(pulled));
    EXPECT_EQ(Coverage::of(pulled), expected);
  }
}

TEST(RemoveOverlappingAreas, GivenVectors) {
  struct Case {
    std::vector<IntRect> source;
    std::vector<IntRect> result;
  } cases[] = {
      {{{0, 0, 10, 10}, {0, 0, 10, 10}}, {{0, 0, 10, 10}}},
      {{{0, 0, 10, 10}, {5, 0, 15, 10}}, {{5, 0, 15, 10}, {0, 0, 5, 10}}},
      {{{0, 0, 10, 10}, {2, 2, 3, 3}, {20, 0, 30, 10}}, {{0, 0, 10, 10}, {20, 0, 30, 10}}},
      {{{2, 2, 3, 3}, {0, 0, 10, 10}}, {{0, 0, 10, 10}}},
      // Empty ones are skipped, inverted ones too (their signed area can be positive).
      {{{0, 0, 0, 10}, {10, 10, 0, 0}, {1, 1, 2, 2}}, {{1, 1, 2, 2}}},
  };
  for (const Case& c : cases) {
    Vec<IntRect> source, destination;
    for (const IntRect& r : c.source) source.push(r);
    removeOverlappingAreas(source, destination);
    EXPECT_EQ(toVector(destination), c.result);
  }
}

TEST(RemoveOverlappingAreas, RandomListsBecomeDisjointWithTheSameUnion) {
  uint32_t seed = 99;
  for (int round = 0; round < 100; ++round) {
    Vec<IntRect> source, destination;
    Coverage expected;
    for (int k = 0; k < 25; ++k) {
      const IntRect r = testkit::randomRect(seed, 48);
      source.push(r);
      expected.add(r);
    }
    // Random rectangles with side 48 end at 47 + 14 = 61 at most, so this one at 100 can neither
    // be cut nor absorbed.
    destination.push({100, 100, 101, 101});  // appended to, not replaced
    removeOverlappingAreas(source, destination);
    EXPECT_EQ(destination[0], (IntRect{100, 100, 101, 101}));
    EXPECT_TRUE(testkit::disjointAndNonEmpty(destination));
    expected.add({100, 100, 101, 101});
    EXPECT_EQ(Coverage::of(destination), expected);
  }
}

}  // namespace
}  // namespace vexel::gui
