/*
 * Tests a delay line that stores its ring twice in a row, so that a block crossing the ring's end
 * can still be read as one contiguous run. Sizing is checked through the mask and storage length,
 * and feeding by comparing reads with a plain vector of the samples fed. Delay 0 is the newest
 * sample, and a line is initialized before it is fed or read.
 */
#include "vexel/dsp/delayline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace vexel::dsp {
namespace {

TEST(DelayLine, CapacityGivesTheSmallestCoveringMask) {
  struct Case {
    int32_t capacity, mask;
  };
  const Case cases[] = {
      {0, 0},         {1, 1},          {2, 3},           {3, 3},     {4, 7},
      {44229, 65535},  // predelay at 44.1 kHz with 128-frame chunks
      {48129, 65535},  {65535, 65535}, {65536, 131071}, {96129, 131071},
  };
  // Delays 0 to capacity must all be readable, so capacity 4 needs five samples and gets a ring of
  // 8 with mask 7 and 16 stored floats. The index starts at the mask, so that one step forward
  // wraps it to 0.
  for (const Case& c : cases) {
    DelayLine line;
    line.initialize(c.capacity);
    EXPECT_EQ(line.mask(), c.mask) << c.capacity;
    EXPECT_EQ(line.half(), c.mask + 1) << c.capacity;
    EXPECT_EQ(line.storageLength(), 2 * size_t(c.mask + 1)) << c.capacity;
    EXPECT_EQ(line.index(), c.mask) << c.capacity;
    EXPECT_EQ(line.capacity(), c.capacity);
  }
}

TEST(DelayLine, EveryDelayReadsZeroAfterSizingAndAfterResizing) {
  DelayLine line;
  line.initialize(100);
  // Capacity 100 gives a ring of 128, so 300 samples overwrite it more than twice and leave no
  // zero behind by chance.
  for (int i = 0; i < 300; ++i) line.feedSample(float(i + 1));
  line.initialize(300);  // grows: new storage, all zeros again
  for (int32_t d = 0; d < line.half(); ++d) ASSERT_EQ(line.read(d), 0.0f) << d;
  line.feedSample(5.0f);
  line.initialize(7);  // shrinks
  // Looks at the raw storage, so a leftover sample in either copy would show.
  for (size_t p = 0; p < line.storageLength(); ++p) ASSERT_EQ(line.storage()[p], 0.0f) << p;
}

// Checks the mirror and every legal read against a plain history of all samples fed.
void expectMatchesHistory(const DelayLine& line, const std::vector<float>& history) {
  // The history needs at least capacity + 1 entries, or the unsigned index below would wrap.
  const float* s = line.storage();
  for (int32_t p = 0; p < line.half(); ++p) ASSERT_EQ(s[p], s[p + line.half()]) << "position " << p;
  for (int32_t d = 0; d <= line.capacity(); ++d) {
    ASSERT_EQ(line.read(d), history[history.size() - 1 - size_t(d)]) << "delay " << d;
    ASSERT_EQ(line.newest()[-d], line.read(d));
  }
}

TEST(DelayLine, RandomFeedsKeepTheMirrorAndMatchAPlainHistory) {
  std::mt19937 rng(1234);
  for (int32_t capacity : {0, 1, 5, 8, 31, 100}) {
    DelayLine line;
    line.initialize(capacity);
    // These zeros stand for the cleared line, so delays reaching back before the first feed have
    // an entry to match.
    std::vector<float> history(size_t(capacity) + 1, 0.0f);
    std::uniform_int_distribution<int> length(0, 3 * capacity + 3);
    float next = 1.0f;
    for (int step = 0; step < 400; ++step) {
      if (rng() % 3 == 0) {
        line.feedSample(next);
        history.push_back(next);
        next += 1.0f;
      } else {
        std::vector<float> block(size_t(length(rng)));
        for (float& x : block) {
          x = next;
          next += 1.0f;
        }
        line.feedBuffer(block.data(), int32_t(block.size()));
        history.insert(history.end(), block.begin(), block.end());
      }
      expectMatchesHistory(line, history);
      // A failed ASSERT in the helper returns from the helper alone, so the test has to stop
      // itself.
      if (HasFatalFailure()) return;
      // A block read at delay d returns the n samples ending d back, oldest first.
      int32_t d = int32_t(rng() % uint32_t(capacity + 1));
      // Keeps the oldest delay, d + n - 1, within the capacity: with capacity 5 and d = 2, n is at
      // most 4 and the oldest delay is 5.
      int32_t n = int32_t(rng() % uint32_t(capacity - d + 1)) + 1;
      const float* got = line.block(d, n);
      for (int32_t k = 0; k < n; ++k)
        ASSERT_EQ(got[k], history[history.size() - size_t(d) - size_t(n) + size_t(k)]) << capacity;
    }
  }
}

TEST(DelayLine, FeedingMoreThanCapacityKeepsOnlyTheReadableTail) {
  DelayLine line;
  line.initialize(3);
  const float in[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  int32_t before = line.index();
  line.feedBuffer(in, 10);
  // The index moves by the four samples kept, not by the ten fed: (3 + 4) & 3 is 3, where ten
  // steps would give 1.
  EXPECT_EQ(line.index(), (before + 4) & line.mask());
  const float* tail = line.block(0, 4);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(tail[k], in[6 + k]);
}

TEST(DelayLine, BlockFedAcrossTheRingEndReadsBackAtDelayZero) {
  DelayLine line;
  line.initialize(15);  // mask 15
  const float warm[13] = {};
  line.feedBuffer(warm, 13);  // index 12: the next block wraps past 15
  float in[10];
  for (int k = 0; k < 10; ++k) in[k] = float(k) + 0.5f;
  line.feedBuffer(in, 10);
  // (12 + 10) & 15 = 6: the block fills positions 13 to 15 and then 0 to 6.
  EXPECT_EQ(line.index(), 6);
  const float* got = line.block(0, 10);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(got[k], in[k]);
  for (int32_t p = 0; p < line.half(); ++p) EXPECT_EQ(line.storage()[p], line.storage()[p + 16]);
}

TEST(DelayLine, ReleaseEmptiesTheLine) {
  DelayLine line;
  line.initialize(10);
  line.release();
  EXPECT_EQ(line.storageLength(), 0u);
  EXPECT_EQ(line.storage(), nullptr);
}

TEST(DelayLineDeathTest, NegativeCapacityIsFatal) {
  EXPECT_DEATH(
      {
        DelayLine line;
        line.initialize(-1);
      },
      "negative capacity");
}

}  // namespace
}  // namespace vexel::dsp
