/*
 * Draws discs and computes ramp depths for the PBR widgets. Both fillRadial overloads run one
 * template, which picks the coverage scale from the pixel type through coverageFor; rampValue
 * touches no image and yields a single depth per position.
 */
#include "vexel/pbrwidgets/shapes.h"

#include <algorithm>
#include <cmath>

#include "vexel/core/convert.h"
#include "vexel/graphics/draw.h"

namespace vexel::pbrwidgets {
namespace {

uint32_t coverageFor(RGBA8*, float c) { return graphics::coverageByte(c); }
uint32_t coverageFor(L16*, float c) { return graphics::coverageWord(c); }

template <typename P>
void fillRadialImpl(const ImageRef<P>& target, float cx, float cy, float inner, float outer, P rim, P core) {
  inner = std::max(0.0f, inner);
  auto span = [outer](float c, int32_t size, int32_t* lo, int32_t* hi) {
    *lo = std::max(0, saturateCast<int32_t>(c - outer - 1.0f));
    *hi = std::min(size, saturateCast<int32_t>(c + outer + 1.0f));
    return *lo < *hi;
  };
  int32_t x0, x1, y0, y1;
  // A disc whose box misses the image on either axis ends here, before the loops.
  if (!span(cx, target.width, &x0, &x1) || !span(cy, target.height, &y0, &y1)) return;
  const float inner2 = inner * inner, outer2 = outer * outer;
  for (int32_t y = y0; y < y1; ++y) {
    P* row = target.row(y);
    const float dy = float(y) - cy;
    for (int32_t x = x0; x < x1; ++x) {
      const float dx = float(x) - cx;
      const float d2 = dx * dx + dy * dy;
      if (d2 < inner2) {
        row[x] = core;
      } else if (d2 < outer2) {
        // Reached only when inner2 <= d2 < outer2, so the divisor is positive; equal radii never
        // get here. With inner 2 and outer 4, d2 = 10 gives 1 - 6 / 12 = 0.5.
        const float c = 1.0f - (d2 - inner2) / (outer2 - inner2);
        row[x] = graphics::blendCoverage(row[x], rim, coverageFor(row, c));
      }
    }
  }
}

}  // namespace

void fillRadial(const ImageRef<RGBA8>& target, float cx, float cy, float inner, float outer, RGBA8 rim, RGBA8 core) {
  fillRadialImpl(target, cx, cy, inner, outer, rim, core);
}

void fillRadial(const ImageRef<L16>& target, float cx, float cy, float inner, float outer, L16 rim, L16 core) {
  fillRadialImpl(target, cx, cy, inner, outer, rim, core);
}

L16 rampValue(int32_t p, int32_t begin, int32_t end, L16 from, L16 to) {
  const float t = float(p - begin) / float(end - begin);
  // The clamp holds positions outside the ramp at its end depths. The products below need 64 bits,
  // as 65535 x 65535 overflows a signed 32-bit integer. Halfway from 0 to 65535, s and the result
  // are both 32768.
  const int64_t s = std::clamp<int64_t>(saturateCast<int32_t>(t * 65535.0f + 0.5f), 0, 65535);
  return L16((int64_t(from) * (65535 - s) + int64_t(to) * s) / 65535);
}

}  // namespace vexel::pbrwidgets
