#pragma once
// Steps every load function shares: read the stream into one buffer, then hand the decoded
// block to the record and convert it as the flags ask.
#include <cstddef>
#include <cstdint>

#include "tinct/image.h"
#include "tinct/io.h"

namespace tinct {

// The user data TinctImage::loadFromMemory hands every load function: the decode budget and
// where to say more than the fixed text. Null user data means the default budget, no report.
struct LoadContext {
  DecodeBudget budget;
  LoadReport* report = nullptr;

  static const LoadContext& of(const void* userData);
  void noteReason(const char* reason) const {
    if (report) report->reason = reason;
  }
};

// The reason a budget refusal reports beside "Out of memory".
inline constexpr char kOverBudgetReason[] = "the header asks for more than the decode budget";

// The stream from its start, in a fresh heap buffer (free() it), or null with the
// record's error set. With checkFlags a conflicting flags word is refused before reading.
uint8_t* readWholeStream(TinctImage& image, const TinctIOCallbacks& io, void* handle,
                         uint32_t flags, bool checkFlags, size_t* length);

struct DecodedPixels {
  void* block = nullptr;  // C-runtime block of rows top to bottom, or null on failure
  int64_t width = 0;      // as the header gave them, also when decoding failed
  int64_t height = 0;
  int32_t type = PixelType::none;
  int32_t pitch = 0;
  float pixelAspectRatio = -1.0f;
  float dpi = -1.0f;
  bool overBudget = false;  // no block because the budget refused the header's demands
};

// Takes over the block (or reports why there is none) and converts it; the load's outcome.
bool deliverDecoded(TinctImage& image, const DecodedPixels& pixels, uint32_t flags,
                    const LoadContext& context);

}  // namespace tinct
