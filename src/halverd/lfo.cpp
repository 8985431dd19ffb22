/*
 * Produces a modulation value for one of ten waveforms from a phase in radians that is carried
 * from block to block. The same position is held twice: phase_ is wrapped and shapes the periodic
 * waves, while accumulated_ keeps running so that the random waves know which cycle they are in.
 * advance moves both and syncToTransport overwrites both; valueAt changes nothing. reset must come
 * first, since it sets the increment that advance multiplies by.
 */
#include "halverd/lfo.h"

#include <array>
#include <cmath>

#include "tolvar/dsp/ieeemath.h"
#include "vexel/core/alloc.h"
#include "vexel/core/convert.h"
#include "vexel/core/math.h"

namespace ieee = tolvar::dsp::ieee;

namespace halverd {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kThirdPi = 1.0471975511965979;
constexpr double kTwoPi = 6.283185307179586;

// 1024 levels spread evenly over (-1, 1), in a scrambled order (an odd multiplier makes
// the index map a bijection), with the entries read first after a reset fixed.
constexpr std::array<float, 1024> makeRandomTable() {
  std::array<float, 1024> t{};
  for (uint32_t k = 0; k < 1024; ++k) {
    // For example k = 6 gives 2435, masked to slot 387, and the level (775 - 1024) / 1024, about
    // -0.243.
    uint32_t slot = (k * 389u + 101u) & 1023u;
    t[k] = float(2 * int32_t(slot) + 1 - 1024) / 1024.0f;
  }
  // These and the four below replace computed levels at 0 to 5 and 751 to 754, so the finished
  // table is no longer an exact permutation.
  const float head[] = {-0.14904f, 0.191423f, 0.651006f, 0.698109f, -0.536717f, -0.107812f};
  for (int k = 0; k < 6; ++k) t[size_t(k)] = head[k];
  const float afterReset[] = {0.175283f, -0.276467f, 0.337342f, 0.434996f};
  for (int k = 0; k < 4; ++k) t[size_t(751 + k)] = afterReset[k];
  return t;
}
constexpr std::array<float, 1024> kRandomTable = makeRandomTable();

// The mask wraps negative sums too: -1 reads entry 1023. The sign is dropped because valueAt sets
// it from the cycle's parity.
float tableMagnitude(int32_t tableOffset, int32_t cycle) {
  return std::fabs(kRandomTable[uint32_t(vexel::wrappingAdd(tableOffset, cycle)) & 1023u]);
}

// The whole cycles below a count, saturated to 32 bits as vexel::saturateFloor does; in
// range without the library's floor (a call without SSE4.1).
int32_t cycleOf(double cycles) {
  // Written as a negated range so that NaN also takes the library path instead of the cast.
  if (!(cycles > -2147483648.0 && cycles < 2147483648.0)) return vexel::saturateFloor<int32_t>(cycles);
  const int64_t whole = int64_t(cycles);
  // The cast truncates toward zero, so -2.5 becomes -2 and is lowered to -3.
  return int32_t(double(whole) > cycles ? whole - 1 : whole);
}

}  // namespace

void LFO::reset(float sampleRate) {
  phaseIncrement_ = float(kTwoPi / double(sampleRate));
  phase_ = 0.0f;
  accumulated_ = 0.0;
  tableOffset_ = kTableOffsetAtReset;
}

float LFO::valueAt(int32_t waveform, float offset) const {
  if (waveform < 0 || waveform >= kLFOWaveCount) vexel::fatalTrap("LFO: waveform outside 0 to 9");
  const float theta = phase_ + offset;
  const double th = double(theta);
  float v = 0.0f;
  switch (LFOWave(waveform)) {
    case LFOWave::Sine:
    case LFOWave::HalfSine: {
      // The quarter-turn shift starts the cycle at -1 and puts the peak at phase pi.
      v = float(ieee::sin(th - kHalfPi));
      if (LFOWave(waveform) == LFOWave::HalfSine && !(v >= 0.0f)) v = 0.0f;
      break;
    }
    case LFOWave::Triangle:
    case LFOWave::TriPow2: {
      float t = float(vexel::normalizePhase(th - kPi));
      v = float(1.0 - std::fabs(double(t)) / kHalfPi);
      // Squaring folds the negative half up: phases 0 and pi both give 1, and pi / 2 gives 0.
      if (LFOWave(waveform) == LFOWave::TriPow2) v = v * v;
      break;
    }
    case LFOWave::Square:
      v = float(vexel::normalizePhase(th)) > 0.0f ? -1.0f : 1.0f;
      break;
    case LFOWave::Pwm25:
      v = double(float(vexel::normalizePhase(th))) <= -kHalfPi ? 1.0f : -1.0f;
      break;
    case LFOWave::Triplet: {
      double t = double(float(vexel::normalizePhase(th)));
      v = t > kThirdPi ? -1.0f : (t > -kThirdPi ? 0.0f : 1.0f);
      break;
    }
    case LFOWave::Saw:
      v = float(double(float(vexel::normalizePhase(th + kPi))) / kPi);
      break;
    case LFOWave::RandomSmooth:
    case LFOWave::RandomRaw: {
      // floor, not truncation: a negative host position gives negative cycles.
      const double cycles = (double(offset) + accumulated_) / kTwoPi;
      const int32_t i = cycleOf(cycles);
      const float c = tableMagnitude(tableOffset_, i);
      const float sign = (i & 1) ? -1.0f : 1.0f;
      if (LFOWave(waveform) == LFOWave::RandomRaw) {
        v = sign * c;
        break;
      }
      float f = float(cycles - double(i));
      f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);  // only cycle counts beyond 32 bits leave [0, 1)
      const float s = f * f * (3.0f - 2.0f * f);
      const float n = tableMagnitude(tableOffset_, vexel::wrappingAdd(i, int32_t(1)));
      // The next cycle has the opposite sign, hence the minus. At f = 1 this reaches -sign * n,
      // exactly where the next cycle starts, so the curve has no jump.
      v = sign * ((1.0f - s) * c - s * n);
      break;
    }
  }
  // A non-finite phase or offset has no waveform value; the modulation then rests at 0.
  return std::isfinite(v) ? v : 0.0f;
}

void LFO::advance(int32_t frames, float rateHz) {
  const float increment = float(frames) * rateHz * phaseIncrement_;
  // Tested before either member changes, so one bad rate cannot spoil the phase for good.
  if (!std::isfinite(increment)) return;
  phase_ = vexel::normalizePhase(phase_ + increment);
  accumulated_ += double(increment);
}

void LFO::syncToTransport(int64_t positionSamples, double inverseSampleRate, double tempoBpm, double cyclesPerBeat) {
  const double beats = (double(positionSamples) * inverseSampleRate + 0.034894) / 60.0 * tempoBpm;
  // One cycle is 2 pi: at 120 BPM and 0.5 cycles per beat, each further second adds two beats and
  // so one full cycle.
  const float accumulated = float(cyclesPerBeat * ((beats + beats) * kPi));
  if (!std::isfinite(accumulated)) return;
  accumulated_ = double(accumulated);
  phase_ = float(vexel::normalizePhase(accumulated_));
}

}  // namespace halverd
