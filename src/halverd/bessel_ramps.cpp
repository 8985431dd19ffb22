#include "halverd/bessel_ramps.h"

#include <bit>

#include "tolvar/dsp/besselsmoother.h"
#include "vexel/core/alloc.h"

namespace halverd {

namespace {

// The 32-byte lanes never leave this file, so how another file would pass them is moot.
#pragma GCC diagnostic ignored "-Wpsabi"

typedef double Lanes __attribute__((vector_size(32)));
typedef float Samples __attribute__((vector_size(16)));
typedef int64_t LaneBits __attribute__((vector_size(32)));

Lanes load(const double* p) {
  Lanes v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
void store(double* p, const Lanes& v) { __builtin_memcpy(p, &v, sizeof v); }
bool sameBits(const Lanes& a, const Lanes& b) {
  const LaneBits d = std::bit_cast<LaneBits>(a) ^ std::bit_cast<LaneBits>(b);
  return (d[0] | d[1] | d[2] | d[3]) == 0;
}

}  // namespace

void BesselRamps::design(float frequencyHz, double sampleRate) {
  tolvar::dsp::BesselSmoother smoother;
  tolvar::dsp::designBesselSmoother(smoother, frequencyHz, sampleRate);
  if (smoother.sectionCount() != 1) vexel::fatalTrap("BesselRamps: the smoother is one section");
  section_ = smoother.section(0);
  const double c[5] = {section_.b0, section_.b1, section_.b2, section_.a1, section_.a2};
  for (int32_t k = 0; k < 5; ++k)
    for (int32_t lane = 0; lane < kLanes; ++lane) spread_[k][lane] = c[k];
  for (int32_t lane = 0; lane < kLanes; ++lane) x1_[lane] = x2_[lane] = y1_[lane] = y2_[lane] = 0.0;
  steady_ = false;
}

void BesselRamps::copyLane(int32_t lane, const BesselRamps& from, int32_t fromLane) {
  auto same = [](double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); };
  steady_ = steady_ && same(x1_[lane], from.x1_[fromLane]) && same(x2_[lane], from.x2_[fromLane]) &&
            same(y1_[lane], from.y1_[fromLane]) && same(y2_[lane], from.y2_[fromLane]);
  x1_[lane] = from.x1_[fromLane];
  x2_[lane] = from.x2_[fromLane];
  y1_[lane] = from.y1_[fromLane];
  y2_[lane] = from.y2_[fromLane];
}

void BesselRamps::prime(const float targets[kLanes]) {
  const tolvar::dsp::BiquadSection& s = section_;
  for (int32_t lane = 0; lane < kLanes; ++lane) {
    const double y = double(targets[lane]);
    const double x = y * (1.0 + s.a1 + s.a2) / (s.b0 + s.b1 + s.b2);
    x1_[lane] = x2_[lane] = x;
    y1_[lane] = y2_[lane] = y;
  }
  steady_ = false;
}

void BesselRamps::process(const float targets[kLanes], float* const out[kLanes], int32_t frames) {
  if (frames <= 0) return;
  const Lanes b0 = load(spread_[0]), b1 = load(spread_[1]), b2 = load(spread_[2]);
  const Lanes a1 = load(spread_[3]), a2 = load(spread_[4]);
  const Lanes x = {double(targets[0]), double(targets[1]), double(targets[2]), double(targets[3])};
  Lanes x1 = load(x1_), x2 = load(x2_), y1 = load(y1_), y2 = load(y2_);
  if (steady_ && sameBits(x, x1)) {
    // The state a repeating step left, with the same input: every step repeats it again.
    const Samples held = __builtin_convertvector(y1, Samples);
    for (int32_t lane = 0; lane < kLanes; ++lane)
      for (int32_t j = 0; j < frames; ++j) out[lane][j] = held[lane];
    return;
  }
  Samples y32 = {};
  const int32_t head = frames < 2 ? frames : 2;
  bool repeats = false;
  for (int32_t i = 0; i < head && !repeats; ++i) {
    const Lanes y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    repeats = i == 0 && sameBits(x, x1) && sameBits(x1, x2) && sameBits(y, y1) && sameBits(y1, y2);
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    y32 = __builtin_convertvector(y, Samples);
    for (int32_t lane = 0; lane < kLanes; ++lane) out[lane][i] = y32[lane];
  }
  if (repeats) {
    for (int32_t lane = 0; lane < kLanes; ++lane)
      for (int32_t j = 1; j < frames; ++j) out[lane][j] = y32[lane];
  } else if (frames > 2) {
    // From the third frame on x1 and x2 hold x: the input terms are the same sum each frame.
    const Lanes input = b0 * x + b1 * x + b2 * x;
    for (int32_t i = 2; i < frames; ++i) {
      const Lanes y = input - a1 * y1 - a2 * y2;
      y2 = y1;
      y1 = y;
      y32 = __builtin_convertvector(y, Samples);
      for (int32_t lane = 0; lane < kLanes; ++lane) out[lane][i] = y32[lane];
    }
  }
  store(x1_, x1);
  store(x2_, x2);
  store(y1_, y1);
  store(y2_, y2);
  steady_ = repeats;
}

}  // namespace halverd
