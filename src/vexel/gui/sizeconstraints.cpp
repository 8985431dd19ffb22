/*
 * Turns a requested editor size into one the constraints allow. Both size queries reduce the
 * request to a scale for each axis, chosen by kind, then multiply the default size by it and
 * overwrite the caller's width and height. Free sizes skip the scales and clamp the pixels
 * directly. The resize questions share one record built from the kind, and an unknown kind traps.
 */
#include "vexel/gui/sizeconstraints.h"

#include <cmath>

#include "vexel/core/alloc.h"
#include "vexel/core/convert.h"

namespace vexel::gui {
namespace {

// Adding a half makes the conversion round to the nearest pixel: 416.25 gives 416 and 418.75 gives
// 419.
int32_t snap(float v) { return saturateToInt32(v + 0.5f); }

// A side at scale s; a scale that is not finite keeps the default side.
int32_t scaledSide(int32_t defaultSide, float s) {
  return std::isfinite(s) ? snap(float(defaultSide) * s) : defaultSide;
}

// The count of a list, kept to its storage.
int32_t usableCount(int32_t count) {
  // Keeps the loops inside the arrays whatever count is stored: -1 gives 0 and 30 gives 24.
  return count < 0 ? 0 : count > SizeConstraints::kMaxScales ? SizeConstraints::kMaxScales : count;
}

// What a query takes when no entry qualifies: entry 0, or the first real entry when
// entry 0 is NaN; entry 0 as stored when the list is empty.
float fallbackEntry(const float* entries, int32_t count) {
  for (int32_t k = 0; k < usableCount(count); ++k) {
    if (entries[k] == entries[k]) return entries[k];
  }
  return entries[0];
}

float nearestEntry(const float* entries, int32_t count, float target) {
  int32_t best = -1;
  float bestDistance = 0;
  for (int32_t k = 0; k < usableCount(count); ++k) {
    const float distance = std::fabs(entries[k] - target);
    if (distance != distance) continue;  // NaN entries never win
    // The strict comparison keeps the earlier entry on a tie: with entries 1.0 and 1.5, a target
    // of 1.25 picks 1.0.
    if (best < 0 || distance < bestDistance) best = k, bestDistance = distance;
  }
  return best < 0 ? fallbackEntry(entries, count) : entries[best];
}

// The largest entry not above limit.
float largestEntryNotAbove(const float* entries, int32_t count, float limit) {
  int32_t best = -1;
  float bestDifference = 0;
  for (int32_t k = 0; k < usableCount(count); ++k) {
    const float difference = limit - entries[k];
    if (!(difference >= 0)) continue;
    if (best < 0 || difference < bestDifference) best = k, bestDifference = difference;
  }
  return best < 0 ? fallbackEntry(entries, count) : entries[best];
}

// Bounds that are NaN compare false and so never apply.
float clampScale(float s, float minScale, float maxScale) {
  // The maximum is applied last, so it wins when the bounds cross. A NaN scale passes through, and
  // scaledSide then keeps the default side.
  if (minScale > s) s = minScale;
  if (maxScale < s) s = maxScale;
  return s;
}

void clampToBounds(const SizeConstraints& c, int32_t* width, int32_t* height) {
  int32_t w = *width > c.minWidth ? *width : c.minWidth;
  int32_t h = *height > c.minHeight ? *height : c.minHeight;
  *width = w < c.maxWidth ? w : c.maxWidth;
  *height = h < c.maxHeight ? h : c.maxHeight;
}

[[noreturn]] void invalidKind() { fatalTrap("invalid size constraints kind"); }

}  // namespace

void SizeConstraints::nearestValidSize(int32_t* width, int32_t* height) const {
  const float w = float(*width), h = float(*height);
  const float dw = float(defaultWidth), dh = float(defaultHeight);
  float sx, sy;
  switch (kind) {
    case SizeConstraintsKind::continuousScale:
      // The two axis ratios are averaged: 1200 x 500 on a default of 800 x 400 gives (1.5 + 1.25)
      // / 2 = 1.375, hence 1100 x 550 if the bounds allow it.
      sx = sy = clampScale((w / dw + h / dh) / 2.0f, minScale, maxScale);
      break;
    case SizeConstraintsKind::scaleList:
      sx = sy = nearestEntry(scalesX, scaleCountX, (w / dw + h / dh) / 2.0f);
      break;
    case SizeConstraintsKind::freeSize:
      clampToBounds(*this, width, height);
      return;
    case SizeConstraintsKind::separateScales:
      sx = nearestEntry(scalesX, scaleCountX, w / dw);
      sy = nearestEntry(scalesY, scaleCountY, h / dh);
      break;
    default:
      invalidKind();
  }
  *width = scaledSide(defaultWidth, sx);
  *height = scaledSide(defaultHeight, sy);
}

void SizeConstraints::largestValidSizeWithin(int32_t* width, int32_t* height) const {
  const float dw = float(defaultWidth), dh = float(defaultHeight);
  float sx, sy;
  switch (kind) {
    case SizeConstraintsKind::continuousScale: {
      const float rx = float(*width) / dw, ry = float(*height) / dh;
      // The smaller ratio lets both sides fit: 1200 x 500 on a default of 800 x 400 takes 1.25,
      // giving 1000 x 500. A larger minScale still wins, so the result can then exceed the window.
      sx = sy = clampScale(rx < ry ? rx : ry, minScale, maxScale);
      break;
    }
    case SizeConstraintsKind::scaleList: {
      int32_t best = -1;
      float bestSlack = 0;
      for (int32_t k = 0; k < usableCount(scaleCountX); ++k) {
        if (!std::isfinite(scalesX[k])) continue;  // a size from a NaN entry cannot fit
        // The fit is tested on rounded pixels, as the returned size will be, and in 64 bits so
        // that the subtraction cannot overflow.
        const int64_t slackX = int64_t(*width) - snap(scalesX[k] * dw);
        const int64_t slackY = int64_t(*height) - snap(scalesX[k] * dh);
        if (slackX < 0 || slackY < 0) continue;
        const float slack = float(slackX) + float(slackY);
        if (best < 0 || slack < bestSlack) best = k, bestSlack = slack;
      }
      sx = sy = best < 0 ? fallbackEntry(scalesX, scaleCountX) : scalesX[best];
      break;
    }
    case SizeConstraintsKind::freeSize:
      clampToBounds(*this, width, height);
      return;
    case SizeConstraintsKind::separateScales:
      // The half pixel admits scales whose product rounds down to the window side. A default of
      // 333 at 1.25 is 416.25, drawn as 416: 416 / 333 is below 1.25, but 416.5 / 333 is just
      // above it.
      sx = largestEntryNotAbove(scalesX, scaleCountX, (float(*width) + 0.5f) / dw);
      sy = largestEntryNotAbove(scalesY, scaleCountY, (float(*height) + 0.5f) / dh);
      break;
    default:
      invalidKind();
  }
  *width = scaledSide(defaultWidth, sx);
  *height = scaledSide(defaultHeight, sy);
}

namespace {

struct Resizability {
  // Each kind states any by itself; it is not computed from the two axis flags, so a new kind has
  // to fill in all four.
  bool any, horizontally, vertically, keepsAspect;
};

Resizability resizability(const SizeConstraints& c) {
  switch (c.kind) {
    case SizeConstraintsKind::continuousScale:
      return {true, true, true, true};
    case SizeConstraintsKind::scaleList:
      return {c.scaleCountX > 1, true, true, c.scaleCountX > 1};
    case SizeConstraintsKind::freeSize:
      return {true, c.minWidth != c.maxWidth, c.minHeight != c.maxHeight, false};
    case SizeConstraintsKind::separateScales:
      return {c.scaleCountX > 1 || c.scaleCountY > 1, c.scaleCountX > 1, c.scaleCountY > 1, false};
    default:
      invalidKind();
  }
}

}  // namespace

bool SizeConstraints::isResizeable() const { return resizability(*this).any; }
bool SizeConstraints::isResizeableHorizontally() const { return resizability(*this).horizontally; }
bool SizeConstraints::isResizeableVertically() const { return resizability(*this).vertically; }
bool SizeConstraints::preservesAspectRatio() const { return resizability(*this).keepsAspect; }

}  // namespace vexel::gui
