/*
 * Checks the writer that turns rows of RGBA pixels into a window's pixel format, with or without
 * grading through lookup tables. The writer is first prepared with a format and optional tables;
 * rows then go through grade when tables were given and through convert otherwise.
 */
#include "vexel/gui/windowpixels.h"

#include <gtest/gtest.h>

#include <vector>

#include "vexel/window/pixelformat.h"

namespace vexel::gui {
namespace {

// Every row length from empty past several four-pixel steps, at every start within a step, against
// the pixel-by-pixel form: look each channel up, then place the bytes in the format.
TEST(WindowPixelWriter, RowsMatchTheTablesAndByteOrderPixelByPixel) {
  // One block holds the red, green and blue tables in turn, 256 bytes each. The curves differ, so
  // a mixed-up channel shows: entry 100 is 155, 50 and 191.
  uint8_t tables[768];
  for (int32_t i = 0; i < 256; ++i) {
    tables[i] = uint8_t(255 - i);
    tables[256 + i] = uint8_t(i / 2);
    tables[512 + i] = uint8_t((i * 7 + 3) & 255);
  }
  std::vector<RGBA8> from(64), to(64);
  uint32_t seed = 12345;
  for (RGBA8& p : from) {
    seed = seed * 1103515245u + 12345u;
    p = {uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8), uint8_t(seed)};
  }
  WindowPixelWriter writer;
  for (int32_t format : {0, 1, 2})
    for (bool graded : {false, true}) {
      writer.prepare(format, graded ? tables : nullptr);
      // The furthest row ends before pixel 47 of 64, so untouched pixels always follow it.
      for (int32_t start = 0; start < 8; ++start)
        for (int32_t count = 0; count <= 40; ++count) {
          std::fill(to.begin(), to.end(), RGBA8{1, 2, 3, 4});
          if (graded) writer.grade(from.data() + start, to.data() + start, count);
          else writer.convert(from.data() + start, to.data() + start, count);
          for (int32_t i = 0; i < 64; ++i) {
            const RGBA8 p = from[size_t(i)];
            // The source alpha is random, but the expected alpha is 255 in both modes.
            const RGBA8 rgb = graded ? RGBA8{tables[p.r], tables[256 + p.g], tables[512 + p.b], 255}
                                     : RGBA8{p.r, p.g, p.b, 255};
            const bool inside = i >= start && i < start + count;
            ASSERT_EQ(to[size_t(i)], inside ? window::toPixelFormat(rgb, format) : (RGBA8{1, 2, 3, 4}))
                << "format " << format << " graded " << graded << " start " << start << " count " << count
                << " pixel " << i;
          }
        }
    }
}

TEST(WindowPixelWriter, UnknownPixelFormatIsFatal) {
  WindowPixelWriter writer;
  EXPECT_DEATH(writer.prepare(3, nullptr), "");
}

}  // namespace
}  // namespace vexel::gui
