#pragma once
// What the audio thread hands to the editor's two displays once per chunk. The editor
// implements it beside IGraphics; both calls only try-lock and never wait.
#include <cstdint>

namespace halverd {

class HalverdDisplayFeeds {
 public:
  // pan (-1 left .. +1 right, up to +-2 with the LFO), far in dB (at most 6), tilt in dB,
  // gain modulation (0 .. 2).
  virtual void sendPanoramaFeedback(float pan, float far, float tiltDb, float gainModulation, float sampleRate) = 0;
  // The chunk's final output.
  virtual void sendPhaseSamples(const float* left, const float* right, int32_t frames, float sampleRate) = 0;

 protected:
  ~HalverdDisplayFeeds() = default;
};

}  // namespace halverd
