/*
 * Tests elements that draw into buffers of their own, which are then blended into a target through
 * opacity masks. SolidRaw and SolidPBR count their redraws and note what the buffers held on
 * entry, so a test can tell a redraw from a repeated blend and a cleared buffer from a kept one. A
 * test adds an element to the fixture's root, marks it dirty where it wants another redraw, draws
 * it into a target and reads the pixels back.
 */
#include "vexel/gui/bufferedelement.h"

#include <gtest/gtest.h>

#include "vexel/core/object.h"
#include "vexel/gui/element_testkit.h"

namespace vexel::gui {
namespace {

using testkit::EventLog;
using testkit::TestRoot;

// Draws one colour at one opacity over its whole buffer, or paints a pixel per redraw.
class SolidRaw : public UIBufferedElementRaw {
 public:
  explicit SolidRaw(UIContext* c) : UIBufferedElementRaw(c, ElementFlags::raw) {}
  void drawBufferedRaw(const ImageRef<RGBA8>& colour, const ImageRef<L8>& opacity) override {
    ++draws;
    // Has to be read before the painting below, which overwrites the state being recorded.
    firstBefore = colour.at(0, 0);
    firstOpacityBefore = opacity.at(0, 0);
    if (incremental) {
      colour.at(draws % colour.width, 0) = value;
      opacity.at(draws % colour.width, 0) = alpha;
      return;
    }
    for (int32_t y = 0; y < colour.height; ++y)
      for (int32_t x = 0; x < colour.width; ++x) {
        colour.at(x, y) = value;
        opacity.at(x, y) = alpha;
      }
  }
  RGBA8 value{255, 255, 255, 255};
  L8 alpha = 255;
  bool incremental = false;
  int draws = 0;
  RGBA8 firstBefore{};
  // Starts at neither 0 nor 255, so a test expecting one of those fails if no draw took place.
  L8 firstOpacityBefore = 7;
};

class SolidPBR : public UIBufferedElementPBR {
 public:
  explicit SolidPBR(UIContext* c) : UIBufferedElementPBR(c, ElementFlags::pbr) {}
  void drawBufferedPBR(const ImageRef<RGBA8>& diffuse, const ImageRef<L16>& depth, const ImageRef<RGBA8>& material,
                       const ImageRef<L8>& diffuseOpacity, const ImageRef<L8>& depthOpacity,
                       const ImageRef<L8>& materialOpacity) override {
    ++draws;
    clearedDiffuse = diffuse.at(0, 0);
    clearedDepth = depth.at(0, 0);
    clearedMaterial = material.at(0, 0);
    // The bitwise or is 0 only when all three masks are 0. The initial -1 marks that no draw has
    // happened.
    clearedOpacity = diffuseOpacity.at(0, 0) | depthOpacity.at(0, 0) | materialOpacity.at(0, 0);
    for (int32_t y = 0; y < diffuse.height; ++y)
      for (int32_t x = 0; x < diffuse.width; ++x) {
        diffuse.at(x, y) = {255, 0, 0, 255};
        depth.at(x, y) = depthValue;
        material.at(x, y) = {0, 0, 255, 0};
        diffuseOpacity.at(x, y) = 128;
        depthOpacity.at(x, y) = depthAlpha;
        materialOpacity.at(x, y) = 255;
      }
  }
  L16 depthValue = 65535;
  L8 depthAlpha = 255;
  int draws = 0;
  RGBA8 clearedDiffuse{};
  L16 clearedDepth = 0;
  RGBA8 clearedMaterial{};
  int clearedOpacity = -1;
};

struct BufferedFixture : ::testing::Test {
  EventLog log;
  // Holds a pointer to log, so log is declared first and destroyed later.
  TestRoot root{&log};
  OwnedImage<RGBA8> target;
  BufferedFixture() { target.setSize(4, 2); }
  template <typename E>
  E* add(const IntRect& r) {
    auto* e = createObject<E>(root.context());
    e->setPosition(r);
    root.addChild(e);
    return e;
  }
  void fillTarget(RGBA8 c) {
    for (int32_t y = 0; y < target.height; ++y)
      for (int32_t x = 0; x < target.width; ++x) target.at(x, y) = c;
  }
  void draw(UIElement* e, IntRect area = {0, 0, 4, 2}) { e->drawRaw(target.view(), 1, &area); }
};

TEST_F(BufferedFixture, RawBlendVectors) {
  struct Case {
    RGBA8 colour;
    L8 opacity;
    RGBA8 under;
    RGBA8 result;
  };
  // The mask alone decides the mix, and alpha is blended like a colour channel. Opacity 128 puts
  // 255 * 128 / 255 = 128 over black and leaves 255 * 127 / 255 = 127 of white. Opacity 255
  // replaces the pixel even though the colour's own alpha is 3.
  const Case cases[] = {
      {{255, 255, 255, 255}, 128, {0, 0, 0, 0}, {128, 128, 128, 128}},
      {{0, 0, 0, 0}, 128, {255, 255, 255, 255}, {127, 127, 127, 127}},
      {{1, 77, 200, 3}, 255, {9, 9, 9, 9}, {1, 77, 200, 3}},
      {{1, 77, 200, 3}, 0, {9, 8, 7, 6}, {9, 8, 7, 6}},
  };
  for (const Case& c : cases) {
    auto* e = add<SolidRaw>({0, 0, 4, 2});
    e->value = c.colour;
    e->alpha = c.opacity;
    fillTarget(c.under);
    draw(e);
    EXPECT_EQ(target.at(3, 1), c.result) << int(c.opacity);
  }
}

TEST_F(BufferedFixture, RawBufferIsRedrawnOnlyWhenMarkedAndOnlyAreasAreBlended) {
  auto* e = add<SolidRaw>({0, 0, 4, 2});
  fillTarget({0, 0, 0, 0});
  // Only a small area is blended, yet the element fills its whole buffer, which is why the full
  // draw further down finds white at (0, 0) without a second redraw.
  draw(e, {1, 0, 2, 1});
  EXPECT_EQ(e->draws, 1);
  EXPECT_EQ(target.at(1, 0), (RGBA8{255, 255, 255, 255}));
  EXPECT_EQ(target.at(0, 0), (RGBA8{0, 0, 0, 0}));
  // Covered by another element's area only: composited again from the buffer.
  draw(e);
  EXPECT_EQ(e->draws, 1);
  EXPECT_EQ(target.at(0, 0), (RGBA8{255, 255, 255, 255}));
  // A mark that no frame reached yet is honoured by the next frame that draws it.
  e->setDirtyRect({0, 0, 1, 1}, UpdateKind::raw);
  // Set after the mark, but still in time, because drawing waits for the next frame. The mark
  // covers a corner only, while the pixel checked at (3, 1) changes too: drawBufferedRaw repaints
  // the whole buffer.
  e->value = {5, 6, 7, 8};
  draw(e);
  EXPECT_EQ(e->draws, 2);
  EXPECT_EQ(target.at(3, 1), (RGBA8{5, 6, 7, 8}));
}

TEST_F(BufferedFixture, RawBuffersStartClearedUnlessKeptAndASizeChangeAlwaysClears) {
  auto* e = add<SolidRaw>({0, 0, 4, 2});
  draw(e);
  // A cleared buffer is opaque black under a mask of 0, so pixels the element leaves undrawn do
  // not show in the target.
  EXPECT_EQ(e->firstBefore, (RGBA8{0, 0, 0, 255}));
  EXPECT_EQ(e->firstOpacityBefore, 0);
  e->setDirtyWhole(UpdateKind::byFlags);
  draw(e);
  EXPECT_EQ(e->firstBefore, (RGBA8{0, 0, 0, 255}));

  // Kept: the redraw starts from what the last one drew.
  e->keepBufferBetweenRedraws();
  e->setDirtyWhole(UpdateKind::byFlags);
  draw(e);
  EXPECT_EQ(e->firstBefore, (RGBA8{255, 255, 255, 255}));
  EXPECT_EQ(e->firstOpacityBefore, 255);
  // The test sets no mark here, so the new size must itself lead to a redraw. Without one,
  // firstBefore would still hold the white recorded above.
  e->setPosition({0, 0, 3, 2});
  draw(e);
  EXPECT_EQ(e->firstBefore, (RGBA8{0, 0, 0, 255}));
  EXPECT_EQ(e->firstOpacityBefore, 0);
}

TEST_F(BufferedFixture, RawMaskOfZeroLeavesTheImageUnchanged) {
  auto* e = add<SolidRaw>({0, 0, 4, 2});
  // The colour stays white, so a blend that ignored the mask would show.
  e->alpha = 0;
  fillTarget({3, 1, 4, 1});
  draw(e);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(target.at(x, y), (RGBA8{3, 1, 4, 1}));
}

TEST_F(BufferedFixture, PBRBuffersClearToNeutralAndBlendEachMap) {
  auto* e = add<SolidPBR>({0, 0, 4, 2});
  OwnedImage<RGBA8> diffuse, material;
  OwnedImage<L16> depth;
  diffuse.setSize(4, 2);
  material.setSize(4, 2);
  depth.setSize(4, 2);
  struct Case {
    L16 bufferDepth;
    L8 opacity;
    L16 mapDepth;
    L16 result;
  };
  // The last case blends full depth at opacity 128 over 0: 65535 * 128 / 255 = 32896, exact
  // because 65535 is 257 * 255. Opacity 255 must give the buffer's depth and opacity 0 the map's,
  // with no rounding loss.
  for (Case c : {Case{65535, 255, 100, 65535}, Case{40000, 255, 100, 40000}, Case{40000, 0, 100, 100},
                 Case{65535, 128, 0, 32896}}) {
    e->depthValue = c.bufferDepth;
    e->depthAlpha = c.opacity;
    // Needed in each round, since otherwise the buffer would keep the depth of the case before.
    e->setDirtyWhole(UpdateKind::byFlags);
    for (int32_t x = 0; x < 4; ++x) {
      diffuse.at(x, 0) = {0, 0, 0, 0};
      material.at(x, 0) = {9, 9, 9, 9};
      depth.at(x, 0) = c.mapDepth;
    }
    const IntRect area{0, 0, 4, 1};
    e->drawPBR(diffuse.view(), depth.view(), material.view(), 1, &area);
    EXPECT_EQ(depth.at(2, 0), c.result) << c.bufferDepth << " " << int(c.opacity);
    // Each map uses its own mask: diffuse is always mixed at 128, turning red over zero into 128
    // in red and alpha, and material is replaced at 255 along with its alpha of 0, whatever the
    // depth mask holds.
    EXPECT_EQ(diffuse.at(2, 0), (RGBA8{128, 0, 0, 128}));
    EXPECT_EQ(material.at(2, 0), (RGBA8{0, 0, 255, 0}));
  }
  // These were recorded on entry to the last of four redraws, so they show that the buffers are
  // cleared again after earlier drawing, each map to its own value.
  EXPECT_EQ(e->clearedDiffuse, (RGBA8{128, 128, 128, 0}));
  EXPECT_EQ(e->clearedDepth, 15000);
  EXPECT_EQ(e->clearedMaterial, (RGBA8{128, 255, 128, 255}));
  EXPECT_EQ(e->clearedOpacity, 0);
}

}  // namespace
}  // namespace vexel::gui
