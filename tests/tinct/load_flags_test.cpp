/*
 * Checks how load flags turn an image's native pixel type into the type to deliver. A text table
 * gives the result of each single flag for all 18 types; its words become type numbers through
 * typeNamed and are compared with applyLoadFlags. Further tests cover combined flag words and
 * contradictory flags, which must give no type at all.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "tinct/image.h"

namespace tinct {
namespace {

// A name's index is its pixel type number, so this order must match PixelType. Types come in
// threes, 8-bit, 16-bit and float, for each channel layout: "la8" is 3, "la16" is 4 and "laf32" is
// 5.
const char* const kNames[18] = {"l8",   "l16",    "lf32",    "la8",   "la16",    "laf32",
                                "lap8", "lap16",  "lapf32",  "rgb8",  "rgb16",   "rgbf32",
                                "rgba8", "rgba16", "rgbaf32", "rgbap8", "rgbap16", "rgbapf32"};

// An unknown name records a test failure and gives -1, so a misspelt table word is reported with
// its text instead of passing unnoticed.
int32_t typeNamed(const std::string& name) {
  for (int32_t t = 0; t < 18; ++t) {
    if (name == kNames[t]) return t;
  }
  ADD_FAILURE() << name;
  return -1;
}

// Each row: the type, then its image under each single flag in column order.
const char* const kTable[18] = {
    "l8 l8 rgb8 la8 l8 l8 l16 lf32 l8 l8",
    "l16 l16 rgb16 la16 l16 l8 l16 lf32 l16 l16",
    "lf32 lf32 rgbf32 laf32 lf32 l8 l16 lf32 lf32 lf32",
    "la8 la8 rgba8 la8 l8 la8 la16 laf32 lap8 la8",
    "la16 la16 rgba16 la16 l16 la8 la16 laf32 lap16 la16",
    "laf32 laf32 rgbaf32 laf32 lf32 la8 la16 laf32 lapf32 laf32",
    "lap8 lap8 rgbap8 lap8 l8 lap8 lap16 lapf32 lap8 la8",
    "lap16 lap16 rgbap16 lap16 l16 lap8 lap16 lapf32 lap16 la16",
    "lapf32 lapf32 rgbapf32 lapf32 lf32 lap8 lap16 lapf32 lapf32 laf32",
    "rgb8 l8 rgb8 rgba8 rgb8 rgb8 rgb16 rgbf32 rgb8 rgb8",
    "rgb16 l16 rgb16 rgba16 rgb16 rgb8 rgb16 rgbf32 rgb16 rgb16",
    "rgbf32 lf32 rgbf32 rgbaf32 rgbf32 rgb8 rgb16 rgbf32 rgbf32 rgbf32",
    "rgba8 la8 rgba8 rgba8 rgb8 rgba8 rgba16 rgbaf32 rgbap8 rgba8",
    "rgba16 la16 rgba16 rgba16 rgb16 rgba8 rgba16 rgbaf32 rgbap16 rgba16",
    "rgbaf32 laf32 rgbaf32 rgbaf32 rgbf32 rgba8 rgba16 rgbaf32 rgbapf32 rgbaf32",
    "rgbap8 lap8 rgbap8 rgbap8 rgb8 rgbap8 rgbap16 rgbapf32 rgbap8 rgba8",
    "rgbap16 lap16 rgbap16 rgbap16 rgb16 rgbap8 rgbap16 rgbapf32 rgbap16 rgba16",
    "rgbapf32 lapf32 rgbapf32 rgbapf32 rgbf32 rgbap8 rgbap16 rgbapf32 rgbapf32 rgbaf32",
};

// The order here must follow the words after the first in each kTable row, since the test pairs
// them by position. In the row for l8, the second flag, rgb, meets the word "rgb8" and the third,
// alpha, meets "la8".
const uint32_t kColumns[9] = {
    LoadFlags::greyscale, LoadFlags::rgb,        LoadFlags::alpha,
    LoadFlags::noAlpha,   LoadFlags::eightBit,   LoadFlags::sixteenBit,
    LoadFlags::float32,   LoadFlags::premultiplied, LoadFlags::straightAlpha};

TEST(LoadFlags, EachFlagAloneFollowsTheTable) {
  for (const char* row : kTable) {
    // The first word read is the source type; the inner loop then takes one more word per flag. A
    // row with too few words would leave the later flags compared against a stale or empty name.
    std::istringstream in(row);
    std::string name;
    in >> name;
    const int32_t from = typeNamed(name);
    for (uint32_t flag : kColumns) {
      in >> name;
      // The 0xC00 bits accompany each flag and must not alter the outcome the table gives.
      EXPECT_EQ(applyLoadFlags(from, flag | 0xC00), typeNamed(name)) << row << " flag " << std::hex << flag;
    }
    EXPECT_EQ(applyLoadFlags(from, 0), from);
  }
}

TEST(LoadFlags, EditorWordsAndCombinations) {
  struct Case {
    int32_t native;
    uint32_t flags;
    int32_t expected;
  };
  // Combined flags act one after another: for rgbap16, greyscale gives lap16 and eightBit then
  // gives lap8. Dropping alpha and converting to grey can also meet in one word, as where rgba8
  // becomes l8. An image of type none stays none whatever is asked.
  const Case cases[] = {
      {PixelType::rgb8, 0x21A0C00, PixelType::rgba8},
      {PixelType::rgba8, 0x2150C00, PixelType::l8},
      {PixelType::l16, 0x40000, PixelType::l16},
      {PixelType::rgba16, 0x40000, PixelType::rgb16},
      {PixelType::lap8, LoadFlags::straightAlpha, PixelType::la8},
      // Flags apply in order: alpha is added before premultiplication is asked.
      {PixelType::l8, LoadFlags::alpha | LoadFlags::premultiplied, PixelType::lap8},
      {PixelType::rgbap16, LoadFlags::greyscale | LoadFlags::eightBit, PixelType::lap8},
      {PixelType::none, 0x21A0C00, PixelType::none},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(applyLoadFlags(c.native, c.flags), c.expected) << std::hex << c.flags;
  }
}

TEST(LoadFlags, ConflictsGiveNoType) {
  using namespace LoadFlags;
  // Each entry sets flags that exclude one another: two colour choices, two alpha choices, two or
  // three depths, or both premultiplication states.
  const uint32_t conflicts[] = {greyscale | rgb,        alpha | noAlpha,
                                eightBit | sixteenBit,  eightBit | float32,
                                sixteenBit | float32,   eightBit | sixteenBit | float32,
                                premultiplied | straightAlpha};
  for (uint32_t flags : conflicts) {
    EXPECT_TRUE(loadFlagsConflict(flags));
    // The native type does not rescue a conflict: rgb8 already satisfies rgb and eightBit, yet
    // pairs containing them still give none.
    EXPECT_EQ(applyLoadFlags(PixelType::rgb8, flags | 0xC00), PixelType::none) << std::hex << flags;
  }
  EXPECT_FALSE(loadFlagsConflict(0x21A0C00));
  EXPECT_FALSE(loadFlagsConflict(0x2150C00));
}

}  // namespace
}  // namespace tinct
