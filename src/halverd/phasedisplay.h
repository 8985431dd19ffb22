#pragma once
// The phase scope: the output's stereo image as a cloud of darkened points, side (left
// minus right) across and mid (left plus right) down, scaled to the loudest point of the
// frame and fading over successive frames. The audio thread pushes every chunk's output
// through a timed FIFO that keeps every fourth pair; the UI thread reads it back at the
// rate it was made. It draws by subtracting from the raw layer, so it wants a light
// background under it.
#include <cstdint>

#include "vexel/core/ringbuf.h"
#include "vexel/gui/element.h"

namespace halverd {

class PhaseDisplay final : public vexel::gui::UIElement {
 public:
  // (left, right) as pushed; (side, mid) once read back.
  struct Pair {
    float a;
    float b;
  };
  static constexpr uint32_t kFeedCapacity = 16384;
  static constexpr uint32_t kFeedSubsampling = 4;
  static constexpr uint32_t kReadCapacity = 256;
  static constexpr uint32_t kDefaultStaging = 512;
  // Frames of redrawing after the input turned silent or stopped arriving.
  static constexpr int32_t kQuietFramesDrawn = 20;

  // largestChunk: the most frames one push carries (the client's chunk limit; 0 or less
  // for a default); the staging buffer is sized for it here, and pushes of the audio
  // thread never allocate: longer chunks are pushed in pieces.
  PhaseDisplay(vexel::gui::UIContext* context, int32_t largestChunk);
  ~PhaseDisplay() override;

  void onReflow() override;
  void onAnimate(double dt, double time) override;
  void drawRaw(const vexel::gui::ImageRef<vexel::gui::RGBA8>& image, int32_t areaCount,
               const vexel::gui::IntRect* areas) override;

  // Audio thread: never waits or allocates; a busy FIFO drops the chunk (or the piece of a
  // chunk longer than the staging).
  void pushSamples(const float* left, const float* right, int32_t frames, float sampleRate);

  int32_t pairsRead() const { return pairsRead_; }
  const Pair* readBuffer() const { return readBuffer_; }
  int32_t quietFrames() const { return quietFrames_; }
  // The point density, displayWidth x displayHeight cells (none after a failed allocation).
  const int32_t* accumulation() const { return accumulation_; }
  size_t accumulationCount() const { return accumulationCount_; }
  uint32_t stagingCapacity() const { return stagingCapacity_; }
  float scale() const { return scale_; }

 private:
  friend struct DisplayTestAccess;

  void plot(int32_t cap, float peak);

  vexel::TimedFIFO<Pair> feed_;
  int32_t pairsRead_ = 0;
  Pair readBuffer_[kReadCapacity] = {};
  uint32_t stagingCapacity_ = 0;  // fixed at construction
  Pair* staging_ = nullptr;
  int32_t quietFrames_ = 0;
  size_t accumulationCount_ = 0;
  int32_t* accumulation_ = nullptr;
  int32_t displayWidth_ = 0;
  int32_t displayHeight_ = 0;
  float scale_ = __builtin_nanf("");
};

}  // namespace halverd
