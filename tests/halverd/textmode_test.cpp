// The console grid: printing, wrapping and scrolling, markup, boxes and UTF-8.
#include "halverd/textmode.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace halverd {
namespace {

// gtest builds a new fixture for each test, so no cursor, style or text carries over between
// tests. Tests that loop over cases call setSize again instead and rely on it to blank the cells,
// bring the cursor home and restore the base style.
class ConsoleGrid : public ::testing::Test {
 protected:
  void SetUp() override { console.setSize(32, 20); }

  void print(const std::string& s) { console.print(s.data(), s.size()); }
  void cprint(const std::string& s) { console.cprint(s.data(), s.size()); }
  // The code points of a row from column 0, up to the first blank after the text.
  std::u32string row(int32_t y, int32_t count) {
    // Takes exactly `count` cells, blanks included, so a caller that also wants to prove where the
    // text ends asks for one cell more and expects a space there.
    std::u32string out;
    for (int32_t x = 0; x < count; ++x) out += char32_t(console.cell(x, y).codePoint);
    return out;
  }
  // A cell keeps both colours in one byte, foreground in the low nibble and background in the high
  // one: 0x4B reads as foreground 11 on background 4.
  uint8_t fg(int32_t x, int32_t y) { return console.cell(x, y).colours & 15; }
  uint8_t bg(int32_t x, int32_t y) { return console.cell(x, y).colours >> 4; }

  TextConsole console;
};

TEST_F(ConsoleGrid, StartsBlankWithTheBaseStyle) {
  EXPECT_EQ(console.cell(31, 19), kBlankCell);
  EXPECT_EQ(console.styleDepth(), 1);
  EXPECT_EQ(console.top().foreground, 8);
  EXPECT_EQ(console.top().background, 0);
}

TEST_F(ConsoleGrid, WrapsAtTheLastColumnAndScrollsAtTheLastRow) {
  print(std::string(32, 'a') + "b");
  EXPECT_EQ(console.cell(31, 0).codePoint, U'a');
  EXPECT_EQ(console.cell(0, 1).codePoint, U'b');
  EXPECT_EQ(console.top().column, 1);
  EXPECT_EQ(console.top().row, 1);

  // A full last row scrolls at once and leaves the cursor at the start of a blank row.
  console.top().column = 0;
  // The 32nd z moves the cursor past row 19, so the grid scrolls one row: the z row goes to 18,
  // the b from row 1 goes to row 0, and the cursor stays on row 19.
  console.top().row = 19;
  print(std::string(32, 'z'));
  EXPECT_EQ(console.cell(0, 18).codePoint, U'z');
  EXPECT_EQ(console.cell(0, 19), kBlankCell);
  EXPECT_EQ(console.cell(0, 0).codePoint, U'b');  // row 1 moved up
  EXPECT_EQ(console.top().column, 0);
  EXPECT_EQ(console.top().row, 19);
}

TEST_F(ConsoleGrid, NewlineBelowTheGridScrollsUntilTheCursorIsOnTheLastRow) {
  for (int32_t y = 0; y < 20; ++y) {
    console.top().row = y;
    console.top().column = 0;
    // Labels the rows A to T, so the letter left in a cell tells how far the grid has scrolled.
    print(std::string(1, char('A' + y)));
  }
  // The newline takes the cursor to row 26, seven below the last row. Seven scrolls bring H to row
  // 0 and T to row 12 and leave rows 13 to 19 blank.
  console.top().row = 25;
  console.newline();
  EXPECT_EQ(console.top().row, 19);
  EXPECT_EQ(console.top().column, 0);
  EXPECT_EQ(console.cell(0, 0).codePoint, U'A' + 7);  // seven scrolls
  EXPECT_EQ(console.cell(0, 12).codePoint, U'A' + 19);
  EXPECT_EQ(console.cell(0, 13), kBlankCell);

  // A cursor at the very bottom of the range blanks the grid instead of overflowing.
  console.top().row = INT32_MAX;
  console.newline();
  EXPECT_EQ(console.top().row, 19);
  EXPECT_EQ(console.cell(0, 0), kBlankCell);
}

TEST_F(ConsoleGrid, CharactersOutsideTheGridAreDroppedButAdvanceTheCursor) {
  // The letters fall on columns -2, -1 and 0: x and y are dropped, z is stored, and the cursor
  // ends at 1.
  console.top().column = -2;
  print("xyz");
  EXPECT_EQ(console.cell(0, 0).codePoint, U'z');
  EXPECT_EQ(console.top().column, 1);
  // A row above the grid is not clamped to row 0: q is stored nowhere, yet the column still moves
  // from 5 to 6.
  console.top().row = -1;
  console.top().column = 5;
  print("q");
  EXPECT_EQ(console.top().column, 6);
  EXPECT_EQ(console.cell(5, 0), kBlankCell);
}

TEST(ConsoleWithoutSize, PrintsNothing) {
  TextConsole console;  // -1 x -1 until setSize
  console.print("abc", 3);
  console.cprint("<red>x</red>", 12);
  console.newline();
  const uint32_t chars[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  console.box(0, 0, 4, 4, chars);
  EXPECT_EQ(console.columns(), -1);
  EXPECT_EQ(console.cells(), nullptr);
}

// A side whose pixels would not fit 32 bits would wrap the console's pixel sizes.
TEST(ConsoleSizeDeathTest, SidesWhosePixelsOverflowAreFatal) {
  // The division rounds down, so one more is the smallest side whose pixel count exceeds
  // INT32_MAX. Each side is tried alone, because a check on the columns would not catch the rows.
  constexpr int32_t kTooMany = INT32_MAX / kGlyphSize + 1;
  for (const auto& [columns, rows] : {std::pair{kTooMany, 1}, std::pair{1, kTooMany}, std::pair{INT32_MAX, INT32_MAX}})
    EXPECT_DEATH(
        {
          TextConsole console;
          console.setSize(columns, rows);
        },
        "console size too large")
        << columns << " x " << rows;
}

TEST_F(ConsoleGrid, BothColourNibblesAreMasked) {
  // 0x1B masks to 11 and 0x24 to 4, packed as 0x4B. With an unmasked foreground the 0x10 bit would
  // leak into the background nibble and give 0x5B.
  console.top().foreground = 0x1B;
  console.top().background = 0x24;
  print("x");
  EXPECT_EQ(console.cell(0, 0).colours, 0x4B);
}

TEST_F(ConsoleGrid, DecodesUtf8AndReplacesWhatIsMalformed) {
  struct Case {
    std::string bytes;
    std::u32string printed;
  };
  const Case cases[] = {
      {"\xC3\xA9", U"\u00E9"},
      {"\xC4\x80", U"\u0100"},
      {"\xE2\x94\x80", U"\u2500"},
      {"\x80", U"\uFFFD"},
      {"\xE2\x82", U"\uFFFD"},
      // A Latin-1 byte that is not followed by continuations keeps the letters after it.
      {"\xE9te", U"\uFFFDte"},
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
      {"\xC0\xAF", U"\uFFFD"},       // overlong
      {"\xED\xA0\x80", U"\uFFFD"},   // surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD"},  // above U+10FFFF
      {"a\nb", U"a\nb"},            // a line feed is a character like any other
  };
  for (const Case& c : cases) {
    console.setSize(32, 20);
    print(c.bytes);
    EXPECT_EQ(row(0, int32_t(c.printed.size())), c.printed) << c.bytes;
    // The column counts cells, not bytes: four bytes for U+1F600 move it by one, and a malformed
    // sequence such as the three-byte surrogate leaves one replacement character, not one per
    // byte.
    EXPECT_EQ(console.top().column, int32_t(c.printed.size())) << c.bytes;
  }
}

TEST_F(ConsoleGrid, MarkupTextAndEntities) {
  struct Case {
    std::string markup;
    std::u32string printed;
  };
  // Where "a" alone is expected, the cell after it must stay blank, so neither the raw markup nor
  // the next letter may show up there. An unknown tag disappears but keeps its text, and in
  // "a<b/c" the c follows the a directly although no bracket closes the tag.
  const Case cases[] = {
      {"a&lt;b", U"a<b"},
      {"&gt;&amp;", U">&"},
      {"a&nbsp;b", U"a"},
      {"a&", U"a"},
      {"a&;b", U"a"},
      {"a&LT;b", U"a"},
      {"a&lt", U"a"},
      {"a<", U"a"},
      {"a</", U"a"},
      {"a<b", U"a"},
      {"a</x/>b", U"a"},
      {"a<b/", U"a"},
      {"a<unknown>b</unknown>c", U"abc"},
      {"a<b/>c", U"ac"},
      {"a<b/c", U"ac"},
  };
  for (const Case& c : cases) {
    console.setSize(32, 20);
    cprint(c.markup);
    EXPECT_EQ(row(0, int32_t(c.printed.size()) + 1), c.printed + U" ") << c.markup;
  }
}

TEST_F(ConsoleGrid, TagsPushAndPopStyles) {
  // The grid is not cleared between the calls in this test, so the columns run on: x and y take 0
  // and 1, the next x takes 2, then x, y and z take 3 to 5, and w and v take 6 and 7.
  cprint("<yellow>x</yellow>y");
  EXPECT_EQ(fg(0, 0), 11);
  EXPECT_EQ(fg(1, 0), 8);  // y directly after x, in the colour from before
  EXPECT_EQ(console.styleDepth(), 1);

  cprint("<on_blue>x</>");
  EXPECT_EQ(bg(2, 0), 4);
  EXPECT_EQ(console.styleDepth(), 1);

  // A self-closed tag leaves no style behind, so the x after it is plain. Nested styles add up,
  // and b and strong set the same bit, so z carries four bits.
  cprint("<b/>x<b>y</b><u><blink><shiny><strong>z</strong></shiny></blink></u>");
  EXPECT_EQ(console.cell(3, 0).style, 0);
  EXPECT_EQ(console.cell(4, 0).style, TextStyleBits::bold);
  EXPECT_EQ(console.cell(5, 0).style, TextStyleBits::bold | TextStyleBits::underline | TextStyleBits::blink |
                                          TextStyleBits::shiny);

  cprint("<nonsense>w</nonsense>v");
  EXPECT_EQ(console.cell(6, 0).colours, 0x08);
  EXPECT_EQ(console.cell(7, 0).colours, 0x08);
  EXPECT_EQ(console.styleDepth(), 1);

  cprint("</></>");  // nothing to pop below the base entry
  EXPECT_EQ(console.styleDepth(), 1);
}

TEST_F(ConsoleGrid, ThirtyThreeOpensStopAtDepthThirtyTwoAndChangeTheTopInPlace) {
  std::string markup;
  for (int32_t i = 0; i < 31; ++i) markup += "<red>";
  // The base entry and 31 reds fill the stack to 32. The two further tags then recolour that top
  // entry, so a single close undoes them together with the last red and uncovers plain red at
  // depth 31.
  markup += "<on_green><yellow>";
  cprint(markup);
  EXPECT_EQ(console.styleDepth(), 32);
  EXPECT_EQ(console.top().foreground, 11);
  EXPECT_EQ(console.top().background, 2);
  cprint("</>x");
  EXPECT_EQ(console.styleDepth(), 31);
  EXPECT_EQ(fg(0, 0), 1);
  EXPECT_EQ(bg(0, 0), 0);
}

TEST_F(ConsoleGrid, ColourWordsMatchExactly) {
  for (int32_t i = 0; i < kPaletteSize; ++i) {
    console.setSize(32, 20);
    const std::string name = kPaletteNames[i];
    // Both words choose index i, so the byte repeats it: index 11 gives 0xBB.
    cprint("<" + name + "><on_" + name + ">x");
    EXPECT_EQ(console.cell(0, 0).colours, uint8_t(i << 4 | i)) << name;
  }
  console.setSize(32, 20);
  // A capital letter or an empty name after on_ matches no colour, so the base 8 on 0 remains.
  cprint("<Red><on_>x");
  EXPECT_EQ(console.cell(0, 0).colours, 0x08);
}

TEST_F(ConsoleGrid, CloseTagCarriesTheCursorOn) {
  console.top().column = 3;
  console.top().row = 2;
  // The cursor lives in the style entry that the close removes. If it were not copied to the entry
  // below, c would land on column 3, over the a.
  cprint("<red>ab</red>c");
  EXPECT_EQ(console.cell(5, 2).codePoint, U'c');
  EXPECT_EQ(console.top().column, 6);
}

TEST_F(ConsoleGrid, BoxDrawsOnlyItsBorder) {
  const uint32_t chars[8] = {'1', '2', '3', '4', '5', '6', '7', '8'};
  // Draws at (1, 1) and returns the top left 6 x 6 cells with blanks as dots. The digits show
  // which character goes where: 1, 3, 6 and 8 are the corners, 2 and 7 the top and bottom, 4 and 5
  // the sides. A width of 1 draws nothing.
  auto drawn = [&](int32_t width, int32_t height) {
    console.setSize(32, 20);
    console.top().column = 9;
    console.box(1, 1, width, height, chars);
    std::vector<std::u32string> rows;
    for (int32_t y = 0; y < 6; ++y) {
      std::u32string r;
      for (int32_t x = 0; x < 6; ++x) r += console.cell(x, y).codePoint == ' ' ? U'.' : char32_t(console.cell(x, y).codePoint);
      rows.push_back(r);
    }
    EXPECT_EQ(console.top().column, 9);
    return rows;
  };
  EXPECT_EQ(drawn(1, 4), (std::vector<std::u32string>{U"......", U"......", U"......", U"......", U"......", U"......"}));
  EXPECT_EQ(drawn(2, 4), (std::vector<std::u32string>{U"......", U".13...", U".45...", U".45...", U".68...", U"......"}));
  EXPECT_EQ(drawn(4, 3), (std::vector<std::u32string>{U"......", U".1223.", U".4..5.", U".6778.", U"......", U"......"}));

  // Parts outside the grid are skipped, however far the box reaches.
  console.setSize(32, 20);
  // The row 18 + INT32_MAX does not fit 32 bits, so the far edge cannot be computed in int32_t.
  // The top edge crosses row 18, while row 19 is inside the box and stays blank.
  console.box(-5, 18, INT32_MAX, INT32_MAX, chars);
  EXPECT_EQ(console.cell(0, 18).codePoint, U'2');
  EXPECT_EQ(console.cell(31, 19), kBlankCell);
}

}  // namespace
}  // namespace halverd
