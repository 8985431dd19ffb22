#include "vexel/graphics/resize_contributors.h"

#include <algorithm>
#include <cmath>

namespace vexel::graphics::resize_detail {

bool buildContributors(Contributors& out, int32_t inputSize, int32_t outputSize, const ResizeKernel& kernel,
                       int32_t strideMultiple) {
  const double scale = double(outputSize) / double(inputSize);
  const bool shrinking = scale < 1.0;
  // The scale handed to the kernel: the size of one output pixel in input pixels when
  // enlarging, of one input pixel in output pixels when shrinking; at most 1 either way.
  const float filterScale = float(shrinking ? scale : 1.0 / scale);
  const double support = double(kernel.support(filterScale, kernel.user));
  const double radius = shrinking ? support / scale : support;
  // Far wider windows than any image: a broken support, refused before it sizes a loop.
  if (!(support > 0.0) || !(radius < double(1 << 24))) return false;

  Vec<float> packed;  // every output's weights, one after the other
  Vec<float> window;  // one output's weights by clamped input index
  out.first.resize(size_t(outputSize));
  out.count.resize(size_t(outputSize));
  out.maxCount = 0;
  for (int32_t n = 0; n < outputSize; ++n) {
    const double centre = (double(n) + 0.5) / scale;  // input pixel i spans [i, i + 1)
    int64_t lo = int64_t(std::floor(centre - radius + 0.5));
    int64_t hi = int64_t(std::floor(centre + radius - 0.5));
    if (hi < lo) lo = hi = int64_t(std::floor(centre));
    const int32_t begin = int32_t(std::clamp<int64_t>(lo, 0, inputSize - 1));
    const int32_t end = int32_t(std::clamp<int64_t>(hi, 0, inputSize - 1)) + 1;
    window.resize(size_t(end - begin));
    std::fill(window.begin(), window.end(), 0.0f);
    for (int64_t i = lo; i <= hi; ++i) {
      double distance = double(i) + 0.5 - centre;
      if (shrinking) distance *= scale;
      const float w = kernel.kernel(float(distance), filterScale, kernel.user);
      // Clamped edges: a sample beyond the image is the edge sample.
      window[size_t(std::clamp<int64_t>(i, 0, inputSize - 1) - begin)] += w;
    }
    int32_t a = 0, b = end - begin;
    while (a < b && window[size_t(a)] == 0.0f) ++a;
    while (b > a && window[size_t(b - 1)] == 0.0f) --b;
    double sum = 0.0;
    for (int32_t i = a; i < b; ++i) sum += double(window[size_t(i)]);
    out.first[size_t(n)] = begin + a;
    if (sum == 0.0 || !std::isfinite(sum)) {
      // Nothing to normalise: take the nearest sample.
      out.first[size_t(n)] = int32_t(std::clamp<double>(std::floor(centre), 0, inputSize - 1));
      out.count[size_t(n)] = 1;
      packed.push(1.0f);
    } else {
      out.count[size_t(n)] = b - a;
      for (int32_t i = a; i < b; ++i) packed.push(float(double(window[size_t(i)]) / sum));
    }
    out.maxCount = std::max(out.maxCount, out.count[size_t(n)]);
  }

  out.stride = (out.maxCount + strideMultiple - 1) / strideMultiple * strideMultiple;
  out.weights.resize(checkedMul(size_t(outputSize), size_t(out.stride)));
  std::fill(out.weights.begin(), out.weights.end(), 0.0f);
  size_t at = 0;
  for (int32_t n = 0; n < outputSize; ++n) {
    const int32_t c = out.count[size_t(n)];
    std::copy(packed.begin() + at, packed.begin() + at + size_t(c), out.weights.begin() + size_t(n) * size_t(out.stride));
    at += size_t(c);
  }
  return true;
}

}  // namespace vexel::graphics::resize_detail
