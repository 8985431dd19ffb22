/*
 * Tests the B-tree in three ways: by the shape of its nodes, by comparison with std::map, and
 * through the two trees keyed by glyph and by pointer. checkNode walks the nodes recursively and
 * verifies the structure, while inOrderKeys shows the order a caller sees. Random input uses fixed
 * seeds, so a failure can be repeated.
 */
#include "vexel/core/btree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace vexel {
namespace {

struct IntOrder {
  static bool less(int a, int b) { return a < b; }
};
using IntTree = BTree<int, int, IntOrder>;

std::vector<int> inOrderKeys(IntTree& t) {
  std::vector<int> keys;
  t.forEachInOrder([&](IntTree::Entry& e) { keys.push_back(e.key); });
  return keys;
}

// Every node but the root holds 15 to 31 keys, keys lie between the parent's
// separators, parent links point back, and all leaves sit at one depth.
int checkNode(const IntTree::Node* n, const IntTree::Node* parent, const int* lo, const int* hi) {
  EXPECT_EQ(n->parent, parent);
  EXPECT_LE(n->keyCount, 31);
  // A null parent marks the root, which may hold a single key. The node itself must not be null,
  // so this is for trees with at least one key.
  EXPECT_GE(n->keyCount, parent ? 15 : 1);
  for (int i = 0; i < n->keyCount; ++i) {
    int key = n->entries[i].key;
    EXPECT_TRUE(i == 0 || n->entries[i - 1].key < key);
    // A null bound means that side is open, as on the outer edges of the tree.
    EXPECT_TRUE(!lo || key > *lo);
    EXPECT_TRUE(!hi || key < *hi);
  }
  if (n->leaf) return 0;
  int depth = -1;
  for (int i = 0; i <= n->keyCount; ++i) {
    // The first child inherits the lower bound and the last the upper one; child i otherwise lies
    // between entries i - 1 and i.
    const int* childLo = i == 0 ? lo : &n->entries[i - 1].key;
    const int* childHi = i == n->keyCount ? hi : &n->entries[i].key;
    int d = checkNode(n->children[i], n, childLo, childHi);
    // Leaves count as depth 0, so siblings that report different depths mean leaves on different
    // levels.
    EXPECT_TRUE(depth < 0 || d == depth);
    depth = d;
  }
  return depth + 1;
}

// Keys 1 to 31 fill the root. Key 32 forces the split: the middle key 16 moves up, 1 to 15 stay
// left, and 17 to 31 go right, where 32 joins them to make 16.
TEST(BTree, ThirtyTwoAscendingKeysSplitTheRootOnce) {
  IntTree t;
  for (int k = 1; k <= 32; ++k) EXPECT_TRUE(t.insert(k, -k));
  EXPECT_EQ(t.size(), 32u);
  const IntTree::Node* root = t.root();
  ASSERT_FALSE(root->leaf);
  ASSERT_EQ(root->keyCount, 1);
  EXPECT_EQ(root->entries[0].key, 16);
  EXPECT_EQ(root->children[0]->keyCount, 15);
  EXPECT_EQ(root->children[1]->keyCount, 16);
  EXPECT_TRUE(root->children[0]->leaf && root->children[1]->leaf);
}

TEST(BTree, DuplicateInsertKeepsTheFirstValue) {
  IntTree t;
  EXPECT_TRUE(t.insert(5, 50));
  EXPECT_FALSE(t.insert(5, 99));
  EXPECT_EQ(t.size(), 1u);
  ASSERT_NE(t.find(5), nullptr);
  EXPECT_EQ(t.find(5)->value, 50);
}

TEST(BTree, EmptyTreeAndAbsentKeys) {
  IntTree t;
  EXPECT_EQ(t.find(1), nullptr);
  EXPECT_TRUE(inOrderKeys(t).empty());
  t.destroy();  // nothing to free
  // Only even keys up to 998 go in, so 501 falls between two keys while -1 and 1000 lie beyond the
  // ends.
  for (int k = 0; k < 1000; k += 2) t.insert(k, k);
  EXPECT_EQ(t.find(-1), nullptr);
  EXPECT_EQ(t.find(501), nullptr);
  EXPECT_EQ(t.find(1000), nullptr);
  t.destroy();
  EXPECT_EQ(t.root(), nullptr);
  EXPECT_EQ(t.size(), 0u);
  EXPECT_EQ(t.find(2), nullptr);
  EXPECT_TRUE(t.insert(2, 2));  // usable again after destroy
}

TEST(BTree, MatchesStdMapOnRandomInput) {
  std::mt19937 rng(1234);
  // The range sets the share of duplicates: 50 allows only 101 different keys for 20000 inserts,
  // while 1000000 makes most of them new.
  for (int range : {50, 5000, 1000000}) {
    IntTree t;
    std::map<int, int> reference;
    std::uniform_int_distribution<int> key(-range, range);
    for (int i = 0; i < 20000; ++i) {
      int k = key(rng);
      // emplace also leaves the first value in place, which lets the map judge both the return
      // value and the stored value.
      bool added = reference.emplace(k, i).second;
      ASSERT_EQ(t.insert(k, i), added) << k;
    }
    ASSERT_EQ(t.size(), reference.size());
    checkNode(t.root(), nullptr, nullptr, nullptr);
    std::vector<int> expected;
    for (auto& [k, v] : reference) {
      expected.push_back(k);
      const IntTree::Entry* e = t.find(k);
      ASSERT_NE(e, nullptr);
      ASSERT_EQ(e->value, v);
    }
    EXPECT_EQ(inOrderKeys(t), expected);
    for (int probe = 0; probe < 2000; ++probe) {
      int k = key(rng);
      ASSERT_EQ(t.find(k) != nullptr, reference.count(k) == 1);
    }
  }
}

// Sorted input always grows the tree at one edge. Ascending inserts 0 to 4999, descending 5000
// down to 1, so both hold 5000 keys.
TEST(BTree, DescendingAndAscendingInsertionOrdersStayBalanced) {
  for (bool ascending : {true, false}) {
    IntTree t;
    for (int i = 0; i < 5000; ++i) t.insert(ascending ? i : 5000 - i, i);
    checkNode(t.root(), nullptr, nullptr, nullptr);
    std::vector<int> keys = inOrderKeys(t);
    ASSERT_EQ(keys.size(), 5000u);
    for (size_t i = 1; i < keys.size(); ++i) ASSERT_LT(keys[i - 1], keys[i]);
  }
}

// Key fields are code point, scale, sub-pixel x, sub-pixel y. In the first four rows a
// lower-ranked field points the other way where there is one: in row one 'z' is above 'a', yet the
// smaller scale decides.
TEST(BTree, GlyphKeysOrderByScaleThenSubYThenCodePointThenSubX) {
  struct Case {
    GlyphKey a, b;
  };
  const Case ordered[] = {
      {{'z', 0.01f, 0.5f, 0.5f}, {'a', 0.02f, 0.0f, 0.0f}},  // scale first
      {{'z', 0.02f, 0.9f, 0.125f}, {'a', 0.02f, 0.0f, 0.25f}},  // then sub-pixel y
      {{'a', 0.02f, 0.9f, 0.25f}, {'b', 0.02f, 0.0f, 0.25f}},  // then code point
      {{'a', 0.02f, 0.0f, 0.25f}, {'a', 0.02f, 0.125f, 0.25f}},  // then sub-pixel x
      {{0x7F, 0.02f, 0.0f, 0.0f}, {0x80000000u, 0.02f, 0.0f, 0.0f}},  // unsigned code points
  };
  for (const Case& c : ordered) {
    EXPECT_TRUE(GlyphKeyOrder::less(c.a, c.b));
    EXPECT_FALSE(GlyphKeyOrder::less(c.b, c.a));
  }

  GlyphCacheTree cache;
  // Only the addresses serve as values; the bytes are never read.
  static uint8_t bitmaps[128];
  for (uint32_t cp = 0; cp < 128; ++cp) cache.insert({cp, 0.05f, 0.25f, 0.5f}, &bitmaps[cp]);
  for (uint32_t cp = 0; cp < 128; ++cp) {
    auto* e = cache.find({cp, 0.05f, 0.25f, 0.5f});
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->value, &bitmaps[cp]);
  }
  // Differs from a stored key in sub-pixel x alone, 0.375 against 0.25, so ignoring that field
  // would give a false hit.
  EXPECT_EQ(cache.find({5, 0.05f, 0.375f, 0.5f}), nullptr);
  uint32_t next = 0;
  cache.forEachInOrder([&](GlyphCacheTree::Entry& e) { EXPECT_EQ(e.key.codePoint, next++); });
  EXPECT_EQ(next, 128u);
}

TEST(BTree, PointerIndexMapOrdersByAddress) {
  // Elements of one array have addresses that rise with their index, so a walk by address must
  // yield 0 to 299 even after shuffled inserts.
  static int objects[300];
  PointerIndexTree map;
  std::mt19937 rng(3);
  std::vector<int> order(300);
  for (int i = 0; i < 300; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), rng);
  for (int i : order) EXPECT_TRUE(map.insert(&objects[i], i));
  EXPECT_FALSE(map.insert(&objects[7], 1000));
  for (int i = 0; i < 300; ++i) ASSERT_EQ(map.find(&objects[i])->value, i);
  int expected = 0;
  map.forEachInOrder([&](PointerIndexTree::Entry& e) { EXPECT_EQ(e.value, expected++); });
}

}  // namespace
}  // namespace vexel
