#pragma once
// Driving the plug-in's client from tests: stereo buffers, block rendering, test noise.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "halverd/main.h"
#include "vexel/client/params.h"

namespace halverd::testing {

struct Stereo {
  std::vector<float> left, right;
  explicit Stereo(size_t n = 0) : left(n, 0.0f), right(n, 0.0f) {}
  size_t size() const { return left.size(); }
};

// Renders through processAudioFromHost in host blocks of `block` frames (chunked by the base).
inline Stereo render(HalverdClient& c, const Stereo& in, int32_t block, vexel::client::TimeInfo time = {120.0, 0, 0},
                     int32_t inputs = 2) {
  Stereo out(in.size());
  for (size_t pos = 0; pos < in.size(); pos += size_t(block)) {
    int32_t n = int32_t(std::min(in.size() - pos, size_t(block)));
    const float* ins[2] = {in.left.data() + pos, in.right.data() + pos};
    float* outs[2] = {out.left.data() + pos, out.right.data() + pos};
    c.processAudioFromHost(inputs, ins, 2, outs, n, time, false);
  }
  return out;
}

inline Stereo noise(size_t n, uint32_t seed, float level = 0.25f) {
  Stereo s(n);
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    s.left[i] = level * float(int32_t(seed)) / 2147483648.0f;
    seed = seed * 1103515245u + 12345u;
    s.right[i] = level * float(int32_t(seed)) / 2147483648.0f;
  }
  return s;
}

// Sets a parameter from its plain value (switches and enumerations as numbers).
inline void setPlain(HalverdClient& c, int32_t index, double plain) {
  vexel::client::Parameter* p = c.parameter(size_t(index));
  switch (p->kind()) {
    case vexel::client::ParameterKind::Float:
      p->setFromHost(p->asFloat()->toNormalized(plain));
      break;
    case vexel::client::ParameterKind::Bool:
      p->setFromHost(plain);
      break;
    default:
      p->setFromHost(p->asInteger()->toNormalized(int32_t(plain)));
  }
}

}  // namespace halverd::testing
