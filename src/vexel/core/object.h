#pragma once
// Objects live in C-allocator blocks, constructed in place, with one owner that
// destroys and frees them explicitly.
#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

#include "vexel/core/alloc.h"

namespace vexel {

template <typename T, typename... Args>
T* createObject(Args&&... args) {
  static_assert(alignof(T) <= alignof(std::max_align_t), "malloc alignment is not enough");
  void* block = mallocOrDie(sizeof(T));
  return ::new (block) T(std::forward<Args>(args)...);
}

// With a virtual destructor the pointer may be to any base, including an interface that
// is not the first base: the block to free is the complete object's, found through its
// vtable. Without one, T must be the complete type.
template <typename T>
void destroyObject(T* object) {
  if (!object) return;
  void* block;
  if constexpr (std::has_virtual_destructor_v<T>) {
    block = dynamic_cast<void*>(object);
  } else {
    block = object;
  }
  object->~T();
  std::free(block);
}

}  // namespace vexel
