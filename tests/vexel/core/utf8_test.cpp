/*
 * Checks decodeUtf8 with hand-picked byte strings, with a sequence cut short by the length
 * argument, and with an encoder written out in the test for the whole scalar range. The table
 * cases go through decodeAll, which lets the decoder move the index by itself, so the number of
 * bytes consumed is tested along with the decoded values.
 */
#include "vexel/core/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexel {
namespace {

constexpr uint32_t R = kReplacementCharacter;

// Each R in the result stands for one decoding step, so the count of R shows how many bad bytes
// were taken together.
std::vector<uint32_t> decodeAll(const std::string& s) {
  std::vector<uint32_t> out;
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  for (size_t i = 0; i < s.size();) {
    size_t before = i;
    out.push_back(decodeUtf8(p, s.size(), i));
    EXPECT_GT(i, before) << "no progress";
    EXPECT_LE(i, s.size());
  }
  return out;
}

TEST(DecodeUtf8, Table) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<uint32_t> expected;
  };
  // Literals are split before "A" because a hex escape takes all hex digits after it: "\x80A"
  // would be one escape. The case starting with a zero byte passes its length of 10, as the
  // constructor would otherwise stop at that byte.
  const Case cases[] = {
      {"ascii", "Az~", {'A', 'z', '~'}},
      {"two bytes", "\xC3\xA9", {0xE9}},
      {"three bytes", "\xE2\x82\xAC", {0x20AC}},
      {"four bytes", "\xF0\x9F\x8E\xB5", {0x1F3B5}},
      {"largest", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
      {"first of each length", std::string("\x00\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80", 10), {0, 0x80, 0x800, 0x10000}},
      {"stray continuation", "\x80" "A", {R, 'A'}},
      {"invalid lead bytes", "\xF8\xFF" "A", {R, R, 'A'}},
      {"overlong two", "\xC0\xAF" "A", {R, 'A'}},
      {"overlong three", "\xE0\x80\xAF", {R}},
      {"overlong four", "\xF0\x80\x80\xAF", {R}},
      {"surrogate", "\xED\xA0\x80" "A", {R, 'A'}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {R}},
      {"F5 lead", "\xF5\x80\x80\x80", {R}},
      // Truncated sequences never swallow what follows.
      {"truncated then ascii", "\xE2\x82" "A", {R, 'A'}},
      {"lead then ascii", "\xC3" "AB", {R, 'A', 'B'}},
      {"truncated four then ascii", "\xF0\x9F\x8E" "z", {R, 'z'}},
      {"truncated then valid sequence", "\xE2\xC3\xA9", {R, 0xE9}},
      {"lead then lead", "\xC3\xC3\xA9", {R, 0xE9}},
      {"truncated at end", "A\xF0\x9F", {'A', R}},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeAll(c.bytes), c.expected) << c.name;
}

TEST(DecodeUtf8, StopsAtTheEndOfTheRange) {
  // A sequence cut by the range's end reads nothing beyond it.
  const uint8_t text[] = {0xE2, 0x82, 0xAC};
  size_t i = 0;
  EXPECT_EQ(decodeUtf8(text, 2, i), R);
  // Both available bytes form one broken sequence, so the index lands on the end of the range.
  EXPECT_EQ(i, 2u);
}

TEST(DecodeUtf8, EveryScalarValueRoundTrips) {
  for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    // Surrogates are not scalar values; the table expects R for them.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    // Encodes cp with six bits in each trailing byte. U+20AC gives E0 | 2, 80 | 2 and 80 | 2C,
    // which is E2 82 AC.
    uint8_t b[4];
    size_t n;
    if (cp < 0x80) {
      b[0] = uint8_t(cp), n = 1;
    } else if (cp < 0x800) {
      b[0] = uint8_t(0xC0 | cp >> 6), b[1] = uint8_t(0x80 | (cp & 63)), n = 2;
    } else if (cp < 0x10000) {
      b[0] = uint8_t(0xE0 | cp >> 12), b[1] = uint8_t(0x80 | (cp >> 6 & 63)), b[2] = uint8_t(0x80 | (cp & 63)), n = 3;
    } else {
      b[0] = uint8_t(0xF0 | cp >> 18), b[1] = uint8_t(0x80 | (cp >> 12 & 63)), b[2] = uint8_t(0x80 | (cp >> 6 & 63));
      b[3] = uint8_t(0x80 | (cp & 63)), n = 4;
    }
    size_t i = 0;
    ASSERT_EQ(decodeUtf8(b, n, i), cp);
    ASSERT_EQ(i, n);
  }
}

}  // namespace
}  // namespace vexel
