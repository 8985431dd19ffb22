#pragma once
// The two shapes the PBR widgets build their looks from, beside the fills of
// vexel/graphics/draw.h: discs with a solid core and a rim that fades linearly in the
// squared distance, and linear ramps between two depths.
#include <cstdint>

#include "vexel/graphics/image.h"

namespace vexel::pbrwidgets {

using graphics::ImageRef;
using graphics::L16;
using graphics::RGBA8;

// Pixel (x, y) at squared distance d2 from the centre: below inner^2 it is set to `core`;
// below outer^2 `rim` is blended in with coverage 1 - (d2 - inner^2) / (outer^2 - inner^2).
// Only the box [trunc(c - outer - 1), trunc(c + outer + 1)) per axis, clipped, is scanned.
// A negative inner radius counts as 0, so the core never outgrows the disc.
void fillRadial(const ImageRef<RGBA8>& target, float cx, float cy, float inner, float outer, RGBA8 rim, RGBA8 core);
void fillRadial(const ImageRef<L16>& target, float cx, float cy, float inner, float outer, L16 rim, L16 core);
inline void fillRadial(const ImageRef<RGBA8>& target, float cx, float cy, float inner, float outer, RGBA8 value) {
  fillRadial(target, cx, cy, inner, outer, value, value);
}
inline void fillRadial(const ImageRef<L16>& target, float cx, float cy, float inner, float outer, L16 value) {
  fillRadial(target, cx, cy, inner, outer, value, value);
}

// The depth at position p of a ramp over [begin, end) that starts at `from` and moves
// toward `to`: s = trunc((p - begin) / (end - begin) x 65535 + 0.5), floor((from (65535 - s)
// + to s) / 65535).
L16 rampValue(int32_t p, int32_t begin, int32_t end, L16 from, L16 to);

}  // namespace vexel::pbrwidgets
