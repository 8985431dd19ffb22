#include "vexel/core/ringbuf.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "vexel/core/platform.h"
#include "vexel/core/timedfifo_test_access.h"

namespace vexel {

using Access = TimedFIFOTestAccess;

namespace {

// The two editor variants: 8-byte sample pairs and 16-byte per-chunk records.
struct Pair {
  float left, right;
};
struct Record {
  float pan, far, tilt, gain;
};
static_assert(sizeof(Pair) == 8 && sizeof(Record) == 16);

std::vector<Pair> numberedPairs(int from, int n) {
  std::vector<Pair> v;
  for (int i = 0; i < n; ++i) v.push_back({float(from + i), -float(from + i)});
  return v;
}

std::vector<float> readLefts(TimedFIFO<Pair>& f, uint32_t maximum, double elapsed, uint32_t keep) {
  std::vector<Pair> out(maximum);
  uint32_t n = f.readOldestAndDrop(maximum, out.data(), elapsed, keep);
  std::vector<float> lefts;
  for (uint32_t i = 0; i < n; ++i) lefts.push_back(out[i].left);
  return lefts;
}

std::vector<float> range(int from, int n) {
  std::vector<float> v;
  for (int i = 0; i < n; ++i) v.push_back(float(from + i));
  return v;
}

TEST(TimedFIFO, FullFIFOKeepsTheNewestItems) {
  TimedFIFO<Pair> f;
  f.initialize(16, 1);
  auto items = numberedPairs(0, 20);
  f.pushData(items.data(), 20, 100);
  EXPECT_EQ(Access::count(f), 16u);
  EXPECT_EQ(Access::readIndex(f), 4u);
  EXPECT_EQ(readLefts(f, 32, 0.0, 0), range(4, 16));
}

TEST(TimedFIFO, SubsamplingKeepsEveryFourthPush) {
  TimedFIFO<Pair> f;
  f.initialize(16, 4);
  auto items = numberedPairs(1, 10);  // pushes 1 to 10
  f.pushData(items.data(), 10, 100);
  EXPECT_EQ(readLefts(f, 16, 0.0, 0), (std::vector<float>{4, 8}));
  // The counter carries over between pushes.
  auto more = numberedPairs(11, 2);
  f.pushData(more.data(), 2, 100);
  EXPECT_EQ(readLefts(f, 16, 0.0, 0), (std::vector<float>{4, 8, 12}));
}

TEST(TimedFIFO, ReadDropsAtTheItemRateWithTheFractionCarried) {
  TimedFIFO<Pair> f;
  f.initialize(256, 1);
  auto items = numberedPairs(0, 200);
  f.pushData(items.data(), 200, 100);
  // 100 items/s x 0.5 s x 1.01 = 50.5: 50 dropped, 0.5 carried.
  EXPECT_EQ(readLefts(f, 8, 0.5, 0), range(0, 8));
  EXPECT_EQ(Access::count(f), 150u);
  EXPECT_EQ(readLefts(f, 8, 0.5, 0), range(50, 8));
  EXPECT_EQ(Access::count(f), 99u);  // 51 dropped
  EXPECT_EQ(readLefts(f, 4, 0.0, 0), range(101, 4));  // no time: read again, nothing dropped
  EXPECT_EQ(readLefts(f, 4, 0.0, 0), range(101, 4));
}

TEST(TimedFIFO, SubsamplingScalesTheDrop) {
  TimedFIFO<Pair> f;
  f.initialize(256, 4);
  auto items = numberedPairs(1, 400);  // keeps 4, 8, ..., 400
  f.pushData(items.data(), 400, 400);
  // 400 pushes/s are 100 items/s: 0.5 s x 1.01 drops 50.
  readLefts(f, 1, 0.5, 0);
  EXPECT_EQ(readLefts(f, 1, 0.0, 0), (std::vector<float>{4 * 51}));
}

TEST(TimedFIFO, MinimumKeptBoundsTheDrop) {
  for (uint32_t keep : {0u, 1u, 2u, 3u, 50u}) {
    TimedFIFO<Pair> f;
    f.initialize(16, 1);
    auto items = numberedPairs(0, 3);
    f.pushData(items.data(), 3, 48000);
    EXPECT_EQ(readLefts(f, 10, 1000.0, keep).size(), 3u);
    // keep >= n is limited to n - 1: a read never empties a FIFO it was told to keep.
    uint32_t expectedLeft = keep == 0 ? 0 : keep < 3 ? keep : 2;
    EXPECT_EQ(Access::count(f), expectedLeft) << "keep " << keep;
  }
}

TEST(TimedFIFO, EmptyReadsAccumulateTime) {
  TimedFIFO<Pair> f;
  f.initialize(256, 1);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(readLefts(f, 8, 0.25, 0).empty());
  auto items = numberedPairs(0, 200);
  f.pushData(items.data(), 200, 110);
  // 4 x 0.25 s x 1.01 x 110 = 111.1: 111 dropped by the first read that finds items.
  EXPECT_EQ(readLefts(f, 8, 0.25, 0).size(), 8u);
  EXPECT_EQ(Access::count(f), 89u);
  // Bounded by what is held.
  for (int i = 0; i < 3; ++i) readLefts(f, 8, 0.0, 0);
  readLefts(f, 8, 1e6, 0);
  EXPECT_EQ(Access::count(f), 0u);
}

TEST(TimedFIFO, NaNTimeOrRateDropsNothing) {
  TimedFIFO<Pair> f;
  f.initialize(16, 1);
  auto items = numberedPairs(0, 8);
  f.pushData(items.data(), 8, 100);
  readLefts(f, 8, std::nan(""), 0);
  EXPECT_EQ(Access::count(f), 8u);
  f.pushData(items.data(), 0, std::nanf(""));
  readLefts(f, 8, 1.0, 0);
  EXPECT_EQ(Access::count(f), 8u);
  f.pushData(items.data(), 0, 1.0f);  // a sane rate afterwards drops again
  readLefts(f, 8, 1.0, 0);
  EXPECT_EQ(Access::count(f), 7u);
}

TEST(TimedFIFO, EachSideGivesUpWhileTheOtherHoldsTheLock) {
  TimedFIFO<Record> f;
  f.initialize(16, 1);
  Record r{1, 2, 3, 4};
  f.pushData(&r, 1, 10);
  std::atomic<int> stage{0};
  std::thread other([&] {
    Access::lock(f).lock();
    stage = 1;
    while (stage.load() != 2) std::this_thread::yield();
    Access::lock(f).unlock();
  });
  while (stage.load() != 1) std::this_thread::yield();
  Record lost[3] = {{5, 5, 5, 5}, {6, 6, 6, 6}, {7, 7, 7, 7}};
  f.pushData(lost, 3, 10);  // returns at once, the whole batch lost
  Record out[4];
  EXPECT_EQ(f.readOldestAndDrop(4, out, 0.5, 0), 0u);  // returns at once, time kept
  stage = 2;
  other.join();
  EXPECT_EQ(f.readOldestAndDrop(4, out, 0.0, 0), 1u);
  EXPECT_EQ(out[0].pan, 1);
  EXPECT_EQ(Access::count(f), 0u);  // 10/s x 0.505 s (kept from the busy read) drops the item
}

TEST(TimedFIFO, WithoutStoragePushesAndReadsDoNothing) {
  Pair items[2] = {{1, 1}, {2, 2}};
  Pair out[2];
  TimedFIFO<Pair> fresh;  // never initialised: no storage, no lock
  fresh.pushData(items, 2, 100);
  EXPECT_EQ(fresh.readOldestAndDrop(2, out, 1.0, 0), 0u);
  TimedFIFO<Pair> freed;
  freed.initialize(16, 1);
  freed.pushData(items, 2, 100);
  freed.initialize(0, 1);
  freed.pushData(items, 2, 100);
  EXPECT_EQ(freed.readOldestAndDrop(2, out, 1.0, 0), 0u);
  freed.initialize(4, 1);  // usable again
  freed.pushData(items, 2, 100);
  EXPECT_EQ(freed.readOldestAndDrop(2, out, 0.0, 0), 2u);
}

TEST(TimedFIFO, CountersWrapAfterHoursOfAudio) {
  TimedFIFO<Pair> f;
  f.initialize(16, 4);
  Access::startCountersAt(f, 0xFFFFFFFEu, 0xFFFFFFF8u);
  // The subsample counter passes 2^32 at the 8th push; pushes 4, 8, ..., 68 are kept,
  // 17 of them, so the first is overwritten.
  auto items = numberedPairs(1, 68);
  f.pushData(items.data(), 68, 1000);
  std::vector<float> expected;
  for (int k = 8; k <= 68; k += 4) expected.push_back(float(k));
  EXPECT_EQ(readLefts(f, 16, 0.0, 0), expected);
  EXPECT_EQ(Access::readIndex(f), 0xFFFFFFFFu);
  readLefts(f, 16, 0.012, 0);  // 1000/s x 0.01212 s / 4 = 3.03: drops 3
  EXPECT_EQ(Access::readIndex(f), 2u);
  EXPECT_EQ(readLefts(f, 2, 0.0, 0), (std::vector<float>{20, 24}));
  auto more = numberedPairs(69, 8);  // 72 and 76 go after 68
  f.pushData(more.data(), 8, 1000);
  std::vector<float> all = readLefts(f, 16, 0.0, 0);
  ASSERT_EQ(all.size(), 15u);
  EXPECT_EQ(all.front(), 20);
  EXPECT_EQ(all.back(), 76);
}

TEST(TimedFIFODeathTest, SizesMustBePowersOfTwo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // this program runs other threads
  TimedFIFO<Pair> f;
  EXPECT_DEATH(f.initialize(12, 1), "power of two");
  EXPECT_DEATH(f.initialize(16, 3), "power of two");
  EXPECT_DEATH(f.initialize(16, 0), "power of two");
}

// One audio-like producer pushing chunks with sequence numbers and one UI-like consumer
// reading at its own pace. The producer's stated rate makes every read drop all it held,
// so each item can be seen at most once: the sequence numbers seen must rise strictly
// and stay on the subsampling grid (a chunk is a whole multiple of the subsampling, so a
// lost chunk keeps the grid), and every item must be whole.
template <typename Item>
void stress(uint32_t capacity, uint32_t subsampling, uint32_t chunk, uint32_t kChunks) {
  TimedFIFO<Item> f;
  f.initialize(capacity, subsampling);
  std::atomic<bool> producerDone{false};
  std::thread producer([&] {
    Item block[128];
    uint32_t sequence = 0;
    for (uint32_t c = 0; c < kChunks; ++c) {
      for (uint32_t i = 0; i < chunk; ++i) {
        ++sequence;
        uint32_t words[sizeof(Item) / 4];
        for (uint32_t w = 0; w < sizeof(Item) / 4; ++w) words[w] = sequence * (2 * w + 1);
        std::memcpy(&block[i], words, sizeof(Item));
      }
      f.pushData(block, chunk, 1e9f);
      if (c % 64 == 0) std::this_thread::yield();
    }
    producerDone = true;
  });

  std::vector<Item> window(64);
  uint32_t last = 0, itemsSeen = 0, emptyReads = 0;
  bool failed = false;
  auto drain = [&] {
    uint32_t n = f.readOldestAndDrop(uint32_t(window.size()), window.data(), 1.0, 0);
    if (n == 0) ++emptyReads;
    for (uint32_t i = 0; i < n && !failed; ++i) {
      uint32_t words[sizeof(Item) / 4];
      std::memcpy(words, &window[i], sizeof(Item));
      uint32_t sequence = words[0];
      for (uint32_t w = 1; w < sizeof(Item) / 4; ++w)
        if (words[w] != sequence * (2 * w + 1)) failed = true;  // torn item
      if (sequence <= last || sequence % subsampling != 0) failed = true;
      last = sequence;
      ++itemsSeen;
    }
  };
  while (!producerDone.load() && !failed) {
    drain();
    std::this_thread::yield();
  }
  producer.join();
  drain();
  EXPECT_FALSE(failed) << "after sequence " << last;
  EXPECT_GT(itemsSeen, 0u);
  EXPECT_LE(last, kChunks * chunk);
}

TEST(TimedFIFOStress, SamplePairsFromAnAudioThread) { stress<Pair>(1024, 4, 128, 4000); }
TEST(TimedFIFOStress, ChunkRecordsFromAnAudioThread) { stress<Record>(16, 1, 1, 50000); }

}  // namespace
}  // namespace vexel
