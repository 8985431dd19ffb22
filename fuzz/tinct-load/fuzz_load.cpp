// libFuzzer harness: arbitrary bytes through TinctImage::loadFromMemory under the flag
// words the editor uses, then a conversion of whatever decoded.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tinct/image.h"
#include "vexel/core/bytes.h"

namespace {

// A few bytes can describe a huge image (QOI and QOIX runs; stb_image sizes its PNG buffers
// from the header; SQZ streams cut after their first bytes); such inputs are valid and only
// cost time and memory, so they are skipped.
bool declaresHugeImage(const uint8_t* data, size_t size) {
  auto be32 = [&](size_t at) { return uint64_t(vexel::readBE32(data + at)); };
  constexpr uint64_t kMaxPixels = uint64_t(1) << 16;
  if (size >= 12 && (std::memcmp(data, "qoif", 4) == 0 || std::memcmp(data, "qoix", 4) == 0)) {
    return be32(4) * be32(8) > kMaxPixels;
  }
  if (size >= 24 && data[0] == 0x89 && std::memcmp(data + 12, "IHDR", 4) == 0) {
    return be32(16) * be32(20) > kMaxPixels;
  }
  if (size >= 5 && data[0] == 0xA5) {  // SQZ: 16-bit width and height minus one
    const uint64_t width = (uint64_t(data[1]) << 8 | data[2]) + 1;
    const uint64_t height = (uint64_t(data[3]) << 8 | data[4]) + 1;
    return width * height > kMaxPixels;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (declaresHugeImage(data, size)) return 0;
  static constexpr uint32_t kFlags[] = {0x21A0C00, 0x2150C00, 0x40000, 0};
  for (uint32_t flags : kFlags) {
    tinct::TinctImage image;
    if (image.loadFromMemory(size, data, flags)) {
      // Bordered float storage exercises the other conversion path and the layout code.
      const uint32_t layout = 1u << tinct::LayoutConstraints::borderWidthShift | 0x40 |
                              tinct::LayoutConstraints::bottomUp;
      image.convertTo(tinct::PixelType::rgbapf32, layout);
    }
    image.clear();
  }
  return 0;
}
