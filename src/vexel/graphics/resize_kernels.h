#pragma once
// The resampling kernels the image resizer selects by filter number. A kernel is a
// function of the signed distance x from the output sample's centre and of the filter
// scale (only the box uses it); its support is the half-width of its window.
#include <cstdint>

namespace vexel::graphics {

namespace ResizeFilter {
enum : int32_t {
  defaultChoice = 0,  // shrink: Mitchell; same size on whole pixels: point; enlarge: Catmull-Rom
  box = 1,
  triangle = 2,
  cubicBSpline = 3,
  catmullRom = 4,
  mitchell = 5,
  lanczos2 = 6,
  lanczos2point5 = 7,
  lanczos3 = 8,
  lanczos4 = 9,
  quadraticBSpline = 10,
  mks2013Blend = 11,  // 0.86 Magic Kernel Sharp 2013 + 0.14 quadratic B-spline
  mks2013 = 12,
  mks2021 = 13,
  pointSample = 14,
  custom = 15,  // kernel and support supplied by the caller
  count = 16,
};
}  // namespace ResizeFilter

using ResizeKernelFunction = float (*)(float x, float scale, void* user);
using ResizeSupportFunction = float (*)(float scale, void* user);

struct ResizeKernel {
  ResizeKernelFunction kernel = nullptr;
  ResizeSupportFunction support = nullptr;
  void* user = nullptr;
};

// The kernel of filters 1 to 14; filters 0 and 15 have none of their own (null fields).
ResizeKernel resizeKernel(int32_t filter);

// The filter that 0 stands for along an axis of the given scale (output over input size).
int32_t defaultResizeFilter(double scale);

namespace kernels {
float lanczos2(float x);
float lanczos2point5(float x);
float lanczos3(float x);
float lanczos4(float x);
float quadraticBSpline(float x);
float mks2013(float x);
float mks2013Blend(float x);
float mks2021(float x);
}  // namespace kernels

}  // namespace vexel::graphics
