// Character art: gzip framing, .xp layers, colour matching, the cache and hostile headers.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "halverd/textmode.h"
#include "halverd/textmode_art.h"

namespace halverd {
namespace {

// A cell takes ten bytes in the file: the code as 32 bits, then red, green and blue of the
// foreground and of the background. Alpha is dropped.
struct XPCellSpec {
  uint32_t code;
  RGBA8 fg, bg;
};

// In a 2 x 2 layer cells[1] is column 0, row 1, and cells[2] is column 1, row 0.
struct XPLayerSpec {
  int32_t width, height;
  std::vector<XPCellSpec> cells;  // column-major; missing cells repeat `fill`
  XPCellSpec fill;
};

// As a background it marks a cell as transparent: the layer below shows through, and the cell's
// own code and foreground count for nothing.
constexpr RGBA8 kMagenta = {255, 0, 255, 255};

// Low byte first, the order that the .xp fields and the gzip trailer share: 65536 becomes 0, 0, 1,
// 0.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int32_t i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// The first layer's width lands at bytes 8 to 11, its height at 12 to 15 and its cells from 16 on.
// BadInputLeavesAnEmptyCachedImage patches those offsets, so it has to follow a change of the
// layout here.
std::vector<uint8_t> xpData(const std::vector<XPLayerSpec>& layers) {
  std::vector<uint8_t> xp;
  put32(xp, uint32_t(-1));
  put32(xp, uint32_t(layers.size()));
  for (const XPLayerSpec& l : layers) {
    put32(xp, uint32_t(l.width));
    put32(xp, uint32_t(l.height));
    // The product is taken in 64 bits. A layer with a side of 0 writes its two sizes and no cells,
    // even when the other side is 0x7FFFFFFF.
    for (int64_t i = 0; i < int64_t(l.width) * l.height; ++i) {
      const XPCellSpec& c = size_t(i) < l.cells.size() ? l.cells[size_t(i)] : l.fill;
      put32(xp, c.code);
      xp.insert(xp.end(), {c.fg.r, c.fg.g, c.fg.b, c.bg.r, c.bg.g, c.bg.b});
    }
  }
  return xp;
}

// A gzip member without optional header fields; the trailer's size can be overridden.
std::vector<uint8_t> gzipMember(const std::vector<uint8_t>& data, int64_t statedSize = -1) {
  std::vector<uint8_t> out = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 2, 0xFF};
  z_stream z = {};
  // Negative window bits ask zlib for a bare deflate stream, since the gzip header and trailer are
  // written by hand around it.
  deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound leaves room for the whole result, so one deflate call with Z_FINISH is enough;
  // total_out then gives the real length.
  std::vector<uint8_t> stream(deflateBound(&z, uLong(data.size())));
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = uInt(data.size());
  z.next_out = stream.data();
  z.avail_out = uInt(stream.size());
  deflate(&z, Z_FINISH);
  stream.resize(z.total_out);
  deflateEnd(&z);
  out.insert(out.end(), stream.begin(), stream.end());
  put32(out, uint32_t(crc32(0, data.data(), uInt(data.size()))));
  // A negative statedSize means the true size. The parameter has 64 bits so that 0x80000000
  // arrives as a positive number; the checksum before it stays that of the real data.
  put32(out, uint32_t(statedSize < 0 ? int64_t(data.size()) : statedSize));
  return out;
}

std::vector<uint8_t> xpArt(const std::vector<XPLayerSpec>& layers) { return gzipMember(xpData(layers)); }

// These are exact palette entries, so matching them under the default palette has to give 9, 12
// and 0.
const RGBA8 kRed = kDefaultPalette[9], kBlue = kDefaultPalette[12], kBlack = kDefaultPalette[0];

class ConsoleArt : public ::testing::Test {
 protected:
  void SetUp() override { console.setSize(32, 20); }
  void draw(const std::vector<uint8_t>& art, int32_t mask) { console.printXP(art.data(), art.size(), mask); }
  uint32_t code(int32_t x, int32_t y) { return console.cell(x, y).codePoint; }

  TextConsole console;
};

// Two 2 x 2 layers: layer 0 all 'a' red on black, layer 1 'b' blue on black with one
// transparent cell at (1, 1).
std::vector<uint8_t> twoLayers() {
  XPLayerSpec l0 = {2, 2, {}, {'a', kRed, kBlack}};
  XPLayerSpec l1 = {2, 2, {{'b', kBlue, kBlack}, {'b', kBlue, kBlack}, {'b', kBlue, kBlack}, {'b', kBlue, kMagenta}}, {}};
  return xpArt({l0, l1});
}

TEST_F(ConsoleArt, LayerMaskSelectsLayers) {
  struct Case {
    int32_t mask;
    uint32_t at00, at11;
  };
  // Bit k selects layer k. Mask 2 draws layer 1 alone, whose hole at (1, 1) stays blank; -1 has
  // both bits set, so the 'a' of layer 0 shows through the hole.
  const Case cases[] = {{2, 'b', ' '}, {0, ' ', ' '}, {-1, 'b', 'a'}, {1, 'a', 'a'}};
  for (const Case& c : cases) {
    // The grid has to be blank again here: mask 0 expects a space where mask 2 has just drawn 'b'.
    console.setSize(32, 20);
    draw(twoLayers(), c.mask);
    EXPECT_EQ(code(0, 0), c.at00) << c.mask;
    EXPECT_EQ(code(1, 1), c.at11) << c.mask;
  }
}

TEST_F(ConsoleArt, CellsTakeCodePage437ThePaletteAndTheCurrentStyle) {
  const RGBA8 nearlyRed = {250, 4, 3, 255};
  // The layer is one column of three cells, so they land in rows 0, 1 and 2.
  draw(xpArt({{1, 3, {{0xDB, nearlyRed, kBlue}, {0x01, kBlue, kRed}, {'q', kRed, kMagenta}}, {}}}), 1);
  EXPECT_EQ(console.cell(0, 0).codePoint, 0x2588u);
  // The background index sits in the high four bits and the foreground in the low four: 12 behind
  // 9 gives 0xC9.
  EXPECT_EQ(console.cell(0, 0).colours, 0xC9);
  EXPECT_EQ(console.cell(0, 1).codePoint, 0x263Au);
  EXPECT_EQ(console.cell(0, 1).colours, 0x9C);
  EXPECT_EQ(console.cell(0, 2), kBlankCell);  // magenta leaves the cell alone
  // The top style ends with the colours of the last cell drawn; the cursor stays.
  EXPECT_EQ(console.top().foreground, 12);
  // Both indices come from the second cell. The transparent third one has a red foreground, which
  // must not reach the style.
  EXPECT_EQ(console.top().background, 9);
  EXPECT_EQ(console.top().column, 0);

  console.setSize(32, 20);
  console.top().style = TextStyleBits::shiny;
  draw(xpArt({{1, 1, {}, {'s', kRed, kBlack}}}), 1);
  EXPECT_EQ(console.cell(0, 0).style, TextStyleBits::shiny);
}

TEST_F(ConsoleArt, IsClippedAtTheGridEdge) {
  console.top().column = 30;
  draw(xpArt({{4, 1, {}, {'w', kRed, kBlack}}}), 1);
  EXPECT_EQ(code(29, 0), U' ');
  EXPECT_EQ(code(30, 0), U'w');
  EXPECT_EQ(code(31, 0), U'w');
  EXPECT_EQ(code(0, 1), U' ');  // nothing wraps
}

TEST(ConsoleArtColours, NearestEntryPrefersTheLowerIndexOnATie) {
  RGBA8 palette[16];
  for (RGBA8& p : palette) p = {255, 255, 255, 255};
  palette[3] = {100, 50, 50, 255};
  palette[7] = {140, 50, 50, 255};
  EXPECT_EQ(nearestPaletteIndex(120, 50, 50, palette), 3);  // 3 * 20^2 from both
  // One step up makes the red distances 21 and 19, so the tie is gone and entry 7 wins.
  EXPECT_EQ(nearestPaletteIndex(121, 50, 50, palette), 7);
  EXPECT_EQ(nearestPaletteIndex(0, 0, 0, kDefaultPalette), 0);
  EXPECT_EQ(nearestPaletteIndex(255, 255, 255, kDefaultPalette), 15);
  EXPECT_EQ(nearestPaletteIndex(64, 64, 0, kDefaultPalette), 0);  // as far from 0 as from 1, 2 and 3
}

TEST_F(ConsoleArt, MixedLayerSizesMakeOneImageOfTheLargest) {
  draw(xpArt({{10, 5, {}, {'s', kRed, kBlack}}, {32, 20, {}, {'L', kBlue, kMagenta}}}), -1);
  ASSERT_EQ(console.artCache().size(), 1u);
  const XPImage& image = console.artCache()[0].image;
  EXPECT_EQ(image.width, 32);
  EXPECT_EQ(image.height, 20);
  EXPECT_EQ(image.layers, 2);
  // The image is stored row by row at the largest width, unlike the file. Column 9, row 4 is the
  // last cell of the 10 x 5 layer; the next two checks look just right of it and just below it.
  EXPECT_EQ(image.cells[4 * 32 + 9].codePoint, uint32_t('s'));
  EXPECT_EQ(image.cells[4 * 32 + 10].codePoint, kXPTransparent);
  EXPECT_EQ(image.cells[5 * 32 + 0].codePoint, kXPTransparent);
  EXPECT_EQ(code(9, 4), U's');
  EXPECT_EQ(code(10, 4), U' ');
}

TEST_F(ConsoleArt, IsDecodedOncePerArtAndPalette) {
  const std::vector<uint8_t> art = twoLayers();
  draw(art, -1);
  draw(art, -1);
  EXPECT_EQ(console.artCache().size(), 1u);
  const uint32_t key = console.artCache()[0].key;
  EXPECT_EQ(key, hashXPKey(art.data(), art.size(), console.palette()));

  // Colours are matched to the palette when the art is decoded, so a changed entry needs a second
  // image. The art's red still lands on entry 9.
  console.setPaletteEntry(9, {200, 10, 10, 255});
  draw(art, -1);
  ASSERT_EQ(console.artCache().size(), 2u);
  EXPECT_NE(console.artCache()[1].key, key);
  EXPECT_EQ(console.cell(1, 1).colours & 15, 9);
}

TEST(ConsoleArtHash, IsFnv1aOverTheDataThenThePalette) {
  RGBA8 zeros[16] = {};
  uint32_t expected = 0x811C9DC5u;
  for (uint8_t b : {uint8_t('h'), uint8_t('i')}) expected = (expected ^ b) * 16777619u;
  // The palette gives 16 x 4 zero bytes. XOR with 0 changes nothing, which leaves the 64
  // multiplications.
  for (int32_t i = 0; i < 64; ++i) expected *= 16777619u;
  const uint8_t data[] = {'h', 'i'};
  EXPECT_EQ(hashXPKey(data, 2, zeros), expected);
}

TEST_F(ConsoleArt, BadInputLeavesAnEmptyCachedImage) {
  const std::vector<uint8_t> good = twoLayers();
  std::vector<uint8_t> badMagic = good;
  badMagic[1] = 0x8C;
  std::vector<uint8_t> truncatedStream = good;
  // What remains is the 10-byte header, four bytes of the stream and the intact 8-byte trailer.
  truncatedStream.erase(truncatedStream.begin() + 14, truncatedStream.end() - 8);
  std::vector<uint8_t> xpNoLayers = xpData({});
  std::vector<uint8_t> xpTenLayers = xpData(std::vector<XPLayerSpec>(10, XPLayerSpec{1, 1, {}, {'x', kRed, kBlack}}));
  std::vector<uint8_t> hugeLayer = xpData({{2, 2, {}, {'x', kRed, kBlack}}});
  hugeLayer[8] = 0xFF, hugeLayer[9] = 0xFF, hugeLayer[10] = 0xFF, hugeLayer[11] = 0x7F;  // width 2^31 - 1
  std::vector<uint8_t> overflowingProduct = xpData({{2, 2, {}, {'x', kRed, kBlack}}});
  overflowingProduct[8] = 0, overflowingProduct[9] = 0, overflowingProduct[10] = 1;  // 65536 wide
  overflowingProduct[12] = 0, overflowingProduct[13] = 0, overflowingProduct[14] = 1;  // 65536 high: 2^32 cells
  // Two thin layers whose largest width and height multiply to far more than the data.
  std::vector<uint8_t> crossedLayers = xpData({{100000, 1, {}, {'x', kRed, kBlack}}, {1, 100000, {}, {'x', kRed, kBlack}}});
  // Empty layers carry no cells yet still set the largest width and height.
  std::vector<uint8_t> emptyCrossedLayers = xpData({{0x7FFFFFFF, 0, {}, {}}, {0, 0x7FFFFFFF, {}, {}}, {0, 0, {}, {}}});

  // 17 bytes is one short of a header and a trailer together. The one-cell art has 26 bytes of
  // data, so a stated size of 4 is too small and the two near 2^31 are far too large.
  const std::vector<uint8_t> inputs[] = {
      {},
      std::vector<uint8_t>(good.begin(), good.begin() + 17),
      badMagic,
      gzipMember(xpData({{1, 1, {}, {'x', kRed, kBlack}}}), 0x80000000),
      gzipMember(xpData({{1, 1, {}, {'x', kRed, kBlack}}}), 0x7FFFFFFF),
      gzipMember(xpData({{1, 1, {}, {'x', kRed, kBlack}}}), 4),  // stream longer than stated
      truncatedStream,
      gzipMember(xpNoLayers),
      gzipMember(xpTenLayers),
      gzipMember(hugeLayer),
      gzipMember(overflowingProduct),
      gzipMember(crossedLayers),
      gzipMember(emptyCrossedLayers),
  };
  size_t entries = 0;
  for (const std::vector<uint8_t>& input : inputs) {
    console.setSize(32, 20);
    console.printXP(input.data(), input.size(), -1);
    console.printXP(input.data(), input.size(), -1);
    ++entries;
    // The second print of the same bytes must find the failed image in the cache, and setSize must
    // not empty the cache, so the count grows by one per input.
    ASSERT_EQ(console.artCache().size(), entries) << entries;
    const XPImage& image = console.artCache()[entries - 1].image;
    EXPECT_EQ(image.layers, 0) << entries;
    EXPECT_EQ(console.cell(0, 0), kBlankCell) << entries;
  }
}

TEST_F(ConsoleArt, ParsesOnlyTheBytesProduced) {
  // A stated size above what the stream makes still decodes: the parse stops at the data.
  const std::vector<uint8_t> data = xpData({{1, 1, {}, {'x', kRed, kBlack}}});
  // The trailer claims 126 bytes where the stream gives 26.
  const std::vector<uint8_t> art = gzipMember(data, int64_t(data.size()) + 100);
  draw(art, -1);
  EXPECT_EQ(code(0, 0), U'x');
}

}  // namespace
}  // namespace halverd
