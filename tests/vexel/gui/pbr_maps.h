#pragma once
// The editor's three PBR maps at a test's size, with their derived levels made the way the
// frame pipeline makes them.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "vexel/graphics/image.h"
#include "vexel/graphics/mipmap.h"

namespace vexel::gui::testing {

using graphics::ImageRef;
using graphics::IntRect;
using graphics::L16;
using graphics::Mipmap;
using graphics::OwnedImage;
using graphics::RGBA8;
namespace MipmapFilter = graphics::MipmapFilter;

struct PBRMaps {
  Mipmap<RGBA8> diffuse;
  Mipmap<RGBA8> material;
  Mipmap<L16> depth;
  OwnedImage<RGBA8> finalImage;

  PBRMaps(int32_t width, int32_t height) {
    diffuse.size(5, width, height);
    material.size(0, width, height);
    depth.size(4, width, height);
    depth.level(0).setSize(width, height, 1, 2);  // the border the normal pass reads
    finalImage.setSize(width, height, 0, 3, 16);
  }
  int32_t width() const { return finalImage.width; }
  int32_t height() const { return finalImage.height; }

  void fill(RGBA8 base, RGBA8 mat, L16 d) {
    for (int32_t y = 0; y < height(); ++y)
      for (int32_t x = 0; x < width(); ++x) {
        diffuse.level(0).at(x, y) = base;
        material.level(0).at(x, y) = mat;
        depth.level(0).at(x, y) = d;
      }
  }

  // Border and derived levels after level 0 changed: diffuse level 1 alpha-weighted, the
  // deeper ones cubic; depth levels 1 and 2 box, the deeper ones cubic.
  void regenerate() {
    const IntRect all{0, 0, width(), height()};
    IntRect area = all;
    for (int32_t l = 1; l < diffuse.levelCount(); ++l)
      area = diffuse.updateNextLevel(l == 1 ? MipmapFilter::boxAlphaPremul : MipmapFilter::cubic, area, l);
    depth.level(0).replicateBorder(all);
    area = all;
    for (int32_t l = 1; l < depth.levelCount(); ++l)
      area = depth.updateNextLevel(l <= 2 ? MipmapFilter::box : MipmapFilter::cubic, area, l);
  }

  // The whole image cut into tiles of at most w x h from the corner.
  std::vector<IntRect> tiles(int32_t w, int32_t h) const {
    std::vector<IntRect> out;
    for (int32_t y = 0; y < height(); y += h)
      for (int32_t x = 0; x < width(); x += w)
        out.push_back({x, y, std::min(x + w, width()), std::min(y + h, height())});
    return out;
  }

  std::vector<uint8_t> finalBytes() const {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < height(); ++y) {
      const auto* row = reinterpret_cast<const uint8_t*>(finalImage.row(y));
      out.insert(out.end(), row, row + 4 * width());
    }
    return out;
  }
};

}  // namespace vexel::gui::testing
