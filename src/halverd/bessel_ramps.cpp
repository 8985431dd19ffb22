/*
 * Runs four second-order recursions toward targets held constant over a block, and skips the
 * arithmetic once the state stops changing. process replays the last output when steady_ is set
 * and the targets match the stored inputs bit for bit; otherwise glide computes the block and
 * decides steady_ afresh. design must come first, as it fills the coefficients that prime and
 * glide use. Whatever else writes the histories has to clear steady_ or prove that it still holds.
 */
#include "halverd/bessel_ramps.h"

#include <bit>

#include "halverd/bessel_ramps_avx2.h"
#include "tolvar/dsp/besselsmoother.h"
#include "vexel/core/alloc.h"
#include "vexel/core/cpu.h"

namespace halverd {

namespace {

// Four lanes as two SSE2 pairs, lanes 0 and 1 then 2 and 3: each lane's operations in the
// scalar order.
typedef double Pair __attribute__((vector_size(16)));
typedef int64_t PairBits __attribute__((vector_size(16)));
struct Lanes {
  Pair p[2];
};

Lanes load(const double* v) {
  Lanes l;
  __builtin_memcpy(&l, v, sizeof l);
  return l;
}
void store(double* v, const Lanes& l) { __builtin_memcpy(v, &l, sizeof l); }
Lanes spreadTargets(const float* t) { return {{Pair{double(t[0]), double(t[1])}, Pair{double(t[2]), double(t[3])}}}; }
// Bits that differ between a and b, all lanes folded into one pair.
PairBits moved(const Lanes& a, const Lanes& b) {
  // Bits are compared, not values: 0.0 and -0.0 count as different, and a NaN matches itself if
  // its bits do.
  return (std::bit_cast<PairBits>(a.p[0]) ^ std::bit_cast<PairBits>(b.p[0])) |
         (std::bit_cast<PairBits>(a.p[1]) ^ std::bit_cast<PairBits>(b.p[1]));
}
bool none(PairBits d) { return (d[0] | d[1]) == 0; }
void storeFrame(const Lanes& y, float* const out[4], int32_t i) {
  out[0][i] = float(y.p[0][0]);
  out[1][i] = float(y.p[0][1]);
  out[2][i] = float(y.p[1][0]);
  out[3][i] = float(y.p[1][1]);
}

// Frames 2 .. frames - 1 on the constant input terms: y = input - a1 y1 - a2 y2.
void steps(const Lanes& input, const Lanes& a1, const Lanes& a2, Lanes& y1, Lanes& y2, float* const out[4],
           int32_t frames) {
  // Starts at 2 because glide has already stored frames 0 and 1 with the full formula.
  for (int32_t i = 2; i < frames; ++i) {
    Lanes y;
    for (int h = 0; h < 2; ++h) y.p[h] = input.p[h] - a1.p[h] * y1.p[h] - a2.p[h] * y2.p[h];
    y2 = y1;
    y1 = y;
    storeFrame(y, out, i);
  }
}

}  // namespace

void BesselRamps::design(float frequencyHz, double sampleRate) {
  tolvar::dsp::BesselSmoother smoother;
  tolvar::dsp::designBesselSmoother(smoother, frequencyHz, sampleRate);
  if (smoother.sectionCount() != 1) vexel::fatalTrap("BesselRamps: the smoother is one section");
  section_ = smoother.section(0);
  // glide relies on this order: spread_[0] to spread_[2] are the b terms, spread_[3] is a1 and
  // spread_[4] a2.
  const double c[5] = {section_.b0, section_.b1, section_.b2, section_.a1, section_.a2};
  for (int32_t k = 0; k < 5; ++k)
    for (int32_t lane = 0; lane < kLanes; ++lane) spread_[k][lane] = c[k];
  for (int32_t lane = 0; lane < kLanes; ++lane) x1_[lane] = x2_[lane] = y1_[lane] = y2_[lane] = 0.0;
  steady_ = false;
}

void BesselRamps::copyLane(int32_t lane, const BesselRamps& from, int32_t fromLane) {
  auto same = [](double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); };
  // The steady state survives only if the incoming history has the very bits this lane already
  // held; any other history may still be moving.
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
    // Solves the recursion for a constant output, so the b terms must not sum to zero. With a1 =
    // -1, a2 = 0.25, a b sum of 0.5 and target 2, x is 2 * 0.25 / 0.5 = 1, and the next step gives
    // 0.5 + 2 - 0.5 = 2 again.
    const double x = y * (1.0 + s.a1 + s.a2) / (s.b0 + s.b1 + s.b2);
    x1_[lane] = x2_[lane] = x;
    y1_[lane] = y2_[lane] = y;
  }
  // Rounding may still move the first step, so glide has to confirm the rest state.
  steady_ = false;
}

void BesselRamps::process(const float targets[kLanes], float* const out[kLanes], int32_t frames) {
  if (frames <= 0) return;
  const Lanes x = spreadTargets(targets);
  // Comparing with x1_ is enough, since x2_ has the same bits while steady_ is set.
  if (steady_ && none(moved(x, load(x1_)))) {
    // The state a repeating step left, with the same input: every step repeats it again.
    const Lanes y1 = load(y1_);
    for (int32_t j = 0; j < frames; ++j) storeFrame(y1, out, j);
    return;
  }
  glide(targets, out, frames);
}

void BesselRamps::glide(const float targets[kLanes], float* const out[kLanes], int32_t frames) {
  const Lanes x = spreadTargets(targets);
  const Lanes b0 = load(spread_[0]), b1 = load(spread_[1]), b2 = load(spread_[2]);
  const Lanes a1 = load(spread_[3]), a2 = load(spread_[4]);
  Lanes x1 = load(x1_), x2 = load(x2_), y1 = load(y1_), y2 = load(y2_);
  const int32_t head = frames < 2 ? frames : 2;
  bool repeats = false;
  for (int32_t i = 0; i < head && !repeats; ++i) {
    Lanes y;
    for (int h = 0; h < 2; ++h)
      y.p[h] = b0.p[h] * x.p[h] + b1.p[h] * x1.p[h] + b2.p[h] * x2.p[h] - a1.p[h] * y1.p[h] - a2.p[h] * y2.p[h];
    // Tested before the shift below, while x1 and y1 are still the previous frame's. All four
    // pairs must match: then the step leaves the state it started from, and the following ones
    // must too.
    repeats = i == 0 && none(moved(x, x1) | moved(x1, x2) | moved(y, y1) | moved(y1, y2));
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    storeFrame(y, out, i);
  }
  if (repeats) {
    for (int32_t j = 1; j < frames; ++j) storeFrame(y1, out, j);
  } else if (frames > 2) {
    // From the third frame on x1 and x2 hold x: the input terms are the same sum each frame.
    Lanes input;
    // Summed term by term as in the full formula; factoring x out could round differently.
    for (int h = 0; h < 2; ++h) input.p[h] = b0.p[h] * x.p[h] + b1.p[h] * x.p[h] + b2.p[h] * x.p[h];
    if (vexel::cpu::simdLevel() == vexel::cpu::SimdLevel::Avx2) {
      double inputs[kLanes];
      store(inputs, input);
      // The kernel advances the member arrays, so the locals are reloaded after it for the common
      // stores at the end.
      store(y1_, y1);
      store(y2_, y2);
      rampStepsAvx2(inputs, spread_[3], spread_[4], y1_, y2_, out, 2, frames);
      y1 = load(y1_);
      y2 = load(y2_);
    } else {
      steps(input, a1, a2, y1, y2, out, frames);
    }
  }
  store(x1_, x1);
  store(x2_, x2);
  store(y1_, y1);
  store(y2_, y2);
  // Only frame 0 is tested, so a block that settles midway is recognised by the next one.
  steady_ = repeats;
}

}  // namespace halverd
