/*
 * Keeps a resampled copy of a stacked strip and fills it one band at a time. A size change
 * reallocates the copy and clears the per-frame flags. Asking for a frame then resamples its band
 * only while its flag is clear, so frames that are not shown cost no resampling.
 */
#include "vexel/flatwidgets/filmstrip.h"

#include <algorithm>
#include <cmath>

#include "vexel/core/alloc.h"
#include "vexel/core/convert.h"
#include "vexel/graphics/picture.h"
#include "vexel/graphics/resize_kernels.h"

namespace vexel::flatwidgets {

FilmStrip::FilmStrip(const OwnedImage<RGBA8>* source, int32_t frameCount, int32_t layout, int32_t dataType)
    : source_(source), frameCount_(frameCount), layout_(layout), dataType_(dataType) {
  if (frameCount < 1) fatalTrap("film strip without frames");
  ready_.resize(size_t(frameCount));
  for (uint8_t& r : ready_) r = 0;
}

void FilmStrip::reflow(int32_t width, int32_t height) {
  const int32_t w = std::max(0, width), h = std::max(0, height);
  if (fitted_.width == w && fitted_.height == h * frameCount_) return;
  fitted_.setSize(w, h * frameCount_);
  for (uint8_t& r : ready_) r = 0;
}

ImageRef<RGBA8> FilmStrip::frame(int32_t i) {
  const int32_t fh = frameHeight();
  const ImageRef<RGBA8> band = fitted_.view().crop({0, i * fh, fitted_.width, (i + 1) * fh});
  if (ready_[size_t(i)] == 0) {
    // Integer division drops leftover rows: a source 100 high with 3 frames gives bands of 33, and
    // the last row is not read.
    const int32_t sh = source_->height / frameCount_;
    const ImageRef<RGBA8> from = source_->view().crop({0, i * sh, source_->width, (i + 1) * sh});
    graphics::fitPicture(from, band, layout_, dataType_, graphics::ResizeFilter::mks2013Blend);
    ready_[size_t(i)] = 1;
  }
  return band;
}

// With 5 frames, 0.6 gives 4 x 0.6 = 2.4 and so frame 2.
int32_t FilmStrip::frameFor(double normalized) const {
  // std::round takes halves away from zero; NaN saturates to 0.
  return std::clamp(saturateRound<int32_t>(float(frameCount_ - 1) * float(normalized)), 0, frameCount_ - 1);
}

}  // namespace vexel::flatwidgets
