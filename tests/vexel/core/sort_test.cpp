/*
 * Compares timSort with std::stable_sort on random, structured and already ordered input, and
 * checks how much scratch memory it takes. Items carry their input position, so two equal keys
 * that change places show up as a failure even though the keys still look sorted. Most tests go
 * through one helper that sorts both ways and returns the scratch capacity, which the callers then
 * compare with what the input's shape should need. The last test repeats the comparison with a
 * larger record and a float key.
 */
#include "vexel/core/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace vexel {
namespace {

// A key with its input position, so that stability is visible.
struct Item {
  int key;
  int position;
};

int32_t byKey(const Item& a, const Item& b) { return a.key < b.key ? -1 : a.key > b.key ? 1 : 0; }
// Same order, magnitudes other than 1.
int32_t byKeyScaled(const Item& a, const Item& b) { return (a.key - b.key) * 1000; }

std::vector<Item> numbered(const std::vector<int>& keys) {
  std::vector<Item> items;
  for (size_t i = 0; i < keys.size(); ++i) items.push_back({keys[i], int(i)});
  return items;
}

// timSort against std::stable_sort; returns the scratch capacity it needed.
size_t expectSortedLikeStableSort(const std::vector<int>& keys, const char* what) {
  // The copy is taken before either sort runs, so both start from the same order.
  std::vector<Item> items = numbered(keys), expected = items;
  std::stable_sort(expected.begin(), expected.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
  Vec<Item> scratch;
  timSort(items.data(), items.size(), scratch, byKey);
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].key, expected[i].key) << what << " n=" << keys.size() << " at " << i;
    EXPECT_EQ(items[i].position, expected[i].position) << what << " n=" << keys.size() << " at " << i;
    // Stops at the first misplaced item, since one shift would make the rest fail too. ASSERT
    // cannot do this in a function that returns a value.
    if (items[i].position != expected[i].position) break;
  }
  // The scratch was empty at the start of this call, so 0 means that the sort never asked for
  // storage.
  return scratch.capacity();
}

std::vector<int> randomKeys(std::mt19937& rng, size_t n, int distinct) {
  // Both bounds are inclusive: distinct = 2 gives only the keys 0 and 1, so long inputs are nearly
  // all ties and test stability hardest.
  std::uniform_int_distribution<int> d(0, distinct - 1);
  std::vector<int> keys(n);
  for (int& k : keys) k = d(rng);
  return keys;
}

TEST(TimSort, MatchesStableSortOnRandomInput) {
  std::mt19937 rng(99);
  // The sizes sit on both sides of 64, where merging can begin, and of 128.
  const size_t sizes[] = {0, 1, 2, 3, 10, 63, 64, 65, 127, 128, 129, 500, 1000, 4097, 30000};
  for (size_t n : sizes) {
    for (int distinct : {2, 10, 1000000}) {
      size_t scratch = expectSortedLikeStableSort(randomKeys(rng, n, distinct), "random");
      if (n < 64) {
        EXPECT_EQ(scratch, 0u) << "below 64 elements only insertion runs";
      }
    }
  }
}

// Shapes that make runs of very different lengths and exercise every collapse path.
TEST(TimSort, MatchesStableSortOnStructuredInput) {
  std::mt19937 rng(5);
  for (size_t n : {64u, 200u, 1000u, 10000u, 70000u}) {
    // runsOfRandomLength starts empty because it is filled by push_back; the others are written by
    // index.
    std::vector<int> sawtooth(n), organPipe(n), runsOfRandomLength, sortedWithNoise(n), fewDescending(n);
    for (size_t i = 0; i < n; ++i) {
      sawtooth[i] = int(i % 97);
      organPipe[i] = int(i < n / 2 ? i : n - i);
      // Each fiftieth key falls below its neighbours, for example 49, 20, 51 around index 50,
      // which breaks the ascending run there.
      sortedWithNoise[i] = int(i) + (i % 50 == 0 ? -30 : 0);
      // For n = 64 the keys start 21, 21, 20, 20, 20. A run with ties must not simply be reversed,
      // as that would swap equal items.
      fewDescending[i] = int((n - i) / 3);  // descending with equal neighbours
    }
    std::uniform_int_distribution<int> runLength(1, 400);
    while (runsOfRandomLength.size() < n) {
      int len = runLength(rng), start = int(rng() % 1000);
      bool down = rng() & 1;
      // The check against n cuts the last run short, so the input has exactly n keys.
      for (int k = 0; k < len && runsOfRandomLength.size() < n; ++k) runsOfRandomLength.push_back(down ? start - k : start + k);
    }
    expectSortedLikeStableSort(sawtooth, "sawtooth");
    expectSortedLikeStableSort(organPipe, "organ pipe");
    expectSortedLikeStableSort(runsOfRandomLength, "runs");
    expectSortedLikeStableSort(sortedWithNoise, "sorted with noise");
    expectSortedLikeStableSort(fewDescending, "descending with ties");
  }
}

TEST(TimSort, SortedInputMakesOneRunWithoutScratch) {
  for (size_t n : {2u, 63u, 64u, 1000u, 100000u}) {
    std::vector<int> keys(n);
    for (size_t i = 0; i < n; ++i) keys[i] = int(i / 4);  // ties too
    EXPECT_EQ(expectSortedLikeStableSort(keys, "sorted"), 0u) << n;
  }
}

TEST(TimSort, StrictlyDescendingInputIsReversedInPlace) {
  for (size_t n : {3u, 63u, 64u, 5000u}) {
    std::vector<int> keys(n);
    // No two keys are equal, so reversing the whole input cannot disturb the order of ties.
    for (size_t i = 0; i < n; ++i) keys[i] = int(n - i);
    EXPECT_EQ(expectSortedLikeStableSort(keys, "descending"), 0u) << n;
  }
}

TEST(TimSort, ScratchHoldsTheShorterRunOnlyAndIsReused) {
  // Two ascending runs of 600 and 400: one merge, copying the shorter run out.
  std::vector<int> keys;
  for (int i = 0; i < 600; ++i) keys.push_back(2 * i);
  // The first run ends at 1198 and this one starts at 1, so the drop marks the boundary. The odd
  // keys up to 799 interleave with the even ones.
  for (int i = 0; i < 400; ++i) keys.push_back(2 * i + 1);
  std::vector<Item> items = numbered(keys);
  Vec<Item> scratch;
  timSort(items.data(), items.size(), scratch, byKey);
  EXPECT_EQ(scratch.capacity(), 400u);
  const Item* storage = scratch.data();
  // Restores the unsorted input, so the second sort needs the same merge and the unchanged pointer
  // shows that the storage was kept.
  items = numbered(keys);
  timSort(items.data(), items.size(), scratch, byKey);
  EXPECT_EQ(scratch.data(), storage);
  for (size_t i = 1; i < items.size(); ++i) ASSERT_LE(items[i - 1].key, items[i].key);
}

TEST(TimSort, ComparatorMagnitudeDoesNotMatter) {
  std::mt19937 rng(11);
  for (size_t n : {50u, 3000u}) {
    // Keys stay below 20, so the scaled comparator returns at most 19000 either way and cannot
    // overflow.
    std::vector<Item> a = numbered(randomKeys(rng, n, 20)), b = a;
    Vec<Item> scratch;
    timSort(a.data(), n, scratch, byKey);
    timSort(b.data(), n, scratch, byKeyScaled);
    // Both lists hold the same items, so equal positions mean the same item in each place.
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(a[i].position, b[i].position);
  }
}

// The glyph rasterizer's instantiation: edges by their top y, with a context-free
// comparator returning -1, 0 or 1.
TEST(TimSort, EdgeRecordsByTopCoordinate) {
  struct Edge {
    float x0, y0, x1, y1;
    int32_t direction;
  };
  std::mt19937 rng(2);
  std::uniform_int_distribution<int> y(0, 40);
  std::vector<Edge> edges(500);
  // 500 edges share 41 possible y0 values, so ties are certain; direction holds the input index
  // and reveals their order.
  for (size_t i = 0; i < edges.size(); ++i) edges[i] = {float(i), float(y(rng)) * 0.5f, 0, 0, int32_t(i)};
  std::vector<Edge> expected = edges;
  std::stable_sort(expected.begin(), expected.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
  Vec<Edge> scratch;
  // Compares rather than subtracts: a difference of 0.5 converted to int32_t would be 0 and make
  // distinct edges look equal.
  timSort(edges.data(), edges.size(), scratch,
          [](const Edge& a, const Edge& b) -> int32_t { return a.y0 < b.y0 ? -1 : a.y0 > b.y0 ? 1 : 0; });
  for (size_t i = 0; i < edges.size(); ++i) ASSERT_EQ(edges[i].direction, expected[i].direction);
}

}  // namespace
}  // namespace vexel
