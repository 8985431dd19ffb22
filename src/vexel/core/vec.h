#pragma once
// Growable array: grows to 3x the needed count while small, by about 1.625 beyond.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "vexel/core/alloc.h"

namespace vexel {

// Elements are moved with memcpy, so T must be trivially relocatable; in practice the
// project stores numbers, pointers and plain records in it.
template <typename T>
class Vec {
  static_assert(std::is_trivially_copyable_v<T>, "Vec holds plain data only");

 public:
  constexpr Vec() = default;
  constexpr explicit Vec(size_t alignment) : alignment_(alignment) {}
  Vec(const Vec&) = delete;
  Vec& operator=(const Vec&) = delete;
  Vec(Vec&& o) noexcept { swap(o); }
  Vec& operator=(Vec&& o) noexcept {
    if (this != &o) {
      release();
      alignment_ = 1;
      swap(o);
    }
    return *this;
  }
  ~Vec() { release(); }

  void push(const T& value) {
    size_t needed = length_ + 1;
    if (capacity_ < needed) {
      T copy = value;  // value may live in the storage about to move
      grow(needed);
      storage_[length_] = copy;
    } else {
      storage_[length_] = value;
    }
    length_ = needed;
  }

  // Capacity becomes exactly n when below it; shrinking only lowers the length.
  void resize(size_t n) {
    if (capacity_ < n) {
      storage_ = static_cast<T*>(alignedRealloc(storage_, checkedMul(n, sizeof(T)), alignment_));
      capacity_ = n;
    }
    length_ = n;
  }

  // Make room for n elements without changing the length.
  void reserve(size_t n) {
    if (capacity_ < n) {
      storage_ = static_cast<T*>(alignedRealloc(storage_, checkedMul(n, sizeof(T)), alignment_));
      capacity_ = n;
    }
  }

  void clear() { length_ = 0; }  // keeps the storage

  void release() {
    alignedFree(storage_, alignment_);
    storage_ = nullptr;
    capacity_ = 0;
    length_ = 0;
  }

  T* data() { return storage_; }
  const T* data() const { return storage_; }
  size_t size() const { return length_; }
  size_t capacity() const { return capacity_; }
  size_t alignment() const { return alignment_; }
  bool empty() const { return length_ == 0; }
  T& operator[](size_t i) { return storage_[i]; }
  const T& operator[](size_t i) const { return storage_[i]; }
  T* begin() { return storage_; }
  T* end() { return storage_ + length_; }
  const T* begin() const { return storage_; }
  const T* end() const { return storage_ + length_; }
  T& back() { return storage_[length_ - 1]; }
  void popBack() { --length_; }

  // Capacity the growth rule gives for a push that needs `needed` elements.
  static constexpr size_t grownCapacity(size_t needed) {
    if (needed <= 4096 / sizeof(T)) return needed * 3;
    return checkedAdd(checkedAdd(needed, needed / 2), needed / 8);
  }

 private:
  void grow(size_t needed) {
    size_t newCapacity = grownCapacity(needed);
    storage_ = static_cast<T*>(alignedRealloc(storage_, checkedMul(newCapacity, sizeof(T)), alignment_));
    capacity_ = newCapacity;
  }
  void swap(Vec& o) {
    std::swap(length_, o.length_);
    std::swap(storage_, o.storage_);
    std::swap(capacity_, o.capacity_);
    std::swap(alignment_, o.alignment_);
  }

  size_t length_ = 0;
  T* storage_ = nullptr;
  size_t capacity_ = 0;
  size_t alignment_ = 1;
};

}  // namespace vexel
