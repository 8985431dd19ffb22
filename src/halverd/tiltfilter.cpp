/*
 * Tilts the balance between low and high frequencies of stereo audio by splitting off a low band
 * with a one-pole filter and scaling the two bands separately. A block first turns the tilt into
 * gain targets, then writes a gliding gain per frame into two buffers, then filters with them.
 * reset must come first, as it sets the coefficients and sizes the buffers. Two filters whose
 * glides match can run as a pair: the leader computes the gains for both, and part hands its glide
 * back to the second before either works alone.
 */
#include "halverd/tiltfilter.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "halverd/finite.h"
#include "halverd/tiltfilter_avx2.h"
#include "tolvar/dsp/ieeemath.h"
#include "vexel/core/alloc.h"
#include "vexel/core/cpu.h"
#include "vexel/core/guard.h"

namespace ieee = tolvar::dsp::ieee;

namespace halverd {

namespace {

constexpr double kCornerRadians = 4084.070449666731;  // 2 pi 650
constexpr float kTiltToExponent = 0.050171666f;
// Four times the reachable tilt; keeps the band gains finite for any input.
constexpr float kTiltLimit = 48.0f;

struct Offsets {
  float low, high;
};

// Returns gains minus 1, so a tilt of 0 gives 0 for both bands. One band is cut with five times
// the exponent that raises the other: tilt 6 gives about -0.778 for the low band and 0.351 for the
// high.
Offsets targetOffsets(float tilt) {
  float t = clampFinite(tilt, -kTiltLimit, kTiltLimit);
  float low = t > 0.0f ? -5.0f * t : -t;
  float high = t > 0.0f ? t : 5.0f * t;
  return {float(ieee::expm1(double(low * kTiltToExponent))), float(ieee::expm1(double(high * kTiltToExponent)))};
}

// The two gain glides side by side in vector lanes (0 low, 1 high), each lane the steps of
// SnappingSmoother::step: unchanged at a difference of 0, onto the target within 1e-10 or
// where a step stalls, else one step.
void glideGains(tolvar::dsp::SnappingSmoother& lowGlide, tolvar::dsp::SnappingSmoother& highGlide, Offsets target,
                double* low, double* high, int32_t frames) {
  typedef float Lanes __attribute__((vector_size(16)));
  typedef int32_t LaneMask __attribute__((vector_size(16)));
  const Lanes t = {target.low, target.high, 0.0f, 0.0f};
  const Lanes c = {lowGlide.coefficient(), highGlide.coefficient(), 0.0f, 0.0f};
  const Lanes tiny = {1e-10f, 1e-10f, 1e-10f, 1e-10f};
  const LaneMask magnitude = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
  Lanes v = {lowGlide.value(), highGlide.value(), 0.0f, 0.0f};
  const Lanes start = t - v;
  if (start[0] == 0.0f && start[1] == 0.0f) {
    // Both on their targets: every step leaves them there.
    for (int32_t i = 0; i < frames; ++i) {
      low[i] = double(v[0]);
      high[i] = double(v[1]);
    }
    return;
  }
  for (int32_t i = 0; i < frames; ++i) {
    const Lanes d = t - v;
    const Lanes next = v + d * c;
    // Clearing the sign bit gives the absolute value in both lanes without a branch.
    const Lanes size = std::bit_cast<Lanes>(std::bit_cast<LaneMask>(d) & magnitude);
    const Lanes moved = ((size < tiny) | (next == v)) ? t : next;
    v = d == 0.0f ? v : moved;
    low[i] = double(v[0]);
    high[i] = double(v[1]);
  }
  // The glide ran on local lanes, so its end is stored back here for the next block to continue
  // from.
  lowGlide.jumpTo(v[0]);
  highGlide.jumpTo(v[1]);
}

}  // namespace

void TiltFilter::reset(float sampleRate, int32_t maxFrames) {
  if (maxFrames < 0) vexel::fatalTrap("TiltFilter: negative maxFrames");
  // Ends a pairing before the smoothers change, since a partner may still depend on this filter's
  // glide.
  part();
  lowLeft_ = 0.0;
  lowRight_ = 0.0;
  // Three times the rate, not two: the corner lands near 434 Hz rather than 650 Hz.
  const double k = double(3.0f * sampleRate);
  const double d = 1.0 / (kCornerRadians + k);
  // The numerator is twice kCornerRadians, so the two coefficients add up to 1 and a constant
  // input passes the low band at full level. At 48000 Hz they are about 0.0552 and 0.9448.
  inputCoefficient_ = 8168.140899333462 * d;
  feedbackCoefficient_ = (k - kCornerRadians) * d;
  lowSmoother_.reset(0.0f, 0.02f, sampleRate);
  highSmoother_.reset(0.0f, 0.02f, sampleRate);
  fresh_ = true;
  if (maxFrames == 0) {
    release();
  } else {
    lowGains_.resize(size_t(maxFrames));
    highGains_.resize(size_t(maxFrames));
  }
}

void TiltFilter::release() {
  part();
  lowGains_.release();
  highGains_.release();
}

void TiltFilter::fillGains(float tilt, int32_t frames) {
  const uint32_t bits = std::bit_cast<uint32_t>(tilt);
  // Comparing bits skips the two expm1 calls while the tilt stays the same, and works for a NaN
  // too, which would differ from itself as a float.
  if (fresh_ || bits != targets_.tiltBits) {
    const Offsets o = targetOffsets(tilt);
    targets_ = {bits, o.low, o.high};
  }
  const Offsets target = {targets_.low, targets_.high};
  // The first block after a reset starts on its target instead of gliding up from 0.
  if (fresh_) {
    lowSmoother_.jumpTo(target.low);
    highSmoother_.jumpTo(target.high);
    fresh_ = false;
  }
  glideGains(lowSmoother_, highSmoother_, target, lowGains_.data(), highGains_.data(), frames);
}

void TiltFilter::process(float* left, float* right, float tilt, int32_t frames) {
  if (frames <= 0) return;
  // Must precede fillGains: the second filter of a pair has out-of-date smoothers until part
  // copies the leader's.
  part();
  frames = vexel::guardRange(frames, 1, int32_t(lowGains_.size()), "TiltFilter: block longer than the reset's maxFrames");
  fillGains(tilt, frames);
  float* channels[2] = {left, right};
  double* lows[2] = {&lowLeft_, &lowRight_};
  filterLanes<1>(channels, lows, frames);
}

void TiltFilter::part() {
  if (!partner_) return;
  // Either partner may call this, and leads_ tells which one holds the current glide. The low-band
  // states need no copying, as processPair writes them to their own filters.
  TiltFilter& first = leads_ ? *this : *partner_;
  TiltFilter& second = leads_ ? *partner_ : *this;
  // The second filter's glide is what its own blocks would have left.
  second.lowSmoother_ = first.lowSmoother_;
  second.highSmoother_ = first.highSmoother_;
  second.targets_ = first.targets_;
  first.partner_ = second.partner_ = nullptr;
  first.leads_ = false;
}

// Bitwise equality ensures that one set of gains serves both filters exactly. targets_ can be left
// out because it follows from the tilt, which the pair shares.
bool TiltFilter::glidesLike(const TiltFilter& other) const {
  auto same = [](float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); };
  return fresh_ == other.fresh_ && lowGains_.size() == other.lowGains_.size() &&
         std::bit_cast<uint64_t>(inputCoefficient_) == std::bit_cast<uint64_t>(other.inputCoefficient_) &&
         std::bit_cast<uint64_t>(feedbackCoefficient_) == std::bit_cast<uint64_t>(other.feedbackCoefficient_) &&
         same(lowSmoother_.value(), other.lowSmoother_.value()) && same(highSmoother_.value(), other.highSmoother_.value()) &&
         same(lowSmoother_.coefficient(), other.lowSmoother_.coefficient()) &&
         same(highSmoother_.coefficient(), other.highSmoother_.coefficient());
}

void TiltFilter::processPair(TiltFilter& first, float* firstLeft, float* firstRight, TiltFilter& second,
                             float* secondLeft, float* secondRight, float tilt, int32_t frames) {
  if (frames <= 0) return;
  const bool paired = first.partner_ == &second && first.leads_;
  // An existing pair with the same leader skips the comparison, which would fail once the leader's
  // smoothers had moved on alone.
  if (!paired) {
    first.part();
    second.part();
    if (!first.glidesLike(second)) {
      first.process(firstLeft, firstRight, tilt, frames);
      second.process(secondLeft, secondRight, tilt, frames);
      return;
    }
  }
  frames = vexel::guardRange(frames, 1, int32_t(first.lowGains_.size()), "TiltFilter: block longer than the reset's maxFrames");
  first.fillGains(tilt, frames);
  // The second filter's fillGains does not run, so its flag is cleared here; otherwise it would
  // jump to the target after parting.
  second.fresh_ = false;
  first.partner_ = &second;
  second.partner_ = &first;
  first.leads_ = true;
  float* channels[4] = {firstLeft, firstRight, secondLeft, secondRight};
  double* lows[4] = {&first.lowLeft_, &first.lowRight_, &second.lowLeft_, &second.lowRight_};
  if (vexel::cpu::simdLevel() == vexel::cpu::SimdLevel::Avx2) {
    tiltFourAvx2(channels, lows, first.lowGains_.data(), first.highGains_.data(), first.inputCoefficient_,
                 first.feedbackCoefficient_, frames);
  } else {
    first.filterLanes<2>(channels, lows, frames);
  }
}

// P is the number of stereo pairs, one for process and two for processPair. Left and right share a
// vector, and the states stay in locals until the loop ends.
template <int32_t P>
void TiltFilter::filterLanes(float* const* channels, double* const* lowPass, int32_t frames) const {
  typedef double Pair __attribute__((vector_size(16)));
  const double* low = lowGains_.data();
  const double* high = highGains_.data();
  const Pair a = {inputCoefficient_, inputCoefficient_}, b = {feedbackCoefficient_, feedbackCoefficient_};
  const Pair tiny = {1e-10, 1e-10};
  Pair lp[P];
  for (int32_t p = 0; p < P; ++p) lp[p] = Pair{*lowPass[2 * p], *lowPass[2 * p + 1]};
  for (int32_t i = 0; i < frames; ++i) {
    const Pair lowGain = {low[i], low[i]}, highGain = {high[i], high[i]};
    for (int32_t p = 0; p < P; ++p) {
      float* l = channels[2 * p];
      float* r = channels[2 * p + 1];
      const Pair x = {double(l[i]), double(r[i])};
      // The +1e-10 -1e-10 pair rounds a decaying state to zero instead of into denormals.
      lp[p] = b * lp[p] + a * x;
      lp[p] += tiny;
      lp[p] -= tiny;
      // The gains are offsets from 1, so the input is added once more; with both at 0 and a finite
      // state, the output equals the input.
      const Pair y = ((x - lp[p]) * highGain) + ((lowGain * lp[p]) + x);
      l[i] = float(y[0]);
      r[i] = float(y[1]);
    }
  }
  // An overflowed state starts again from silence.
  for (int32_t p = 0; p < P; ++p)
    for (int32_t c = 0; c < 2; ++c) *lowPass[2 * p + c] = std::isfinite(lp[p][c]) ? lp[p][c] : 0.0;
}

}  // namespace halverd
