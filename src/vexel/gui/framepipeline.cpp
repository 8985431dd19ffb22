// The frame pipeline of the root: from the dirty rectangles elements report to a
// finished frame in the window buffer, working over the changed areas only.
#include <algorithm>
#include <cstring>

#include "vexel/core/alloc.h"
#include "vexel/core/sort.h"
#include "vexel/gui/boxlist.h"
#include "vexel/gui/graphics.h"
#include "vexel/window/pixelformat.h"

namespace vexel::gui {
namespace {

constexpr int32_t kTileSize = 64;

bool isEmpty(const IntRect& r) { return r.x0 == r.x1 || r.y0 == r.y1; }

int32_t clampTo(int64_t v, int32_t hi) { return int32_t(std::clamp<int64_t>(v, 0, hi)); }

// Clips r to bounds: an empty r stays as it is, and an empty bounds replaces r.
IntRect clipTo(const IntRect& r, const IntRect& bounds) {
  if (isEmpty(r)) return r;
  if (isEmpty(bounds)) return bounds;
  IntRect c;
  c.x0 = std::max(r.x0, bounds.x0);
  c.y0 = std::max(r.y0, bounds.y0);
  c.x1 = std::max(c.x0, std::min(r.x1, bounds.x1));
  c.y1 = std::max(c.y0, std::min(r.y1, bounds.y1));
  return c;
}

void copyInto(const Vec<IntRect>& from, Vec<IntRect>& to) {
  to.clear();
  to.reserve(from.size());
  for (const IntRect& r : from) to.push(r);
}

// rects becomes disjoint, covering the same area.
void makeDisjoint(Vec<IntRect>& rects, Vec<IntRect>& scratch) {
  scratch.clear();
  removeOverlappingAreas(rects, scratch);
  copyInto(scratch, rects);
}

// destination = the disjoint form of source; source is left intact (scratch is consumed).
void disjointCopy(const Vec<IntRect>& source, Vec<IntRect>& scratch, Vec<IntRect>& destination) {
  copyInto(source, scratch);
  destination.clear();
  removeOverlappingAreas(scratch, destination);
}

void sortByAscendingZ(Vec<UIElement*>& list, Vec<UIElement*>& scratch) {
  timSort(list.data(), list.size(), scratch, [](UIElement* a, UIElement* b) {
    return a->zOrder() < b->zOrder() ? -1 : a->zOrder() > b->zOrder() ? 1 : 0;
  });
}

// The element's rectangle clipped to the maps or image; empty when nothing of it is drawn.
IntRect clippedPosition(const UIElement& e, int32_t w, int32_t h) {
  const IntRect p = e.position();
  if (isEmpty(p) || w <= 0 || h <= 0) return {};
  IntRect c{std::max(p.x0, 0), std::max(p.y0, 0), std::min(p.x1, w), std::min(p.y1, h)};
  c.x1 = std::max(c.x1, c.x0);
  c.y1 = std::max(c.y1, c.y0);
  return c;
}

bool hasAreas(const UIElement& e, int32_t w, int32_t h, const Vec<IntRect>& areas) {
  const IntRect c = clippedPosition(e, w, h);
  if (isEmpty(c)) return false;
  for (const IntRect& a : areas)
    if (!a.empty() && !a.intersected(c).empty()) return true;
  return false;
}

// The element's rectangle clipped to a w x h image, and the given areas inside it,
// relative to its clipped origin. False when there is nothing to draw.
bool prepareAreas(UIElement& e, int32_t w, int32_t h, const Vec<IntRect>& areas, IntRect* clipped) {
  const IntRect c = clippedPosition(e, w, h);
  if (isEmpty(c)) return false;
  Vec<IntRect>& drawAreas = e.drawAreas();
  drawAreas.clear();
  for (const IntRect& a : areas) {
    if (a.empty()) continue;
    const IntRect i = a.intersected(c);
    if (!i.empty()) drawAreas.push(i.translated(-c.x0, -c.y0));
  }
  *clipped = c;
  return !drawAreas.empty();
}

}  // namespace

void gatherDrawLists(UIElement& element, Vec<UIElement*>& rawList, Vec<UIElement*>& pbrList) {
  if (!element.isEffectivelyVisible()) return;
  if (element.flags() & ElementFlags::raw) rawList.push(&element);
  if (element.flags() & ElementFlags::pbr) pbrList.push(&element);
  for (UIElement* child : element.children()) gatherDrawLists(*child, rawList, pbrList);
}

void GUIGraphics::recomputeDirtyAreas() {
  // The parameter changes since the last tick mark their controls first.
  uiContext_->pendingChanges().settle();
  // Appended: what earlier ticks gathered without a frame in between stays.
  uiContext_->rawDirty().pullAll(rawRects_);
  uiContext_->pbrDirty().pullAll(pbrRects_);
  computeUpdateAreas();
}

void GUIGraphics::computeUpdateAreas() {
  const IntRect ui{0, 0, uiWidth_, uiHeight_};
  for (IntRect& r : rawRects_) r = clipTo(r, ui);
  for (IntRect& r : pbrRects_) r = clipTo(r, ui);
  makeDisjoint(rawRects_, overlapScratch_);
  makeDisjoint(pbrRects_, overlapScratch_);

  const int64_t m = updateMargin_;
  pbrGrownAreas_.clear();
  for (const IntRect& r : pbrRects_)
    pbrGrownAreas_.push({clampTo(r.x0 - m, uiWidth_), clampTo(r.y0 - m, uiHeight_), clampTo(r.x1 + m, uiWidth_),
                         clampTo(r.y1 + m, uiHeight_)});
  disjointCopy(pbrGrownAreas_, overlapScratch_, compositeAreas_);

  // Every relit area is rebuilt in the final image too, so the raw layer is redrawn over it.
  copyInto(pbrGrownAreas_, rawAreaSources_);
  for (const IntRect& r : rawRects_) rawAreaSources_.push(r);
  disjointCopy(rawAreaSources_, overlapScratch_, rawAreas_);

  windowAreaSources_.clear();
  for (const IntRect& r : rawAreaSources_) windowAreaSources_.push(clipTo(r.translated(uiRect_.x0, uiRect_.y0), uiRect_));
  if (fullWindowDirty_) clearWindowPending_ = true;
  // With the whole UI inside the window nothing is clipped, and the disjoint form of the
  // moved sources is the moved disjoint form already at hand, rectangle for rectangle.
  if (!uiRect_.empty() && uiRect_.width() == uiWidth_ && uiRect_.height() == uiHeight_) {
    windowAreas_.clear();
    for (const IntRect& r : rawAreas_) windowAreas_.push(r.translated(uiRect_.x0, uiRect_.y0));
    return;
  }
  disjointCopy(windowAreaSources_, overlapScratch_, windowAreas_);
}

void GUIGraphics::onDraw(int32_t pixelFormat) {
  // Maps and images exist from the first window size on.
  if (firstResizePending_) return;
  collectDrawLists();
  chooseDeferredGrading();
  renderPBRElements();
  regenerateMipmaps();
  compositeAreas(compositedImage_.view());
  // The lit background under the raw layer.
  for (const IntRect& r : rawAreas_)
    for (int32_t y = r.y0; y < r.y1; ++y)
      std::memcpy(finalImage_.row(y) + r.x0, compositedImage_.row(y) + r.x0, size_t(r.width()) * sizeof(RGBA8));
  renderRawElements();
  uint8_t requested = 1;
  if (captureRequested_.compare_exchange_strong(requested, uint8_t(0), std::memory_order_acq_rel) &&
      diffuseMap_.levelCount() > 0)
    captureScreen(pixelFormat);
  copyToWindowBuffer(pixelFormat);
  grading_ = {};
  rawRects_.clear();
  pbrRects_.clear();
  uiContext_->pendingChanges().afterFrame();
}

void GUIGraphics::chooseDeferredGrading() {
  grading_ = {};
  if (rawDrawList_.empty()) return;
  // Only the last one: nothing draws over it, so its grading commutes with the copy.
  const UIElement* last = rawDrawList_[rawDrawList_.size() - 1];
  const uint8_t* tables = last->channelTables();
  if (!tables) return;
  grading_ = {last, tables, last->position().intersected({0, 0, uiWidth_, uiHeight_})};
}

void GUIGraphics::writeWindowRow(int32_t y, int32_t x0, int32_t x1, RGBA8* to) const {
  if (x1 <= x0) return;
  const RGBA8* from = finalImage_.row(y);
  const IntRect& g = grading_.area;
  int32_t gradeFrom = x1, gradeTo = x1;
  if (grading_.tables && y >= g.y0 && y < g.y1) {
    gradeFrom = std::clamp(g.x0, x0, x1);
    gradeTo = std::clamp(g.x1, gradeFrom, x1);
  }
  windowPixels_.convert(from + x0, to, gradeFrom - x0);
  windowPixels_.grade(from + gradeFrom, to + (gradeFrom - x0), gradeTo - gradeFrom);
  windowPixels_.convert(from + gradeTo, to + (gradeTo - x0), x1 - gradeTo);
}

void GUIGraphics::captureScreen(int32_t pixelFormat) {
  // What the window shows of the UI, whole: rare enough to be built on request.
  OwnedImage<RGBA8> screen;
  screen.setSize(uiWidth_, uiHeight_);
  windowPixels_.prepare(pixelFormat, grading_.tables);
  for (int32_t y = 0; y < uiHeight_; ++y) writeWindowRow(y, 0, uiWidth_, screen.row(y));
  onScreenCapture(screen.view(), pixelFormat, diffuseMap_.level(0).view(), depthMap_.level(0).view(),
                  materialMap_.level(0).view());
}

void GUIGraphics::collectDrawLists() {
  rawDrawList_.clear();
  pbrDrawList_.clear();
  gatherDrawLists(*this, rawDrawList_, pbrDrawList_);
  sortByAscendingZ(rawDrawList_, drawListScratch_);
  sortByAscendingZ(pbrDrawList_, drawListScratch_);
}

size_t drawGroupSize(const Vec<UIElement*>& list, size_t first, uint32_t aloneFlag) {
  size_t g = 1;
  if (list[first]->flags() & aloneFlag) return g;
  for (; first + g < list.size() && !(list[first + g]->flags() & aloneFlag); ++g) {
    const IntRect candidate = list[first + g]->position();
    if (candidate.empty()) continue;
    for (size_t k = first; k < first + g; ++k) {
      const IntRect member = list[k]->position();
      if (!member.empty() && member.overlaps(candidate)) return g;
    }
  }
  return g;
}

template <typename Draw>
void GUIGraphics::drawInGroups(Vec<UIElement*>& list, uint32_t aloneFlag, const Vec<IntRect>& areas, int32_t width,
                               int32_t height, Draw& draw) {
  // Elements of a group write disjoint pixels, so they may draw in parallel; groups keep
  // the z order between overlapping elements. Only the members with something to draw
  // go to the pool: a group in which one element draws runs on this thread, and one in
  // which none does wakes no worker.
  for (size_t i = 0; i < list.size();) {
    const size_t g = drawGroupSize(list, i, aloneFlag);
    groupDrawing_.clear();
    for (size_t k = i; k < i + g; ++k)
      if (hasAreas(*list[k], width, height, areas)) groupDrawing_.push(list[k]);
    auto task = [&](int32_t t, int32_t) { draw(*groupDrawing_[size_t(t)]); };
    if (!groupDrawing_.empty()) threadPool_->parallelFor(int32_t(groupDrawing_.size()), task);
    i += g;
  }
}

void GUIGraphics::renderPBRElements() {
  if (pbrRects_.empty()) return;
  const ImageRef<RGBA8> diffuse = diffuseMap_.level(0).view();
  const ImageRef<L16> depth = depthMap_.level(0).view();
  const ImageRef<RGBA8> material = materialMap_.level(0).view();
  auto draw = [&](UIElement& e) {
    IntRect c;
    if (!prepareAreas(e, diffuse.width, diffuse.height, pbrRects_, &c)) return;
    e.drawPBR(diffuse.crop(c), depth.crop(c), material.crop(c), int32_t(e.drawAreas().size()), e.drawAreas().data());
  };
  drawInGroups(pbrDrawList_, ElementFlags::pbrAlone, pbrRects_, diffuse.width, diffuse.height, draw);
}

void GUIGraphics::renderRawElements() {
  if (rawAreas_.empty()) return;
  const ImageRef<RGBA8> target = finalImage_.view();
  auto draw = [&](UIElement& e) {
    IntRect c;
    if (&e == grading_.element || !prepareAreas(e, target.width, target.height, rawAreas_, &c)) return;
    e.drawRaw(target.crop(c), int32_t(e.drawAreas().size()), e.drawAreas().data());
  };
  drawInGroups(rawDrawList_, ElementFlags::rawAlone, rawAreas_, target.width, target.height, draw);
}

void GUIGraphics::regenerateMipmaps() {
  if (pbrRects_.empty()) return;
  copyInto(pbrRects_, diffuseMipAreas_);
  copyInto(pbrRects_, depthMipAreas_);
  // The two pyramids share nothing, so they are rebuilt side by side on the pool, which
  // keeps their rows off the UI thread; each level's areas derive from the level above.
  auto rebuild = [this](int32_t pyramid, int32_t) {
    if (pyramid == 0) {
      for (int32_t level = 1; level < diffuseMap_.levelCount(); ++level) {
        const int32_t filter = level == 1 ? graphics::MipmapFilter::boxAlphaPremul : graphics::MipmapFilter::cubic;
        for (IntRect& a : diffuseMipAreas_) a = diffuseMap_.updateNextLevel(filter, a, level);
      }
      return;
    }
    if (depthMap_.levelCount() > 0)
      for (const IntRect& a : depthMipAreas_) depthMap_.level(0).replicateBorder(a);
    for (int32_t level = 1; level < depthMap_.levelCount(); ++level) {
      const int32_t filter = level <= 2 ? graphics::MipmapFilter::box : graphics::MipmapFilter::cubic;
      for (IntRect& a : depthMipAreas_) a = depthMap_.updateNextLevel(filter, a, level);
    }
  };
  threadPool_->parallelFor(2, rebuild);
}

void GUIGraphics::compositeAreas(const ImageRef<RGBA8>& composited) {
  tiles_.clear();
  for (const IntRect& r : compositeAreas_) {
    const int32_t w = r.width(), h = r.height();
    // From the area's corner, not a global grid; the last row and column are narrower.
    for (int32_t ty = 0; ty < h; ty += kTileSize)
      for (int32_t tx = 0; tx < w; tx += kTileSize)
        tiles_.push({r.x0 + tx, r.y0 + ty, r.x0 + std::min(tx + kTileSize, w), r.y0 + std::min(ty + kTileSize, h)});
  }
  if (tiles_.empty()) return;
  compositor().compositeTile(composited, int32_t(tiles_.size()), tiles_.data(), diffuseMap_, materialMap_, depthMap_,
                             compositeUserData());
}

void GUIGraphics::copyToWindowBuffer(int32_t pixelFormat) {
  windowPixels_.prepare(pixelFormat, grading_.tables);  // an unknown format is fatal even without areas
  const int64_t pitch = int64_t(windowWidth_) * int64_t(sizeof(RGBA8));
  const ImageRef<RGBA8> buffer{windowWidth_, windowHeight_, pitch, windowBuffer_};
  const IntRect* areas = windowAreas_.data();
  size_t count = windowAreas_.size();
  if (clearWindowPending_) {
    const RGBA8 black = window::toPixelFormat({0, 0, 0, 255}, pixelFormat);
    for (int32_t y = 0; y < buffer.height; ++y) std::fill_n(buffer.row(y), buffer.width, black);
    clearWindowPending_ = false;
    fullWindowDirty_ = false;
    areas = &uiRect_;
    count = 1;
  }
  // The areas are disjoint, so no pixel is converted twice.
  for (size_t i = 0; i < count; ++i) {
    const IntRect& a = areas[i];
    for (int32_t y = a.y0; y < a.y1; ++y)
      writeWindowRow(y - uiRect_.y0, a.x0 - uiRect_.x0, a.x1 - uiRect_.x0, buffer.row(y) + a.x0);
  }
}

}  // namespace vexel::gui
