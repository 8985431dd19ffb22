#pragma once
// The embedded default input of the offline renderer: percussive hits over a sustained
// tone, made here so that a render needs no file. It is generated block by block, so a
// long render holds no more of it than one block.
#include <cstdint>

namespace halverd::render {

// A kick-like sine sweep and a noise snare alternating every quarter second at 120 BPM,
// panned apart, over a soft two-note pad.
class TestSignal {
 public:
  explicit TestSignal(double sampleRate) : sampleRate_(sampleRate) {}
  // The next `frames` frames of the signal.
  void fill(float* left, float* right, int32_t frames);

 private:
  double sampleRate_;
  int64_t position_ = 0;
  uint32_t noise_ = 12345;
};

}  // namespace halverd::render
