// Golden pictures of the console: the committed arts under theme 14 with the editor's
// screen effects, and a sheet of every glyph of the font. A picture that differs is
// written beside the expected one as NAME.actual.png; HALVERD_UPDATE_GOLDEN=1 rewrites
// the expected pictures instead.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "halverd/textmode.h"
#include "halverd/textmode_font.h"
#include "halverd/textmode_editor_look.h"
#include "halverd/textmode_files.h"
#include "tinct/image.h"
#include "tinct/plugins/png.h"

namespace halverd {
namespace {

// A file that cannot be opened is skipped silently; expectGolden reports the mismatch on its own.
void writeFile(const std::string& path, const uint8_t* bytes, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(bytes, 1, size, f);
  std::fclose(f);
}

// Decodes the expected PNG and compares it byte for byte with the pixels, with no tolerance. On a
// difference it either replaces the golden file or writes the actual picture and fails the test.
void expectGolden(const char* name, const unsigned char* png, size_t pngSize, const std::vector<RGBA8>& pixels,
                  int32_t width, int32_t height) {
  tinct::TinctImage expected;
  // The order matters: the sizes are compared before memcmp, which reads as many bytes as the
  // rendered picture has. Top-down rows without gaps give both buffers the same layout.
  bool same = expected.loadFromMemory(pngSize, png, 0) &&
              expected.convertTo(tinct::PixelType::rgba8,
                                 tinct::LayoutConstraints::topDown | tinct::LayoutConstraints::gapless) &&
              expected.width == width && expected.height == height &&
              std::memcmp(expected.data, pixels.data(), pixels.size() * sizeof(RGBA8)) == 0;
  std::free(expected.allocation);
  if (same) return;
  // Being set is what counts, so an empty value or 0 also switches to updating.
  const bool update = std::getenv("HALVERD_UPDATE_GOLDEN") != nullptr;
  size_t length = 0;
  uint8_t* file = tinct::plugins::writePNGToMemory(&pixels[0].r, width * 4, width, height, 4, false, -1, 9, &length);
  const std::string path = std::string(HALVERD_CONSOLE_GOLDEN_DIR) + "/" + name + (update ? ".png" : ".actual.png");
  if (file) writeFile(path, file, length);
  std::free(file);
  if (!update) ADD_FAILURE() << name << " differs from its golden picture; the actual one is " << path;
}

// The look is applied before printXP because the art's colours are matched to the palette in force
// at that moment. The console draws straight into pixels, which therefore has to exist until
// render is done.
std::vector<RGBA8> renderArt(const unsigned char* art, size_t artSize, int32_t mask) {
  TextConsole console;
  console.setSize(32, 20);
  applyEditorLook(console);
  std::vector<RGBA8> pixels(824 * 584);
  console.setOutputImage({824, 584, 824 * 4, pixels.data()});
  console.printXP(art, artSize, mask);
  console.render();
  return pixels;
}

TEST(ConsoleGolden, BootArtLayers) {
  const unsigned char* goldens[6] = {kGolden_boot0, kGolden_boot1, kGolden_boot2,
                                     kGolden_boot3, kGolden_boot4, kGolden_boot5};
  const size_t sizes[6] = {kGolden_boot0Size, kGolden_boot1Size, kGolden_boot2Size,
                           kGolden_boot3Size, kGolden_boot4Size, kGolden_boot5Size};
  for (int32_t k = 0; k < 6; ++k) {
    const std::string name = "boot" + std::to_string(k);
    // The mask 1 << k shows layer k alone, so a wrong picture points to one layer.
    expectGolden(name.c_str(), goldens[k], sizes[k], renderArt(kBootArt, kBootArtSize, 1 << k), 824, 584);
  }
}

TEST(ConsoleGolden, MenuHeaderArt) {
  expectGolden("menu_header", kGolden_menu_header, kGolden_menu_headerSize,
               renderArt(kMenuHeaderArt, kMenuHeaderArtSize, -1), 824, 584);
}

TEST(ConsoleGolden, EveryGlyphOfTheFont) {
  TextConsole console;
  // The 32 x 27 cells of 8 pixels make 256 x 216, which fits the 512 x 432 picture exactly at
  // scale 2.
  console.setSize(32, 27);
  TextConsoleOptions o;
  o.outputMode = 1;
  console.setOptions(o);
  console.setPaletteEntry(0, {0, 0, 0, 255});
  console.top().foreground = 15;
  for (const Font8x8Range& r : font8x8Ranges) {
    // A shared range is printed once, through its first code point; other ranges run up to but not
    // including r.end.
    for (uint32_t cp = r.first; cp < (r.shared ? r.first + 1 : r.end); ++cp) {
      uint8_t utf8[4];
      size_t n = 0;
      // UTF-8 by hand, for code points below 0x10000: 0xE9 becomes C3 A9, and 0x2588 becomes E2 96
      // 88.
      if (cp < 0x80) {
        utf8[n++] = uint8_t(cp);
      } else if (cp < 0x800) {
        utf8[n++] = uint8_t(0xC0 | cp >> 6), utf8[n++] = uint8_t(0x80 | (cp & 63));
      } else {
        utf8[n++] = uint8_t(0xE0 | cp >> 12), utf8[n++] = uint8_t(0x80 | (cp >> 6 & 63)),
        utf8[n++] = uint8_t(0x80 | (cp & 63));
      }
      console.print(reinterpret_cast<const char*>(utf8), n);
    }
  }
  console.print("\xF0\x9F\x98\x80", 4);  // outside every range: the fallback
  std::vector<RGBA8> pixels(512 * 432);
  console.setOutputImage({512, 432, 512 * 4, pixels.data()});
  console.render();
  expectGolden("glyphs", kGolden_glyphs, kGolden_glyphsSize, pixels, 512, 432);
}

}  // namespace
}  // namespace halverd
