#pragma once
// Ordered container: a B-tree of minimum degree 16 whose full nodes split on the way
// down, so an insertion never climbs back up. Parent links allow an in-order walk
// without a stack. Elements are only ever added; nothing is removed before destroy.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "vexel/core/alloc.h"

namespace vexel {

// Order supplies `static bool less(const K&, const K&)`; keys are unique under it.
template <typename K, typename V, typename Order>
class BTree {
  static_assert(std::is_trivially_copyable_v<K> && std::is_trivially_copyable_v<V>,
                "nodes are zero-filled C heap blocks");

 public:
  static constexpr int kMinDegree = 16;
  static constexpr int kMaxKeys = 2 * kMinDegree - 1;
  static constexpr int kMaxChildren = 2 * kMinDegree;

  struct Entry {
    K key;
    V value;
  };

  struct Node {
    bool leaf;
    int32_t keyCount;
    Entry entries[kMaxKeys];  // ascending; the first keyCount are valid
    Node* parent;             // null for the root
    Node* children[kMaxChildren];  // keyCount + 1 are valid in an inner node
  };

  constexpr BTree() = default;
  BTree(const BTree&) = delete;
  BTree& operator=(const BTree&) = delete;
  ~BTree() { destroy(); }

  // False, leaving the stored value alone, when the key is already present.
  bool insert(const K& key, const V& value) {
    if (!root_) root_ = makeNode(true, nullptr);
    if (find(key)) return false;
    if (root_->keyCount == kMaxKeys) {
      Node* top = makeNode(false, nullptr);
      top->children[0] = root_;
      root_->parent = top;
      root_ = top;
      splitChild(top, 0);
    }
    insertNonFull(key, value);
    ++count_;
    return true;
  }

  Entry* find(const K& key) {
    Node* node = root_;
    while (node) {
      int i = 0;
      while (i < node->keyCount && Order::less(node->entries[i].key, key)) ++i;
      if (i < node->keyCount && !Order::less(key, node->entries[i].key)) return &node->entries[i];
      node = node->leaf ? nullptr : node->children[i];
    }
    return nullptr;
  }
  const Entry* find(const K& key) const { return const_cast<BTree*>(this)->find(key); }

  // Calls visit(Entry&) for every element in ascending key order.
  template <typename Visit>
  void forEachInOrder(Visit&& visit) {
    Node* node = root_;
    if (!node) return;
    node = leftmostLeaf(node);
    int i = 0;
    for (;;) {
      if (i < node->keyCount) {
        visit(node->entries[i]);
        if (node->leaf) {
          ++i;
        } else {
          node = leftmostLeaf(node->children[i + 1]);
          i = 0;
        }
        continue;
      }
      // Exhausted: climb until a parent has an element right of the subtree left behind.
      for (;;) {
        Node* parent = node->parent;
        if (!parent) return;
        int position = 0;
        while (parent->children[position] != node) ++position;
        node = parent;
        if (position < parent->keyCount) {
          i = position;
          break;
        }
      }
    }
  }

  // Frees every node; the values are not touched (an owner of what they point to frees
  // that first, by a walk).
  void destroy() {
    freeSubtree(root_);
    root_ = nullptr;
    count_ = 0;
  }

  uint64_t size() const { return count_; }
  const Node* root() const { return root_; }

 private:
  static Node* makeNode(bool leaf, Node* parent) {
    Node* node = static_cast<Node*>(callocOrDie(1, sizeof(Node)));
    node->leaf = leaf;
    node->parent = parent;
    return node;
  }

  static Node* leftmostLeaf(Node* node) {
    while (!node->leaf) node = node->children[0];
    return node;
  }

  // Splits the full child i of the non-full node x around its median, which moves up.
  static void splitChild(Node* x, int i) {
    constexpr int t = kMinDegree;
    Node* y = x->children[i];
    Node* z = makeNode(y->leaf, x);
    z->keyCount = t - 1;
    for (int k = 0; k < t - 1; ++k) z->entries[k] = y->entries[k + t];
    if (!y->leaf) {
      for (int k = 0; k < t; ++k) {
        z->children[k] = y->children[k + t];
        z->children[k]->parent = z;
      }
    }
    y->keyCount = t - 1;
    for (int k = x->keyCount; k >= i + 1; --k) x->children[k + 1] = x->children[k];
    x->children[i + 1] = z;
    for (int k = x->keyCount - 1; k >= i; --k) x->entries[k + 1] = x->entries[k];
    x->entries[i] = y->entries[t - 1];
    ++x->keyCount;
  }

  // The root is not full; every full child met on the way down is split first.
  void insertNonFull(const K& key, const V& value) {
    Node* x = root_;
    while (!x->leaf) {
      int j = x->keyCount - 1;
      while (j >= 0 && Order::less(key, x->entries[j].key)) --j;
      int c = j + 1;
      if (x->children[c]->keyCount == kMaxKeys) {
        splitChild(x, c);
        if (Order::less(x->entries[c].key, key)) ++c;
      }
      x = x->children[c];
    }
    int i = x->keyCount - 1;
    for (; i >= 0 && Order::less(key, x->entries[i].key); --i) x->entries[i + 1] = x->entries[i];
    x->entries[i + 1] = Entry{key, value};
    ++x->keyCount;
  }

  static void freeSubtree(Node* node) {
    if (!node) return;
    if (!node->leaf)
      for (int k = 0; k <= node->keyCount; ++k) freeSubtree(node->children[k]);
    std::free(node);
  }

  Node* root_ = nullptr;
  uint64_t count_ = 0;
};

// The font's glyph cache: one coverage bitmap per code point, scale and sub-pixel offset.
struct GlyphKey {
  uint32_t codePoint;
  float scale;  // pixels per font unit
  float subX;   // sub-pixel offsets, multiples of 1/8 in [0, 1]
  float subY;
};

// Scale, then sub-pixel y, then code point, then sub-pixel x.
struct GlyphKeyOrder {
  static bool less(const GlyphKey& a, const GlyphKey& b) {
    if (a.scale < b.scale) return true;
    if (b.scale < a.scale) return false;
    if (a.subY < b.subY) return true;
    if (b.subY < a.subY) return false;
    if (a.codePoint != b.codePoint) return a.codePoint < b.codePoint;
    return a.subX < b.subX;
  }
};

using GlyphCacheTree = BTree<GlyphKey, uint8_t*, GlyphKeyOrder>;

// Objects compared by address (the hint line's map from a parameter to its index).
struct AddressOrder {
  static bool less(const void* a, const void* b) { return uintptr_t(a) < uintptr_t(b); }
};

using PointerIndexTree = BTree<const void*, int32_t, AddressOrder>;

}  // namespace vexel
