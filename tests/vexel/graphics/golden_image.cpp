/*
 * Decodes a golden PNG held in memory and compares it with a drawn picture row by row. The result
 * is a text that is empty when they are equal; any other outcome also writes the drawn picture to
 * disk for inspection.
 */
#include "golden_image.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tinct/image.h"
#include "tinct/plugins/png.h"

namespace vexel::graphics::testing {
namespace {

bool writeActual(const ImageRef<RGBA8>& image, const std::string& goldenPath) {
  // Cuts the last four characters, so the path must end in .png: text_sample.png becomes
  // text_sample.actual.png.
  const std::string path = goldenPath.substr(0, goldenPath.size() - 4) + ".actual.png";
  size_t length = 0;
  uint8_t* file = tinct::plugins::writePNGToMemory(reinterpret_cast<const uint8_t*>(image.pixels),
                                                   int32_t(image.pitch), image.width, image.height, 4, false, -1, -1,
                                                   &length);
  if (!file) return false;
  FILE* out = std::fopen(path.c_str(), "wb");
  const bool written = out && std::fwrite(file, 1, length, out) == length;
  if (out) std::fclose(out);
  std::free(file);
  return written;
}

}  // namespace

std::string compareWithGolden(const ImageRef<RGBA8>& actual, const unsigned char* png, size_t pngSize,
                              const std::string& path) {
  std::string difference;
  tinct::TinctImage golden;
  // Eight-bit RGBA with straight alpha and the top row first matches the memory order of RGBA8,
  // which the comparison of raw bytes needs.
  const uint32_t flags = tinct::LoadFlags::rgb | tinct::LoadFlags::alpha | tinct::LoadFlags::eightBit |
                         tinct::LoadFlags::straightAlpha | tinct::LayoutConstraints::topDown;
  if (!png || !golden.loadFromMemory(pngSize, png, flags)) {
    difference = "no golden picture " + path;
  } else if (golden.width != actual.width || golden.height != actual.height) {
    difference = "size differs from " + path;
  } else {
    int32_t differing = 0;
    // Rows are compared one at a time because the two pitches may differ; padding after a row is
    // not looked at.
    for (int32_t y = 0; y < actual.height; ++y)
      differing += std::memcmp(golden.data + int64_t(y) * golden.pitch, actual.row(y), size_t(actual.width) * 4) != 0;
    if (differing) difference = std::to_string(differing) + " rows differ from " + path;
  }
  std::free(golden.allocation);
  if (!difference.empty() && !writeActual(actual, path)) difference += " (and the actual picture was not written)";
  return difference;
}

}  // namespace vexel::graphics::testing
