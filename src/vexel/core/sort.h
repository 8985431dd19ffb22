#pragma once
// timSort: stable, adaptive merge sort in place. Natural runs (ascending, or strictly
// descending and then reversed) are extended to a minimum length by binary insertion
// and merged element by element through a caller-owned scratch Vec, which grows to the
// shorter run of the largest merge and keeps its storage for the next call.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "vexel/core/alloc.h"
#include "vexel/core/vec.h"

namespace vexel {

namespace sort_detail {

// Sorts base[0, to) when base[0, from) is already sorted (from >= 1). Each element goes
// after every element it ties with, so equal elements keep their order.
template <typename T, typename Compare>
void insertBisecting(T* base, size_t from, size_t to, Compare& compare) {
  for (size_t i = from; i < to; ++i) {
    if (compare(base[i - 1], base[i]) <= 0) continue;
    T x = base[i];
    size_t lo = 0, hi = i;  // first position whose element compares greater than x
    while (lo < hi) {
      size_t mid = lo + (hi - lo) / 2;
      if (compare(base[mid], x) > 0)
        hi = mid;
      else
        lo = mid + 1;
    }
    std::memmove(base + lo + 1, base + lo, (i - lo) * sizeof(T));
    base[lo] = x;
  }
}

// Length of the natural run at base[0, remaining), made ascending.
template <typename T, typename Compare>
size_t naturalRun(T* base, size_t remaining, Compare& compare) {
  if (remaining == 1) return 1;
  if (remaining == 2) {
    if (compare(base[0], base[1]) > 0) std::swap(base[0], base[1]);
    return 2;
  }
  size_t end = 2;
  if (compare(base[0], base[1]) <= 0) {
    while (end < remaining && compare(base[end - 1], base[end]) <= 0) ++end;
  } else {
    // Only strictly descending runs are reversed, which keeps equal elements in order.
    while (end < remaining && compare(base[end - 1], base[end]) > 0) ++end;
    for (size_t i = 0, j = end - 1; i < j; ++i, --j) std::swap(base[i], base[j]);
  }
  return end;
}

// Merges the adjacent sorted runs base[0, la) and base[la, la + lb), copying the
// shorter one out.
template <typename T, typename Compare>
void mergeRuns(T* base, size_t la, size_t lb, Vec<T>& scratch, Compare& compare) {
  scratch.resize(la < lb ? la : lb);
  T* s = scratch.data();
  T* b = base + la;
  if (la < lb) {
    std::memcpy(s, base, la * sizeof(T));
    size_t i = 0, j = 0, k = 0;
    while (i < la && j < lb) base[k++] = compare(s[i], b[j]) > 0 ? b[j++] : s[i++];
    while (i < la) base[k++] = s[i++];  // what is left of b is already in place
  } else {
    std::memcpy(s, b, lb * sizeof(T));
    size_t i = la, j = lb, k = la + lb;  // counts still to place, from the end
    while (j > 0) base[--k] = i > 0 && compare(base[i - 1], s[j - 1]) > 0 ? base[--i] : s[--j];
  }
}

struct Run {
  size_t start, length;
};

constexpr int kMaxRuns = 62;

// Whether the pending runs on top of the stack should be merged before the next push.
inline bool mergeCalledFor(const Run* runs, int count) {
  if (count >= 3) {
    size_t x = runs[count - 3].length, y = runs[count - 2].length, z = runs[count - 1].length;
    return y <= z || x <= y + z;
  }
  return count == 2 && runs[0].length <= runs[1].length;
}

// Merges the top run into the one below it.
template <typename T, typename Compare>
void mergeAt(T* array, Run* runs, int lower, Vec<T>& scratch, Compare& compare) {
  Run& a = runs[lower];
  const Run& b = runs[lower + 1];
  mergeRuns(array + a.start, a.length, b.length, scratch, compare);
  a.length += b.length;
}

// Restores the stack's length invariants; returns the new run count.
template <typename T, typename Compare>
int collapse(T* array, size_t n, Run* runs, int count, Vec<T>& scratch, Compare& compare) {
  while (count > 2) {
    size_t x = runs[count - 3].length, y = runs[count - 2].length, z = runs[count - 1].length;
    bool c = x <= y + z || (count >= 4 && runs[count - 4].length <= x + y);
    if (c && y > z) {
      mergeAt(array, runs, count - 3, scratch, compare);
      runs[count - 2] = runs[count - 1];
    } else if (c || y <= z) {
      mergeAt(array, runs, count - 2, scratch, compare);
    } else {
      return count;
    }
    --count;
  }
  if (runs[0].length > runs[1].length && runs[0].length + runs[1].length != n) return 2;
  mergeAt(array, runs, 0, scratch, compare);
  return 1;
}

}  // namespace sort_detail

// Sorts array[0, n) ascending by compare(a, b), which returns a negative, zero or
// positive int for less, equal, greater. Elements that compare equal keep their order.
template <typename T, typename Compare>
void timSort(T* array, size_t n, Vec<T>& scratch, Compare compare) {
  using namespace sort_detail;
  if (n <= 1) return;
  if (n < 64) {
    insertBisecting(array, 1, n, compare);
    return;
  }
  int shift = 0;
  for (size_t m = n; m >= 64; m >>= 1) ++shift;  // bit length of n minus 6
  const size_t minRun = (n + (size_t(1) << shift) - 1) >> shift;

  Run runs[kMaxRuns];
  int count = 0;
  int pushed = 0;
  for (size_t position = 0; position < n;) {
    size_t left = n - position;
    size_t length = naturalRun(array + position, left, compare);
    size_t wanted = minRun < left ? minRun : left;
    if (length < wanted) {
      insertBisecting(array + position, length, wanted, compare);
      length = wanted;
    }
    if (pushed >= 3)
      while (mergeCalledFor(runs, count)) count = collapse(array, n, runs, count, scratch, compare);
    if (count == kMaxRuns) fatalTrap("timSort: run stack full");
    runs[count++] = Run{position, length};
    ++pushed;
    position += length;
  }
  for (; count > 1; --count) mergeAt(array, runs, count - 2, scratch, compare);
}

}  // namespace vexel
