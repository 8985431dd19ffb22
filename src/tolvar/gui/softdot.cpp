/*
 * Blends a round dot into an image by comparing squared distances, which needs no square root per
 * pixel. The work is confined to a box around the dot, clipped to the image.
 */
#include "tolvar/gui/softdot.h"

#include <algorithm>
#include <cmath>

#include "vexel/core/convert.h"
#include "vexel/graphics/draw.h"

namespace tolvar::gui {

using vexel::graphics::RGBA8;

namespace {

// Rounds to the nearest step, then limits: 127.4 gives 127, 127.5 gives 128 and 300 gives 255.
uint32_t alphaOf(float strength) { return uint32_t(std::clamp(vexel::saturateCast<int32_t>(strength + 0.5f), 0, 255)); }

// The pixels from trunc(c - reach) to trunc(c + reach), inclusive, within [0, size).
void span(float c, float reach, int32_t size, int32_t* begin, int32_t* end) {
  *begin = std::max(0, vexel::saturateCast<int32_t>(c - reach));
  *end = std::min(size, vexel::saturateCast<int32_t>(c + reach) + 1);
}

}  // namespace

void blendSoftDot(const vexel::graphics::ImageRef<RGBA8>& target, float cx, float cy, float inner, float outer,
                  RGBA8 colour, float strength) {
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(inner) || !std::isfinite(outer) ||
      !std::isfinite(strength) || !(outer > 0.0f))
    return;
  // std::clamp needs outer to be at least 0, which the check above ensures. If inner equals outer,
  // the fading branch below is never reached, so its division by zero cannot happen.
  inner = std::clamp(inner, 0.0f, outer);
  const float innerSq = inner * inner, outerSq = outer * outer;
  const uint32_t core = alphaOf(strength);
  int32_t x0, x1, y0, y1;
  span(cx, outer + 1.0f, target.width, &x0, &x1);
  span(cy, outer + 1.0f, target.height, &y0, &y1);
  for (int32_t y = y0; y < y1; ++y) {
    RGBA8* row = target.row(y);
    const float dy = cy - float(y);
    for (int32_t x = x0; x < x1; ++x) {
      const float dx = cx - float(x);
      const float d2 = dx * dx + dy * dy;
      if (d2 < innerSq) {
        row[x] = vexel::graphics::blendCoverage(row[x], colour, core);
      } else if (d2 < outerSq) {
        // With inner 3 and outer 5, a pixel at distance 4 gets 1 - (16 - 9) / (25 - 9) = 0.5625;
        // at strength 255 its alpha is 143.
        const float fade = 1.0f - (d2 - innerSq) / (outerSq - innerSq);
        row[x] = vexel::graphics::blendCoverage(row[x], colour, alphaOf(fade * strength));
      }
    }
  }
}

}  // namespace tolvar::gui
