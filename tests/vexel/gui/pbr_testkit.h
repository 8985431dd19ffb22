#pragma once
// The editor's three PBR maps at a test's size, with their derived levels made the way the
// frame pipeline makes them, and a golden-picture comparison for lit images.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tinct/image.h"
#include "tinct/plugins/png.h"
#include "vexel/graphics/image.h"
#include "vexel/graphics/mipmap.h"

namespace vexel::gui::testing {

using graphics::ImageRef;
using graphics::IntRect;
using graphics::L16;
using graphics::Mipmap;
namespace MipmapFilter = graphics::MipmapFilter;
using graphics::OwnedImage;
using graphics::RGBA8;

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

inline std::string goldenPath(const char* name) { return std::string(HALVERD_GUI_GOLDEN_DIR "/") + name; }

inline std::vector<uint8_t> readFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
  }
  return bytes;
}

inline void writePNG(const std::string& path, const ImageRef<RGBA8>& image) {
  size_t length = 0;
  uint8_t* png = tinct::plugins::writePNGToMemory(reinterpret_cast<const uint8_t*>(image.pixels), int32_t(image.pitch),
                                                  image.width, image.height, 4, false, -1, 9, &length);
  ASSERT_NE(png, nullptr);
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(png, 1, length, f);
  std::fclose(f);
  std::free(png);
}

// Compares decoded pixels with tests/vexel/gui/golden/<name>; on a difference (or without a
// golden picture) the actual picture is written beside it as <name>.actual.png.
inline void expectMatchesGolden(const ImageRef<RGBA8>& image, const char* name) {
  const std::string path = goldenPath(name);
  const std::vector<uint8_t> file = readFile(path);
  tinct::TinctImage golden;
  const uint32_t flags = tinct::LoadFlags::rgb | tinct::LoadFlags::alpha | tinct::LoadFlags::eightBit |
                         tinct::LoadFlags::straightAlpha | tinct::LayoutConstraints::topDown |
                         tinct::LayoutConstraints::gapless;
  bool same = !file.empty() && golden.loadFromMemory(file.size(), file.data(), flags) &&
              golden.width == image.width && golden.height == image.height;
  int64_t differing = 0;
  for (int32_t y = 0; same && y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x) {
      const uint8_t* g = golden.data + int64_t(y) * golden.pitch + 4 * x;
      const RGBA8 p = image.at(x, y);
      if (g[0] != p.r || g[1] != p.g || g[2] != p.b || g[3] != p.a) ++differing;
    }
  std::free(golden.allocation);
  if (same && differing == 0) return;
  writePNG(path + ".actual.png", image);
  ADD_FAILURE() << name << ": " << (same ? std::to_string(differing) + " pixels differ" : "no matching golden picture")
                << "; the actual picture is " << path << ".actual.png";
}

}  // namespace vexel::gui::testing
