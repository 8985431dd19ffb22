#pragma once
// Mip pyramid: level i is (width >> i, height >> i) of level 0. A change of level 0 is
// walked down one level at a time, each level filtering only the area derived from the
// one above.
#include <cstdint>
#include <type_traits>

#include "vexel/core/vec.h"
#include "vexel/graphics/image.h"
#include "vexel/graphics/rect.h"

namespace vexel::graphics {

namespace MipmapFilter {
enum : int32_t {
  box = 0,
  cubic = 1,
  boxAlphaPremul = 2,  // RGBA8 only: squared colour premultiplied by alpha
};
}  // namespace MipmapFilter

template <typename P>
class Mipmap {
 public:
  Mipmap() = default;
  Mipmap(const Mipmap&) = delete;
  Mipmap& operator=(const Mipmap&) = delete;
  ~Mipmap() { destroy(); }

  // Levels whose both sides are at least 1, at most maxLevel + 1 of them. A pyramid never
  // loses levels: asking for fewer than it has is a fatal trap.
  void size(int32_t maxLevel, int32_t width, int32_t height);
  void destroy();

  int32_t levelCount() const { return int32_t(levels.size()); }
  OwnedImage<P>& level(int32_t i) const { return *levels[size_t(i)]; }
  // Takes ownership of image as level 0, destroying the one it replaces.
  void replaceLevel0(OwnedImage<P>* image);

  void rebuildLevels(int32_t filter);
  // The area of `level` that a change of `area` in level - 1 affects, clamped to it.
  IntRect propagateArea(int32_t filter, const IntRect& area, int32_t level) const;
  // propagateArea, then generateNextLevel of the result, which is returned.
  IntRect updateNextLevel(int32_t filter, const IntRect& area, int32_t level);
  void generateNextLevel(int32_t level, int32_t filter, const IntRect& area);

  // Fill `area` of target (pixel coordinates of the target) from source, twice its size.
  static void reduceBox(const ImageRef<P>& source, const ImageRef<P>& target, const IntRect& area);
  static void reduceCubic(const ImageRef<P>& source, const ImageRef<P>& target, const IntRect& area);
  static void reduceBoxAlphaPremul(const ImageRef<P>& source, const ImageRef<P>& target,
                                   const IntRect& area) requires(std::is_same_v<P, RGBA8>);

  // Catmull-Rom sample of a level at (x, y) in level-0 pixels, channels clamped to 0..65535
  // in the source's units. Positions beyond the edges repeat the edge pixels.
  RGBAf sampleCubic(int32_t level, float x, float y) const requires(!std::is_same_v<P, L16>);

  Vec<OwnedImage<P>*> levels;
};

extern template class Mipmap<RGBA8>;
extern template class Mipmap<L16>;
extern template class Mipmap<RGBA16>;

}  // namespace vexel::graphics
