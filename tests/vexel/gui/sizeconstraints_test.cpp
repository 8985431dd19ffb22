/*
 * Checks how size constraints turn a requested window size into a permitted one, and what they
 * answer about resizing. A request goes through two lookups, the nearest permitted size and the
 * largest that fits inside the request, and both are compared with figures worked out by hand. The
 * tests fill plain records for a scale list, a continuous scale range, free sizes between bounds,
 * and separate scales for width and height. Later tests feed in NaN scales, counts that do not
 * match the stored entries, and an unknown kind.
 */
#include "vexel/gui/sizeconstraints.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vexel::gui {
namespace {

constexpr float kNaN = SizeConstraints::kUnset;

// The editor's own list: 824 x 584, scales 0.75 to 2.5 in steps of 0.125.
SizeConstraints editorScales(bool trailingNaN) {
  SizeConstraints c;
  c.kind = SizeConstraintsKind::scaleList;
  c.defaultWidth = 824;
  c.defaultHeight = 584;
  c.scaleCountX = 15;
  // These scales are exact in a float, and one step of 0.125 adds exactly 103 x 73 pixels, so the
  // expected sizes involve no rounding.
  for (int32_t k = 0; k < 15; ++k) c.scalesX[k] = 0.75f + 0.125f * float(k);
  if (trailingNaN) c.scaleCountX = 16;  // entry 15 stays NaN
  return c;
}

// The initialisers rely on this field order: the request, then the nearest size, then the largest
// size within the request.
struct Query {
  int32_t width, height;
  int32_t nearestW, nearestH;
  int32_t largestW, largestH;
};

void expectQueries(const SizeConstraints& c, const Query& q) {
  int32_t w = q.width, h = q.height;
  c.nearestValidSize(&w, &h);
  EXPECT_EQ(w, q.nearestW) << "nearest of " << q.width << "x" << q.height;
  EXPECT_EQ(h, q.nearestH) << "nearest of " << q.width << "x" << q.height;
  // Both lookups overwrite their arguments, so the request has to be restored before the second
  // one.
  w = q.width, h = q.height;
  c.largestValidSizeWithin(&w, &h);
  EXPECT_EQ(w, q.largestW) << "largest within " << q.width << "x" << q.height;
  EXPECT_EQ(h, q.largestH) << "largest within " << q.width << "x" << q.height;
}

TEST(SizeConstraints, EditorScaleList) {
  // 1000 x 700 is about 1.21 times the default width and 1.20 times its height. The nearest scale
  // is 1.25, giving 1030 x 730, while the largest that still fits is 1.125, giving 927 x 657.
  const Query queries[] = {
      {1, 1, 618, 438, 618, 438},       {32768, 32768, 2060, 1460, 2060, 1460},
      {1000, 700, 1030, 730, 927, 657}, {600, 400, 618, 438, 618, 438},  // nothing fits: the first entry
      {824, 584, 824, 584, 824, 584},
  };
  for (bool trailingNaN : {false, true}) {
    const SizeConstraints c = editorScales(trailingNaN);
    for (const Query& q : queries) expectQueries(c, q);
    EXPECT_TRUE(c.isResizeable());
    EXPECT_TRUE(c.preservesAspectRatio());
  }
}

TEST(SizeConstraints, OtherKinds) {
  SizeConstraints bounds;
  bounds.kind = SizeConstraintsKind::freeSize;
  bounds.minWidth = 300, bounds.maxWidth = 900, bounds.minHeight = 200, bounds.maxHeight = 600;
  expectQueries(bounds, {1000, 100, 900, 200, 900, 200});
  bounds.minWidth = 950;  // a minimum above its maximum: the maximum wins
  expectQueries(bounds, {1000, 100, 900, 200, 900, 200});

  SizeConstraints continuous;
  continuous.defaultWidth = 400, continuous.defaultHeight = 300;
  continuous.minScale = 0.5f, continuous.maxScale = 2.0f;
  // The request is 2.5 times the default width but only 1.5 times its height. Fitting inside takes
  // the smaller ratio, 600 x 450, while the nearest size ends at the maximum scale of 2.
  expectQueries(continuous, {1000, 450, 800, 600, 600, 450});
  expectQueries(continuous, {10, 10, 200, 150, 200, 150});  // larger than the window
  expectQueries(continuous, {5000, 5000, 800, 600, 800, 600});

  SizeConstraints separate;
  separate.kind = SizeConstraintsKind::separateScales;
  separate.defaultWidth = 100, separate.defaultHeight = 50;
  separate.scaleCountX = 3, separate.scalesX[0] = 1, separate.scalesX[1] = 2, separate.scalesX[2] = 3;
  separate.scaleCountY = 2, separate.scalesY[0] = 1, separate.scalesY[1] = 4;
  // Each axis picks from its own list. Width 260 is 2.6 times 100, so 3 is nearest and 2 fits;
  // height 160 is 3.2 times 50, so 4 is nearest and only 1 fits.
  expectQueries(separate, {260, 160, 300, 200, 200, 50});
  expectQueries(separate, {299, 199, 300, 200, 200, 50});
  // An exact match counts as fitting; one pixel less on each axis, as in the query before, drops
  // to 200 x 50.
  expectQueries(separate, {300, 200, 300, 200, 300, 200});
  expectQueries(separate, {50, 20, 100, 50, 100, 50});  // nothing fits: entry 0
}

TEST(SizeConstraints, YesNoQueries) {
  struct Case {
    SizeConstraints c;
    bool resizeable, horizontally, vertically, aspect;
  };
  SizeConstraints single = editorScales(false);
  // With a single scale isResizeable is false, yet both per-axis queries still answer true, so
  // those two alone do not show that a scale list is fixed.
  single.scaleCountX = 1;
  SizeConstraints fixedWidth;
  fixedWidth.kind = SizeConstraintsKind::freeSize;
  fixedWidth.minWidth = fixedWidth.maxWidth = 300;
  fixedWidth.minHeight = 1, fixedWidth.maxHeight = 2;
  SizeConstraints separateY;
  separateY.kind = SizeConstraintsKind::separateScales;
  separateY.scaleCountX = 1, separateY.scaleCountY = 2;
  const Case cases[] = {
      {SizeConstraints{}, true, true, true, true},   {single, false, true, true, false},
      {editorScales(false), true, true, true, true}, {fixedWidth, true, false, true, false},
      {separateY, true, false, true, false},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(k.c.isResizeable(), k.resizeable) << k.c.kind;
    EXPECT_EQ(k.c.isResizeableHorizontally(), k.horizontally) << k.c.kind;
    EXPECT_EQ(k.c.isResizeableVertically(), k.vertically) << k.c.kind;
    EXPECT_EQ(k.c.preservesAspectRatio(), k.aspect) << k.c.kind;
  }
}

TEST(SizeConstraints, NaNNeverWinsAndNonFiniteScalesGiveTheDefaultSize) {
  SizeConstraints leadingNaN = editorScales(false);
  leadingNaN.scalesX[0] = kNaN;
  // Nothing fits 1 x 1, and the fallback skips the NaN in entry 0: 824 x 0.875 is 721 and 584 x
  // 0.875 is 511.
  expectQueries(leadingNaN, {1, 1, 721, 511, 721, 511});  // 0.875 is the smallest real entry
  expectQueries(leadingNaN, {1000, 700, 1030, 730, 927, 657});

  SizeConstraints empty = editorScales(false);
  empty.scaleCountX = 0;
  empty.scalesX[0] = kNaN;
  expectQueries(empty, {1000, 700, 824, 584, 824, 584});
  empty.scalesX[0] = 1.5f;  // with no entries, entry 0 as stored
  expectQueries(empty, {1000, 700, 1236, 876, 1236, 876});

  SizeConstraints allNaN = editorScales(false);
  // This fills the whole storage, not just the fifteen counted entries, so no real scale is left
  // to find.
  for (float& s : allNaN.scalesX) s = kNaN;
  expectQueries(allNaN, {1000, 700, 824, 584, 824, 584});

  SizeConstraints unbounded;  // a fresh record: NaN scale bounds do not apply
  unbounded.defaultWidth = 400, unbounded.defaultHeight = 300;
  expectQueries(unbounded, {800, 600, 800, 600, 800, 600});
  SizeConstraints zeroDefault;  // 0 / 0: no scale at all
  expectQueries(zeroDefault, {800, 600, 0, 0, 0, 0});

  SizeConstraints separate;
  separate.kind = SizeConstraintsKind::separateScales;
  separate.defaultWidth = 100, separate.defaultHeight = 50;
  separate.scaleCountX = 2, separate.scalesX[1] = 2;  // entry 0 NaN
  separate.scaleCountY = 1;                           // only a NaN entry
  // The axes fall back independently. No width entry fits 150, so the only real one, 2, gives 200;
  // the height has no real entry and keeps its default of 50.
  expectQueries(separate, {150, 150, 200, 50, 200, 50});

  SizeConstraints overfull = editorScales(false);
  overfull.scaleCountX = 1000;  // counts beyond the storage read only the storage
  expectQueries(overfull, {1000, 700, 1030, 730, 927, 657});
}

TEST(SizeConstraintsDeath, UnknownKindIsFatal) {
  SizeConstraints c;
  // The kind is stored as a plain number, so a record can hold a value that matches no kind.
  c.kind = 4;
  int32_t w = 1, h = 1;
  EXPECT_DEATH(c.nearestValidSize(&w, &h), "");
  EXPECT_DEATH(c.largestValidSizeWithin(&w, &h), "");
  EXPECT_DEATH(c.isResizeable(), "");
  EXPECT_DEATH(c.preservesAspectRatio(), "");
}

}  // namespace
}  // namespace vexel::gui
