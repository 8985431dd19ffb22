/*
 * Implements the stream callbacks over one block of memory, either borrowed for reading or owned
 * and growing as it is written. The callbacks take the stream as an untyped handle and share its
 * position and size. Between them they keep position at or below size: reads are clamped, seeks
 * past the end are refused, and writes move size along.
 */
#include "tinct/io.h"

#include <cstdlib>
#include <cstring>

namespace tinct {

MemoryStream MemoryStream::borrow(const void* bytes, uint64_t size) {
  MemoryStream s;
  // Never written through: write() refuses streams that do not own their buffer.
  s.data = static_cast<uint8_t*>(const_cast<void*>(bytes));
  // Null bytes count as an empty stream, so read() returns before it would touch the pointer.
  s.size = bytes ? size : 0;
  return s;
}

void MemoryStream::release() {
  if (ownsData) std::free(data);
  data = nullptr;
  size = position = capacity = 0;
}

uint64_t MemoryStream::read(void* destination, uint64_t elementSize, uint64_t count, void* handle) {
  auto* s = static_cast<MemoryStream*>(handle);
  if (elementSize == 0 || s->position >= s->size) return 0;
  const uint64_t remaining = s->size - s->position;
  // Dividing avoids an overflow of elementSize * count and drops a partial element: with 10 bytes
  // left and elements of 4, count becomes 2 and position moves by 8.
  if (count > remaining / elementSize) count = remaining / elementSize;
  const uint64_t bytes = count * elementSize;
  if (bytes) std::memcpy(destination, s->data + s->position, bytes);
  s->position += bytes;
  return count;
}

uint64_t MemoryStream::write(const void* source, uint64_t elementSize, uint64_t count, void* handle) {
  auto* s = static_cast<MemoryStream*>(handle);
  if (!s->ownsData || elementSize == 0 || count == 0) return 0;
  uint64_t bytes, need;
  if (__builtin_mul_overflow(elementSize, count, &bytes) ||
      __builtin_add_overflow(s->position, bytes, &need) || need > SIZE_MAX / 2) {
    return 0;
  }
  if (need > s->capacity) {
    // The extra one lets growth start from nothing: capacity 0 with need 5 gives 5, then need 6
    // gives 11.
    const uint64_t grown = s->capacity * 2 + 1;
    const uint64_t capacity = need > grown ? need : grown;
    void* p = std::realloc(s->data, size_t(capacity));
    // A failed realloc leaves the old block valid, so the stream stays as it was.
    if (!p) return 0;
    s->data = static_cast<uint8_t*>(p);
    s->capacity = capacity;
  }
  std::memcpy(s->data + s->position, source, size_t(bytes));
  s->position = need;
  if (need > s->size) s->size = need;
  return count;
}

int32_t MemoryStream::seek(void* handle, int32_t offset, int32_t origin) {
  auto* s = static_cast<MemoryStream*>(handle);
  int64_t target = offset;
  if (origin == 1) target = int64_t(s->position) + offset;
  if (origin == 2) target = int64_t(s->size) + offset;
  // A target equal to size is allowed; measuring a stream by seeking to its end relies on it.
  if (target < 0 || uint64_t(target) > s->size) return -1;
  s->position = uint64_t(target);
  return 0;
}

int32_t MemoryStream::tell(void* handle) {
  auto* s = static_cast<MemoryStream*>(handle);
  return s->position < 2147483647u ? int32_t(s->position) : -1;
}

int32_t MemoryStream::eof(void* handle) {
  auto* s = static_cast<MemoryStream*>(handle);
  return s->position >= s->size ? 1 : 0;
}

}  // namespace tinct
