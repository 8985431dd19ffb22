#pragma once
// The embedded default input of the offline renderer: percussive hits over a sustained
// tone, made here so that a render needs no file.
#include <cstdint>
#include <vector>

namespace halverd::render {

struct StereoBuffer {
  std::vector<float> left, right;
  int64_t frames() const { return int64_t(left.size()); }
};

// seconds of signal at sampleRate: a kick-like sine sweep and a noise snare alternating
// every quarter second at 120 BPM, panned apart, over a soft two-note pad.
StereoBuffer makeTestSignal(double sampleRate, double seconds);

}  // namespace halverd::render
