/*
 * Plots stereo sound as a dark trace, side (left minus right) across and mid (left plus right)
 * down. pushSamples copies the audio thread's frames through staging_ into the timed FIFO;
 * onAnimate takes out what is due, turns it into side and mid in readBuffer_ and asks for a
 * repaint. drawRaw then halves the densities kept in accumulation_, has plot add the new trace and
 * darkens the image by the result. onReflow sizes that buffer, and drawRaw paints nothing unless
 * it matches the display.
 */
#include "halverd/phasedisplay.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "vexel/core/alloc.h"
#include "vexel/core/convert.h"

namespace halverd {

using vexel::saturateCast;
using vexel::gui::ImageRef;
using vexel::gui::IntRect;
using vexel::gui::RGBA8;

namespace {

constexpr float kDesignWidth = 128.0f;
constexpr int32_t kFullCap = 280000;  // 68 levels of red and green once shifted to bytes

uint8_t subtractSaturated(uint8_t v, int32_t amount) { return uint8_t(std::max(0, int32_t(v) - amount)); }

// Darkens a row by its densities: red and green by density >> 12, blue by three quarters
// of that, alpha untouched. Four pixels a step with byte-saturating subtraction; the
// amounts fit a byte, since densities lie between 0 and the full cap.
void darkenRow(RGBA8* row, const int32_t* density, int32_t count) {
  static_assert(kFullCap >> 12 < 256);
  int32_t x = 0;
  for (; x + 4 <= count; x += 4) {
    const __m128i m = _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(density + x)), 12);
    // Three quarters as (m + 2m) >> 2: 68 gives 204 >> 2 = 51.
    const __m128i blue = _mm_srli_epi32(_mm_add_epi32(m, _mm_slli_epi32(m, 1)), 2);
    // Per pixel the bytes (m, m, blue, 0).
    const __m128i amount = _mm_or_si128(_mm_or_si128(m, _mm_slli_epi32(m, 8)), _mm_slli_epi32(blue, 16));
    __m128i* p = reinterpret_cast<__m128i*>(row + x);
    _mm_storeu_si128(p, _mm_subs_epu8(_mm_loadu_si128(p), amount));
  }
  for (; x < count; ++x) {
    const int32_t m = density[x] >> 12;
    row[x] = {subtractSaturated(row[x].r, m), subtractSaturated(row[x].g, m), subtractSaturated(row[x].b, (3 * m) >> 2),
              row[x].a};
  }
}

// Halves every density, four at a time (an arithmetic shift, as the scalar tail).
void fadeByHalf(int32_t* density, size_t count) {
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128i* p = reinterpret_cast<__m128i*>(density + i);
    _mm_storeu_si128(p, _mm_srai_epi32(_mm_loadu_si128(p), 1));
  }
  for (; i < count; ++i) density[i] >>= 1;
}

}  // namespace

// staging_ is allocated here, ahead of the audio thread's use. A largestChunk of 0 or less falls
// back to kDefaultStaging.
PhaseDisplay::PhaseDisplay(vexel::gui::UIContext* context, int32_t largestChunk)
    : UIElement(context, vexel::gui::ElementFlags::raw | vexel::gui::ElementFlags::animated) {
  feed_.initialize(kFeedCapacity, kFeedSubsampling);
  stagingCapacity_ = largestChunk > 0 ? uint32_t(largestChunk) : kDefaultStaging;
  staging_ = static_cast<Pair*>(vexel::mallocOrDie(size_t(stagingCapacity_) * sizeof(Pair)));
}

PhaseDisplay::~PhaseDisplay() {
  std::free(staging_);
  std::free(accumulation_);
}

void PhaseDisplay::pushSamples(const float* left, const float* right, int32_t frames, float sampleRate) {
  const uint32_t n = frames > 0 ? uint32_t(frames) : 0;
  // A chunk longer than the staging goes in pieces: the audio thread never allocates.
  for (uint32_t done = 0; done < n;) {
    const uint32_t piece = std::min(n - done, stagingCapacity_);
    for (uint32_t i = 0; i < piece; ++i) staging_[i] = {left[done + i], right[done + i]};
    feed_.pushData(staging_, piece, sampleRate);
    done += piece;
  }
}

// From here on a is side and b is mid. A non-zero sample restarts the quiet count; once that
// reaches kQuietFramesDrawn, repaint requests stop until sound returns.
void PhaseDisplay::onAnimate(double dt, double) {
  pairsRead_ = int32_t(feed_.readOldestAndDrop(kReadCapacity, readBuffer_, dt, 0));
  bool sound = false;
  for (int32_t i = 0; i < pairsRead_; ++i) {
    const float l = readBuffer_[i].a, r = readBuffer_[i].b;
    if (l != 0.0f || r != 0.0f) sound = true;
    readBuffer_[i] = {l - r, l + r};
  }
  if (sound) quietFrames_ = 0;
  if (quietFrames_ < kQuietFramesDrawn) {
    setDirtyWhole(vexel::gui::UpdateKind::raw);
    ++quietFrames_;
  }
}

// Cells are laid out by the current width, so old contents are cleared. With no cells, or when
// realloc fails and leaves the old block allocated, that block is freed and the count becomes 0.
void PhaseDisplay::onReflow() {
  displayWidth_ = width();
  displayHeight_ = height();
  scale_ = float(displayWidth_) / kDesignWidth;
  const size_t cells = size_t(std::max(0, displayWidth_)) * size_t(std::max(0, displayHeight_));
  void* grown = cells == 0 ? nullptr : std::realloc(accumulation_, cells * sizeof(int32_t));
  if (!grown) std::free(accumulation_);
  accumulation_ = static_cast<int32_t*>(grown);
  accumulationCount_ = grown ? cells : 0;
  if (grown) std::memset(accumulation_, 0, cells * sizeof(int32_t));
}

void PhaseDisplay::plot(int32_t cap, float peak) {
  const int32_t w = displayWidth_, h = displayHeight_;
  // Scales to the loudest pair: its length sqrt(peak) becomes 0.9 x 64 = 57.6 pixels at scale 1,
  // within the half width of 63.5.
  const float k = scale_ * 64.0f * (0.9f / std::sqrt(peak));
  // Grows with the area, 6 points a line at scale 1 and 24 at scale 2, to keep the density even.
  const int32_t steps = saturateCast<int32_t>(6.0f * scale_ * scale_ + 0.5f);
  if (steps <= 0) return;
  const float stepT = 1.0f / float(steps);
  const float cx = float(w - 1) * 0.5f, cy = float(h - 1) * 0.5f;
  auto deposit = [&](int32_t x, int32_t y, int32_t weight) {
    int32_t& cell = accumulation_[size_t(y) * size_t(w) + size_t(x)];
    // At most 280000 + 65025 before the min, so no overflow. A cap that has dropped also pulls
    // down the cells it touches.
    cell = std::min(cell + weight, cap);
  };
  const Pair* p = readBuffer_;
  // A line leaves out its end point, which the next one starts with, so joints aren't deposited
  // twice.
  for (int32_t i = 0; i + 1 < pairsRead_; ++i) {
    for (int32_t j = 0; j < steps; ++j) {
      const float t = float(j) * stepT;
      const float side = p[i].a + t * (p[i + 1].a - p[i].a);
      const float mid = p[i].b + t * (p[i + 1].b - p[i].b);
      // 24.8 fixed point.
      const int32_t x24_8 = saturateCast<int32_t>((side * k + cx) * 256.0f);
      const int32_t y24_8 = saturateCast<int32_t>((mid * k + cy) * 256.0f);
      // Points outside are held at the border; w - 2 and h - 2 leave room for the neighbour at +
      // 1.
      const int32_t xi = std::clamp(x24_8 >> 8, 0, w - 2), yi = std::clamp(y24_8 >> 8, 0, h - 2);
      const int32_t fx = x24_8 & 255, fy = y24_8 & 255;
      // The four shares add up to 255 x 255 = 65025: fx = 64, fy = 0 puts 48705 here and 16320 to
      // the right.
      deposit(xi, yi, (255 - fx) * (255 - fy));
      deposit(xi + 1, yi, fx * (255 - fy));
      deposit(xi, yi + 1, (255 - fx) * fy);
      deposit(xi + 1, yi + 1, fx * fy);
    }
  }
}

void PhaseDisplay::drawRaw(const ImageRef<RGBA8>& image, int32_t areaCount, const IntRect* areas) {
  float peak = 1e-10f;
  for (int32_t i = 0; i < pairsRead_; ++i) {
    const float power = readBuffer_[i].a * readBuffer_[i].a + readBuffer_[i].b * readBuffer_[i].b;
    if (!std::isfinite(power)) return;  // nothing sensible to scale to: the frame is left alone
    peak = std::max(peak, power);
  }
  // A peak of 1 gives 0 and 0.1 gives -20. The starting 1e-10 keeps the logarithm finite on
  // silence.
  const float levelDb = 8.685889f * std::log(peak);
  if (levelDb < -100.0f) return;

  fadeByHalf(accumulation_, accumulationCount_);
  // Falls linearly from 280000 at -48 to 0 at -98: at -73 it is 140000, which darkens by at most
  // 34 levels.
  const int32_t cap =
      levelDb >= -48.0f ? kFullCap : std::max(0, saturateCast<int32_t>((48.0f + levelDb) * 5600.0f + 280000.0f));
  // The plot reaches the cell pair beside a clamped point, and only a full density buffer
  // has the rows it addresses.
  const int32_t w = displayWidth_, h = displayHeight_;
  const bool sized = w >= 2 && h >= 2 && accumulationCount_ == size_t(w) * size_t(h);
  if (!sized) return;
  plot(cap, peak);

  const IntRect bounds = IntRect{0, 0, image.width, image.height}.intersected({0, 0, w, h});
  for (int32_t i = 0; i < areaCount; ++i) {
    const IntRect area = areas[i].intersected(bounds);
    for (int32_t y = area.y0; y < area.y1; ++y)
      darkenRow(image.row(y) + area.x0, accumulation_ + size_t(y) * size_t(w) + area.x0, area.x1 - area.x0);
  }
}

}  // namespace halverd
