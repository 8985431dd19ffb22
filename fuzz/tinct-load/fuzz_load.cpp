// libFuzzer harness: arbitrary bytes through TinctImage::loadFromMemory under the flag
// words the editor uses, then a conversion of whatever decoded.
#include <cstddef>
#include <cstdint>

#include "tinct/image.h"

namespace {

// A few bytes can describe a huge image; a small budget sends such headers down the
// refusal path at once, so that every input stays quick (a quarter megapixel of SQZ
// takes about 0.2 s instrumented, and each input is loaded four times).
constexpr tinct::DecodeBudget kFuzzBudget{uint64_t(1) << 18, uint64_t(64) << 20};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static constexpr uint32_t kFlags[] = {0x21A0C00, 0x2150C00, 0x40000, 0};
  for (uint32_t flags : kFlags) {
    tinct::TinctImage image;
    if (image.loadFromMemory(size, data, flags, kFuzzBudget)) {
      // Bordered float storage exercises the other conversion path and the layout code.
      const uint32_t layout = 1u << tinct::LayoutConstraints::borderWidthShift | 0x40 |
                              tinct::LayoutConstraints::bottomUp;
      image.convertTo(tinct::PixelType::rgbapf32, layout);
    }
    image.clear();
  }
  return 0;
}
