/*
 * Brings bitmaps to a wanted size and composites one onto another. The fitting overloads, one per
 * pixel type, share a template that copies rows when the sizes agree and otherwise hands raw
 * pixels to resizeImage. Blending is independent of that path and works pixel for pixel, without
 * scaling.
 */
#include "vexel/graphics/picture.h"

#include <cstring>

#include "vexel/graphics/draw.h"
#include "vexel/graphics/resize.h"

namespace vexel::graphics {

namespace {

// layout and dataType must describe P, because the resizer receives untyped pointers; an
// equal-size copy ignores them and the filter.
template <typename P>
bool fit(const ImageRef<P>& from, const ImageRef<P>& to, int32_t layout, int32_t dataType, int32_t filter) {
  // The resizer refuses sizes below 1, so an empty target is settled here as success.
  if (to.width <= 0 || to.height <= 0) return true;
  if (from.width == to.width && from.height == to.height) {
    for (int32_t y = 0; y < to.height; ++y) std::memcpy(to.row(y), from.row(y), size_t(to.width) * sizeof(P));
    return true;
  }
  if (resizeImage(from.pixels, from.width, from.height, int32_t(from.pitch), to.pixels, to.width, to.height,
                  int32_t(to.pitch), layout, dataType, ResizeEdge::clamp, filter))
    return true;
  for (int32_t y = 0; y < to.height; ++y) std::memset(to.row(y), 0, size_t(to.width) * sizeof(P));
  return false;
}

}  // namespace

bool fitPicture(const ImageRef<RGBA8>& from, const ImageRef<RGBA8>& to, int32_t layout, int32_t dataType,
                int32_t filter) {
  return fit(from, to, layout, dataType, filter);
}

bool fitPicture(const ImageRef<L16>& from, const ImageRef<L16>& to, int32_t layout, int32_t dataType, int32_t filter) {
  return fit(from, to, layout, dataType, filter);
}

bool fitPicture(const ImageRef<RGBA16>& from, const ImageRef<RGBA16>& to, int32_t layout, int32_t dataType,
                int32_t filter) {
  return fit(from, to, layout, dataType, filter);
}

void blendPicture(const ImageRef<RGBA8>& target, const IntRect& area, const ImageRef<RGBA8>& picture,
                  int32_t pictureX, int32_t pictureY) {
  // The second rectangle is the picture in target coordinates: with width 10 and pictureX 3 it
  // spans x from -3 to 6, reading columns 0 to 9. If nothing overlaps, the result is inverted and
  // the loops do not run.
  const IntRect r = area.intersected({0, 0, target.width, target.height})
                        .intersected({-pictureX, -pictureY, picture.width - pictureX, picture.height - pictureY});
  for (int32_t y = r.y0; y < r.y1; ++y) {
    RGBA8* d = target.row(y);
    const RGBA8* s = picture.row(y + pictureY) + pictureX;
    for (int32_t x = r.x0; x < r.x1; ++x) d[x] = blendCoverage(d[x], s[x], s[x].a);
  }
}

}  // namespace vexel::graphics
