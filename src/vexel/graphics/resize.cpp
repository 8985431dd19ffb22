/*
 * Resamples an image in two passes, horizontal first, working in float samples. After the request
 * is validated, each axis gets a kernel and a contributor list. For every output row, the input
 * rows in its vertical window are decoded and filtered to the output width, then summed with the
 * vertical weights and encoded. A ring of filtered rows lets neighbouring output rows share that
 * work. Buffers belong to the call, so nothing carries over to the next one.
 */
#include "vexel/graphics/resize.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "vexel/core/alloc.h"
#include "vexel/core/cpu.h"
#include "vexel/core/vec.h"
#include "vexel/graphics/resize_contributors.h"
#include "vexel/graphics/resize_pixels.h"

namespace vexel::graphics {
namespace {

using resize_detail::Contributors;
using resize_detail::SampleFormat;

bool knownLayout(int32_t layout) {
  return layout == ResizeLayout::oneChannel || layout == ResizeLayout::rgba || layout == ResizeLayout::fourChannel ||
         layout == ResizeLayout::rgbaPremultiplied;
}

// The accepted values are 0, 1 and 3, so a plain range test would wrongly let 2 through.
bool knownDataType(int32_t type) {
  return type == ResizeDataType::uint8 || type == ResizeDataType::uint8Srgb || type == ResizeDataType::uint16;
}

// Called once per axis, so the default choice can differ between them: resizing 200x100 to 100x100
// picks x by a ratio of 0.5 and y by a ratio of 1.
ResizeKernel axisKernel(int32_t filter, int32_t inputSize, int32_t outputSize, const ResizeKernel* custom) {
  if (filter == ResizeFilter::custom) return custom ? *custom : ResizeKernel{};
  if (filter == ResizeFilter::defaultChoice) filter = defaultResizeFilter(double(outputSize) / double(inputSize));
  return resizeKernel(filter);
}

// One output row of a single-channel image: dot products four taps at a time (the
// weights are padded with zeros to a multiple of 4, the row with zero samples).
void filterRowOneChannel(const Contributors& h, const float* row, int32_t outputWidth, float* out) {
  for (int32_t x = 0; x < outputWidth; ++x) {
    const float* w = h.weights.data() + size_t(x) * size_t(h.stride);
    const float* s = row + h.first[size_t(x)];
    // Rounds up to whole vectors, so 5 taps become 8. This may read up to three samples past the
    // window, which the zero weights cancel and the slack after the decoded row keeps inside the
    // buffer.
    const int32_t taps = (h.count[size_t(x)] + 3) & ~3;
    __m128 acc = _mm_setzero_ps();
    for (int32_t k = 0; k < taps; k += 4) acc = _mm_add_ps(acc, _mm_mul_ps(_mm_loadu_ps(w + k), _mm_loadu_ps(s + k)));
    // A fixed order of the final sums keeps the result independent of the build.
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, acc);
    out[x] = (lanes[0] + lanes[2]) + (lanes[1] + lanes[3]);
  }
}

// One output row of a four-channel image: one pixel per vector.
void filterRowFourChannels(const Contributors& h, const float* row, int32_t outputWidth, float* out) {
  for (int32_t x = 0; x < outputWidth; ++x) {
    const float* w = h.weights.data() + size_t(x) * size_t(h.stride);
    const float* s = row + 4 * size_t(h.first[size_t(x)]);
    const int32_t count = h.count[size_t(x)];
    // Starting from tap 0 instead of zero needs a count of at least 1, which buildContributors
    // guarantees by falling back to the nearest sample.
    __m128 acc = _mm_mul_ps(_mm_set1_ps(w[0]), _mm_loadu_ps(s));
    for (int32_t k = 1; k < count; ++k) acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(w[k]), _mm_loadu_ps(s + 4 * k)));
    _mm_storeu_ps(out + 4 * size_t(x), acc);
  }
}

// accumulateRows eight samples at a time, each lane with the same products and sums; returns
// where it stopped.
__attribute__((target("avx2"))) int32_t accumulateRowsAvx2(const float* const* rows, const float* weights,
                                                           int32_t count, int32_t samples, float* out) {
  int32_t i = 0;
  // Stops before a partial vector: with 20 samples it handles 0 to 15 and returns 16, leaving the
  // last four to the caller's SSE loop.
  for (; i + 8 <= samples; i += 8) {
    __m256 acc = _mm256_mul_ps(_mm256_set1_ps(weights[0]), _mm256_loadu_ps(rows[0] + i));
    // Multiply and add stay separate steps, as in the SSE loop; a fused operation would round once
    // instead of twice and could make results depend on the CPU.
    for (int32_t k = 1; k < count; ++k)
      acc = _mm256_add_ps(acc, _mm256_mul_ps(_mm256_set1_ps(weights[k]), _mm256_loadu_ps(rows[k] + i)));
    _mm256_storeu_ps(out + i, acc);
  }
  return i;
}

// out = sum of weight[k] * rows[k], over a row padded to a multiple of 4 samples.
void accumulateRows(const float* const* rows, const float* weights, int32_t count, int32_t samples, float* out) {
  int32_t start = 0;
  if (cpu::simdLevel() == cpu::SimdLevel::Avx2) start = accumulateRowsAvx2(rows, weights, count, samples, out);
  for (int32_t i = start; i < samples; i += 4) {
    // These are aligned loads, so every row, and out as well, must start on a 16-byte boundary.
    __m128 acc = _mm_mul_ps(_mm_set1_ps(weights[0]), _mm_load_ps(rows[0] + i));
    for (int32_t k = 1; k < count; ++k) acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(weights[k]), _mm_load_ps(rows[k] + i)));
    _mm_store_ps(out + i, acc);
  }
}

// Every refusal happens before the first write to output, so a null result leaves the target
// untouched. Input and output must not share memory, because output rows are written while later
// input rows may still be unread.
void* resizeChecked(const void* input, int32_t inputWidth, int32_t inputHeight, int32_t inputStride, void* output,
                    int32_t outputWidth, int32_t outputHeight, int32_t outputStride, int32_t layout, int32_t dataType,
                    int32_t edge, int32_t filter, const ResizeKernel* custom) {
  if (!input || !output || inputWidth < 1 || inputHeight < 1 || outputWidth < 1 || outputHeight < 1) return nullptr;
  if (!knownLayout(layout) || !knownDataType(dataType) || edge != ResizeEdge::clamp) return nullptr;
  if (filter < 0 || filter >= ResizeFilter::count) return nullptr;
  // Both function pointers are called while the contributors are built, so a custom kernel needs
  // the two of them.
  if (filter == ResizeFilter::custom && (!custom || !custom->kernel || !custom->support)) return nullptr;

  SampleFormat format;
  format.channels = layout == ResizeLayout::oneChannel ? 1 : 4;
  format.dataType = dataType;
  format.alphaChannel = layout == ResizeLayout::rgba || layout == ResizeLayout::rgbaPremultiplied;
  format.alphaWeighted = layout == ResizeLayout::rgba;
  const int64_t sampleBytes = dataType == ResizeDataType::uint16 ? 2 : 1;
  const int64_t pixelBytes = sampleBytes * format.channels;
  // Computed in 64 bits so that a large width cannot overflow. A row of 100 four-channel uint16
  // pixels needs a stride of at least 800 bytes; negative strides fail here too.
  if (int64_t(inputStride) < int64_t(inputWidth) * pixelBytes || int64_t(outputStride) < int64_t(outputWidth) * pixelBytes)
    return nullptr;

  const ResizeKernel kx = axisKernel(filter, inputWidth, outputWidth, custom);
  const ResizeKernel ky = axisKernel(filter, inputHeight, outputHeight, custom);
  Contributors h, v;
  // filterRowOneChannel reads weights in fours, so its stride must be a multiple of 4; the
  // four-channel path takes one weight at a time.
  const int32_t tapMultiple = format.channels == 1 ? 4 : 1;
  if (!resize_detail::buildContributors(h, inputWidth, outputWidth, kx, tapMultiple) ||
      !resize_detail::buildContributors(v, inputHeight, outputHeight, ky, 1))
    return nullptr;

  // Float rows: the decoded input row (padded for the four-tap dot products), a ring of
  // horizontally filtered rows as deep as the longest vertical window, the accumulator.
  const size_t inputSamples = size_t(inputWidth) * size_t(format.channels) + size_t(h.stride) + 4;
  // Whole vectors again: 5 single-channel samples occupy 8. This also keeps each following row at
  // the same 16-byte alignment as the start of the buffer.
  const size_t rowSamples = (size_t(outputWidth) * size_t(format.channels) + 3) & ~size_t(3);
  const size_t ringRows = size_t(v.maxCount);
  Vec<float> buffer(16);
  buffer.resize(checkedAdd(inputSamples + rowSamples, checkedMul(ringRows, rowSamples)));
  std::fill(buffer.begin(), buffer.end(), 0.0f);
  float* accumulator = buffer.data();
  float* ring = accumulator + rowSamples;
  float* decoded = ring + ringRows * rowSamples;
  Vec<int32_t> ringRowOf;  // which input row each ring slot holds
  ringRowOf.resize(ringRows);
  // No input row is numbered -1, so the first use of each slot always decodes.
  std::fill(ringRowOf.begin(), ringRowOf.end(), -1);
  Vec<const float*> rows;
  rows.resize(ringRows);

  const auto* inputBytes = static_cast<const uint8_t*>(input);
  auto* outputBytes = static_cast<uint8_t*>(output);
  for (int32_t y = 0; y < outputHeight; ++y) {
    const int32_t first = v.first[size_t(y)];
    const int32_t count = v.count[size_t(y)];
    for (int32_t k = 0; k < count; ++k) {
      const int32_t inputRow = first + k;
      // A window holds at most ringRows consecutive rows, so its rows never collide in a slot.
      // With 4 slots, rows 6 to 9 sit in slots 2, 3, 0 and 1; moving on to rows 7 to 10 filters
      // only row 10, which replaces row 6 in slot 2.
      const size_t slot = size_t(inputRow) % ringRows;
      float* filtered = ring + slot * rowSamples;
      if (ringRowOf[slot] != inputRow) {
        resize_detail::decodeRow(format, inputBytes + int64_t(inputRow) * inputStride, inputWidth, decoded);
        if (format.channels == 1) {
          filterRowOneChannel(h, decoded, outputWidth, filtered);
        } else {
          filterRowFourChannels(h, decoded, outputWidth, filtered);
        }
        ringRowOf[slot] = inputRow;
      }
      // Listed in window order, not slot order, so that rows[k] matches the k-th vertical weight.
      rows[size_t(k)] = filtered;
    }
    accumulateRows(rows.data(), v.weights.data() + size_t(y) * size_t(v.stride), count, int32_t(rowSamples),
                   accumulator);
    resize_detail::encodeRow(format, accumulator, outputWidth, outputBytes + int64_t(y) * outputStride);
  }
  return output;
}

}  // namespace

// Without a kernel to pass on, ResizeFilter::custom is refused here.
void* resizeImage(const void* input, int32_t inputWidth, int32_t inputHeight, int32_t inputStride, void* output,
                  int32_t outputWidth, int32_t outputHeight, int32_t outputStride, int32_t layout, int32_t dataType,
                  int32_t edge, int32_t filter) {
  return resizeChecked(input, inputWidth, inputHeight, inputStride, output, outputWidth, outputHeight, outputStride,
                       layout, dataType, edge, filter, nullptr);
}

// The custom kernel is consulted only when filter is ResizeFilter::custom; other filters ignore
// it.
void* resizeImage(const void* input, int32_t inputWidth, int32_t inputHeight, int32_t inputStride, void* output,
                  int32_t outputWidth, int32_t outputHeight, int32_t outputStride, int32_t layout, int32_t dataType,
                  int32_t edge, int32_t filter, const ResizeKernel& custom) {
  return resizeChecked(input, inputWidth, inputHeight, inputStride, output, outputWidth, outputHeight, outputStride,
                       layout, dataType, edge, filter, &custom);
}

}  // namespace vexel::graphics
