#pragma once
// The one allocation path of the plug-in: a failed allocation never returns.
#include <cstddef>
#include <cstdint>

namespace vexel {

// Raised when an allocation fails or a size computation overflows; there is no recovery.
[[noreturn]] void fatalOutOfMemory();

// Fatal trap for states the code can never reach legitimately.
[[noreturn]] void fatalTrap(const char* what);

// Size arithmetic that goes to the fatal path instead of wrapping.
size_t checkedAdd(size_t a, size_t b);
size_t checkedMul(size_t a, size_t b);

// malloc/calloc/realloc that never return null for a non-zero request.
void* mallocOrDie(size_t size);
void* callocOrDie(size_t count, size_t size);
void* reallocOrDie(void* p, size_t size);

// Reallocation honouring an alignment (a power of two). Alignment 1 is plain realloc;
// otherwise a 16-byte header {recorded size, raw block} sits before the aligned block,
// and a block is reused while it is big enough and less than four times too big.
void* alignedRealloc(void* p, size_t size, size_t alignment);
void alignedFree(void* p, size_t alignment);

// Size recorded in front of a block from alignedRealloc with alignment > 1.
size_t alignedRecordedSize(const void* p);

}  // namespace vexel
