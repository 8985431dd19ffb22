#pragma once
// The stream callbacks through which every loader reads, and the memory stream that
// TinctImage::loadFromMemory wraps around the caller's bytes.
#include <cstdint>

namespace tinct {

struct TinctIOCallbacks {
  // Whole elements read or written.
  uint64_t (*read)(void* destination, uint64_t elementSize, uint64_t count, void* handle);
  uint64_t (*write)(const void* source, uint64_t elementSize, uint64_t count, void* handle);
  // origin 0 start, 1 current, 2 end; 0 on success.
  int32_t (*seek)(void* handle, int32_t offset, int32_t origin);
  // -1 on failure or past 2^31 - 2.
  int32_t (*tell)(void* handle);
  // Non-zero at or past the end.
  int32_t (*eof)(void* handle);
};

struct MemoryStream {
  bool ownsData = false;  // borrowed bytes are never written or freed
  uint8_t* data = nullptr;
  uint64_t size = 0;
  uint64_t position = 0;
  uint64_t capacity = 0;  // of an owned buffer, for writing

  static MemoryStream borrow(const void* bytes, uint64_t size);
  // Frees an owned buffer.
  void release();

  static uint64_t read(void* destination, uint64_t elementSize, uint64_t count, void* handle);
  static uint64_t write(const void* source, uint64_t elementSize, uint64_t count, void* handle);
  static int32_t seek(void* handle, int32_t offset, int32_t origin);
  static int32_t tell(void* handle);
  static int32_t eof(void* handle);
};

inline constexpr TinctIOCallbacks kMemoryStreamCallbacks = {
    &MemoryStream::read, &MemoryStream::write, &MemoryStream::seek, &MemoryStream::tell,
    &MemoryStream::eof};

}  // namespace tinct
