/*
 * Checks UUID generation from a known state, then the layout of fresh UUIDs, then that none repeat
 * within or between threads. Each UUID is turned into characters by one helper, which also catches
 * a formatter that writes too far.
 */
#include "vexel/core/random.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vexel {
namespace {

std::string text(const UUID& u) {
  char out[37];
  std::memset(out, '#', sizeof out);
  // The formatter adds no terminator: the '#' in the last byte must survive, and the string is
  // built by length.
  uuidToString(u, out);
  EXPECT_EQ(out[36], '#') << "wrote past 36 characters";
  return std::string(out, 36);
}

TEST(RandomUUID, KnownStateGivesKnownWordsAndText) {
  EXPECT_EQ(xorshift32(1), 268476417u);
  EXPECT_EQ(xorshift32(268476417u), 1157628417u);
  EXPECT_EQ(xorshift32(1157628417u), 1158709409u);
  // The state itself is the first word, and words are stored low byte first: 268476417 is
  // 0x1000A001, giving 01 a0 00 10, where the version turns the 00 into 40.
  EXPECT_EQ(text(uuidFromState(1)), "01000000-01a0-4010-8102-0045a1801045");
}

bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

TEST(RandomUUID, FormatVersionAndVariant) {
  for (int i = 0; i < 200; ++i) {
    UUID u = generateRandomUUID();
    EXPECT_EQ(u.bytes[6] >> 4, 4);
    EXPECT_EQ(u.bytes[8] >> 6, 2);
    std::string s = text(u);
    for (size_t k = 0; k < s.size(); ++k) {
      if (k == 8 || k == 13 || k == 18 || k == 23)
        ASSERT_EQ(s[k], '-') << s;
      else
        ASSERT_TRUE(isLowerHex(s[k])) << s;
    }
    ASSERT_EQ(s[14], '4') << s;
  }
}

TEST(RandomUUID, CallsNeverRepeatAlsoAcrossThreads) {
  EXPECT_NE(text(generateRandomUUID()), text(generateRandomUUID()));
  constexpr int kThreads = 4, kEach = 500;
  std::vector<std::string> seen[kThreads];
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&seen, t] {
      // Each thread appends only to its own list, so no lock is needed before the joins.
      for (int i = 0; i < kEach; ++i) seen[t].push_back(text(generateRandomUUID()));
    });
  for (auto& t : threads) t.join();
  std::set<std::string> all;
  for (auto& list : seen) all.insert(list.begin(), list.end());
  EXPECT_EQ(all.size(), size_t(kThreads * kEach));
}

}  // namespace
}  // namespace vexel
