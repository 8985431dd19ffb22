/*
 * Compares a lit picture with a stored PNG, exactly and without tolerance. expectMatchesGolden
 * reads and decodes the file, counts differing pixels and, on a mismatch, saves the actual picture
 * and records a non-fatal failure, so the calling test carries on.
 */
#pragma once
// Golden-picture comparison for lit images, and the PBR maps.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tinct/image.h"
#include "tinct/plugins/png.h"
#include "pbr_maps.h"

namespace vexel::gui::testing {

// The macro must be a string literal, since it is joined to "/" at compile time.
inline std::string goldenPath(const char* name) { return std::string(HALVERD_GUI_GOLDEN_DIR "/") + name; }

// A file that cannot be opened gives an empty vector, which the comparison treats as no golden
// picture.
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
  // A fatal assertion returns from this function only, which is why it must return void.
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
  // The order matters: an empty file is not decoded, and the size is compared only after a
  // successful load.
  bool same = !file.empty() && golden.loadFromMemory(file.size(), file.data(), flags) &&
              golden.width == image.width && golden.height == image.height;
  int64_t differing = 0;
  // Testing same here keeps the loop from touching golden.data when nothing usable was loaded.
  for (int32_t y = 0; same && y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x) {
      const uint8_t* g = golden.data + int64_t(y) * golden.pitch + 4 * x;
      const RGBA8 p = image.at(x, y);
      if (g[0] != p.r || g[1] != p.g || g[2] != p.b || g[3] != p.a) ++differing;
    }
  // Released after the last pixel read and before the early return, so both outcomes free it.
  std::free(golden.allocation);
  if (same && differing == 0) return;
  writePNG(path + ".actual.png", image);
  ADD_FAILURE() << name << ": " << (same ? std::to_string(differing) + " pixels differ" : "no matching golden picture")
                << "; the actual picture is " << path << ".actual.png";
}

}  // namespace vexel::gui::testing
