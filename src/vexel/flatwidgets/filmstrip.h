#pragma once
// A film strip shown at an element's size: every frame of the source (stacked top to bottom)
// gets its own band of the fitted strip, resampled only when it is first shown after a size
// change. Only the owning element's drawing and reflow touch it.
#include <cstdint>

#include "vexel/core/vec.h"
#include "vexel/graphics/image.h"

namespace vexel::flatwidgets {

using graphics::ImageRef;
using graphics::IntRect;
using graphics::OwnedImage;
using graphics::RGBA8;

class FilmStrip {
 public:
  // A strip without frames is refused (fatal trap): the frame arithmetic divides by the count.
  // The source is not owned.
  FilmStrip(const OwnedImage<RGBA8>* source, int32_t frameCount, int32_t layout, int32_t dataType);

  // Reallocates for frames of width x height and marks every frame stale; nothing when the
  // size is unchanged.
  void reflow(int32_t width, int32_t height);
  // Brings frame i up to date and returns its band of the fitted strip.
  ImageRef<RGBA8> frame(int32_t i);
  // The frame for a normalized value: (count - 1) x n rounded, kept inside the strip.
  int32_t frameFor(double normalized) const;

  int32_t frameCount() const { return frameCount_; }
  int32_t frameHeight() const { return fitted_.height / frameCount_; }
  bool isReady(int32_t i) const { return ready_[size_t(i)] != 0; }

 private:
  const OwnedImage<RGBA8>* source_;
  int32_t frameCount_;
  int32_t layout_, dataType_;
  OwnedImage<RGBA8> fitted_;
  Vec<uint8_t> ready_;
};

}  // namespace vexel::flatwidgets
