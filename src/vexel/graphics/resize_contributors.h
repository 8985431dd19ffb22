#pragma once
// Which input samples along one axis make each output sample, and with what weights.
#include <cstdint>

#include "vexel/core/vec.h"
#include "vexel/graphics/resize_kernels.h"

namespace vexel::graphics::resize_detail {

struct Contributors {
  // Output sample i reads count[i] consecutive inputs from first[i], with the weights at
  // weights[i * stride]; entries past count[i] up to the stride are 0.
  Vec<int32_t> first;
  Vec<int32_t> count;
  Vec<float> weights;
  int32_t stride = 0;
  int32_t maxCount = 0;
};

// Shrinking evaluates the kernel at the input distance times the scale over a window of
// support / scale input pixels; otherwise at the input distance over the support.
// Inputs beyond the edges are the edge sample (their weights go to it); zero weights at
// the ends are dropped and the rest normalised to sum 1. strideMultiple pads the stride.
// False when the kernel's support is not positive or absurdly wide.
bool buildContributors(Contributors& out, int32_t inputSize, int32_t outputSize, const ResizeKernel& kernel,
                       int32_t strideMultiple);

}  // namespace vexel::graphics::resize_detail
