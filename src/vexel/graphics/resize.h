#pragma once
// The image resizer: separable filtering with per-axis contributor lists, clamped
// edges, a horizontal pass into float rows and a vertical pass out of them. It keeps no
// state between calls, so several resizes may run at once on different threads.
#include <cstdint>

#include "vexel/graphics/resize_kernels.h"

namespace vexel::graphics {

namespace ResizeLayout {
enum : int32_t {
  oneChannel = 1,
  rgba = 4,                // straight alpha: colours are weighted by alpha while filtering
  fourChannel = 5,         // four independent channels
  rgbaPremultiplied = 11,  // already weighted by alpha
};
}  // namespace ResizeLayout

namespace ResizeDataType {
enum : int32_t {
  uint8 = 0,
  uint8Srgb = 1,  // colour channels sRGB-encoded, alpha linear; filtered in linear light
  uint16 = 3,
};
}  // namespace ResizeDataType

namespace ResizeEdge {
enum : int32_t { clamp = 0 };
}  // namespace ResizeEdge

// Resizes input into output and returns output. A request it cannot carry out (a size
// below 1, a stride smaller than a row, a null pointer, an unknown layout, type, edge
// mode or filter, filter 15 without a kernel) writes nothing and returns null, which the
// caller must look at. Strides are in bytes.
[[nodiscard]] void* resizeImage(const void* input, int32_t inputWidth, int32_t inputHeight, int32_t inputStride,
                                void* output, int32_t outputWidth, int32_t outputHeight, int32_t outputStride,
                                int32_t layout, int32_t dataType, int32_t edge, int32_t filter);
// The same with the kernel that filter 15 (ResizeFilter::custom) uses.
[[nodiscard]] void* resizeImage(const void* input, int32_t inputWidth, int32_t inputHeight, int32_t inputStride,
                                void* output, int32_t outputWidth, int32_t outputHeight, int32_t outputStride,
                                int32_t layout, int32_t dataType, int32_t edge, int32_t filter,
                                const ResizeKernel& custom);

}  // namespace vexel::graphics
