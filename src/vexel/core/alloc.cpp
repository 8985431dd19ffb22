/*
 * Wraps the C heap so that a failed request ends the process, and builds aligned blocks on top of
 * it. place carves such a block out of a larger malloc block and records its size and origin just
 * below the address it returns. alignedRealloc and alignedFree read that record back, so a block
 * must come back with the alignment it was made with.
 */
#include "vexel/core/alloc.h"

#include <cstdlib>
#include <cstring>

#include "vexel/core/platform.h"

namespace vexel {

void fatalOutOfMemory() {
  platform::debugText("vexel: out of memory\n");
  std::abort();
}

void fatalTrap(const char* what) {
  platform::debugText("vexel: fatal trap: ");
  platform::debugText(what);
  platform::debugText("\n");
  std::abort();
}

size_t checkedAdd(size_t a, size_t b) {
  size_t r;
  if (__builtin_add_overflow(a, b, &r)) fatalOutOfMemory();
  return r;
}

size_t checkedMul(size_t a, size_t b) {
  size_t r;
  if (__builtin_mul_overflow(a, b, &r)) fatalOutOfMemory();
  return r;
}

void* mallocOrDie(size_t size) {
  void* p = std::malloc(size);
  if (!p && size) fatalOutOfMemory();
  return p;
}

void* callocOrDie(size_t count, size_t size) {
  void* p = std::calloc(count, size);
  if (!p && count && size) fatalOutOfMemory();
  return p;
}

void* reallocOrDie(void* p, size_t size) {
  void* q = std::realloc(p, size);
  if (!q && size) fatalOutOfMemory();
  return q;
}

namespace {

struct Header {
  uint64_t recordedSize;
  void* raw;
};
static_assert(sizeof(Header) == 16);

size_t rawRequest(size_t size, size_t alignment) { return checkedAdd(checkedAdd(size, alignment), 15); }

Header* headerOf(const void* aligned) {
  return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(aligned)) - sizeof(Header));
}

void* place(size_t size, size_t alignment) {
  char* raw = static_cast<char*>(mallocOrDie(rawRequest(size, alignment)));
  // Adding alignment + 15 and masking down lands at least 16 bytes past raw, which leaves room for
  // the header. With alignment 32, raw 0x1010 gives 0x103F, then 0x1020.
  uintptr_t aligned = (reinterpret_cast<uintptr_t>(raw) + alignment + 15) & ~(uintptr_t)(alignment - 1);
  Header* h = headerOf(reinterpret_cast<void*>(aligned));
  h->recordedSize = size;
  h->raw = raw;
  return reinterpret_cast<void*>(aligned);
}

}  // namespace

void* alignedRealloc(void* p, size_t size, size_t alignment) {
  if (alignment == 1) return reallocOrDie(p, size);
  if (!p) return place(size, alignment);
  size_t oldSize = headerOf(p)->recordedSize;
  size_t rNew = rawRequest(size, alignment);
  size_t rOld = rawRequest(oldSize, alignment);
  // With alignment 16 and 1000 bytes recorded, rOld is 1031, so requests from 227 to 1000 bytes
  // stay in place. The record keeps 1000, the size the block was placed with.
  if (rNew <= rOld && rOld / 4 < rNew) return p;  // rOld < 4 * rNew without overflow
  void* q = place(size, alignment);
  std::memcpy(q, p, size < oldSize ? size : oldSize);
  std::free(headerOf(p)->raw);
  return q;
}

void alignedFree(void* p, size_t alignment) {
  if (!p) return;
  if (alignment == 1) {
    std::free(p);
    return;
  }
  std::free(headerOf(p)->raw);
}

size_t alignedRecordedSize(const void* p) { return headerOf(p)->recordedSize; }

}  // namespace vexel
