#include "halverd/absorption.h"

#include <cmath>
#include <numbers>

#include "halverd/lcg.h"
#include "vexel/core/alloc.h"

namespace halverd {
namespace {

// Absorption coefficient alpha of the walls, per room and band.
constexpr float kWallAlpha[kRoomCount][kBandCount] = {
    {0.03f, 0.03f, 0.03f, 0.04f, 0.06f, 0.07f, 0.07f, 0.07f},   // Dark
    {0.01f, 0.01f, 0.02f, 0.02f, 0.02f, 0.05f, 0.05f, 0.05f},   // Concrete
    {0.18f, 0.12f, 0.10f, 0.09f, 0.10f, 0.07f, 0.07f, 0.07f},   // Wood
    {0.10f, 0.05f, 0.03f, 0.03f, 0.03f, 0.03f, 0.03f, 0.03f},   // Heaven
    {0.02f, 0.02f, 0.05f, 0.05f, 0.05f, 0.07f, 0.075f, 0.08f},  // Cave
};

// Band edges: geometric means of neighbouring centres.
constexpr float kCrossoverHz[BandSplitter::kCrossovers] = {176.77f, 353.55f, 707.0f, 1414.0f,
                                                           2828.42f, 5656.85f, 11313.7f};

constexpr float kDbToLn = 0.115129255f;  // ln 10 / 20

}  // namespace

namespace absorption {

BandValues roomAbsorption(int room, float order) {
  if (room < 0 || room >= kRoomCount) vexel::fatalTrap("room index out of range");
  BandValues out;
  for (int j = 0; j < kBandCount; ++j) {
    float reflection = 1.0f - kWallAlpha[room][j];
    out[j] = float(std::pow(double(reflection), double(order)));
  }
  return out;
}

BandValues airAttenuation(float temperatureC, float pressureKPa, float humidity) {
  float T = temperatureC + 273.15f;
  float tau = T / 293.15f;
  float pr = pressureKPa / 101.325f;
  // Molar concentration of water vapour from the saturation-pressure formula.
  float C = -6.8346f * std::pow(273.16f / T, 1.261f) + 4.6151f;
  float h = std::pow(10.0f, C) / pr * humidity;
  // Relaxation frequencies of oxygen and nitrogen.
  float frO = pr * (24.0f + 40400.0f * h * (0.02f + h) / (0.391f + h));
  float frN = float(double(pr) / double(std::sqrt(tau)) *
                    (9.0 + 280.0 * double(h) *
                               std::exp(-4.17 * (double(std::pow(tau, -1.0f / 3.0f)) - 1.0))));
  float scale = std::pow(tau, -2.5f);
  float oxygen = 0.01275f * std::exp(-2239.1f / T);
  float nitrogen = 0.1068f * std::exp(-3352.0f / T);
  float classical = 1.84e-11f / pr * std::sqrt(tau);
  BandValues a;
  for (int j = 0; j < kBandCount; ++j) {
    float f = bandCentreHz(j);
    float f2 = f * f;
    float B = scale * (nitrogen / (frN + f2 / frN) + oxygen / (frO + f2 / frO)) + classical;
    a[j] = float(8.685889638065036 * double(f2) * double(B));
  }
  return a;
}

BandValues airAbsorption(float distanceM, float temperatureC, float pressureKPa, float humidity) {
  BandValues a = airAttenuation(temperatureC, pressureKPa, humidity);
  BandValues gain;
  for (int j = 0; j < kBandCount; ++j) gain[j] = std::exp(-a[j] * distanceM * kDbToLn);
  return gain;
}

}  // namespace absorption

void BandSplitter::reset(float sampleRate) {
  sampleRate_ = sampleRate;
  splitHistory_ = {};
  allPassHistory_ = {};
  outputHistory_ = {};
}

void BandSplitter::design(uint32_t seed, float spread) {
  for (int i = 0; i < kCrossovers; ++i) {
    seed = lcgStep(seed);
    float fc = (1.0f + lcgOffset(seed) * spread) * kCrossoverHz[i];
    crossoverHz_[i] = fc;
    double w = 2.0 * std::numbers::pi * double(fc) / double(sampleRate_);
    double s = std::sin(w), c = std::cos(w);
    double a0 = 1.0 + s, a1 = -2.0 * c, a2 = 1.0 - s;  // Q = 0.5
    double lp = (1.0 - c) / 2.0, hp = (1.0 + c) / 2.0;
    lowPass_[i] = normalizedToFloat(lp, 1.0 - c, lp, a0, a1, a2);
    highPass_[i] = normalizedToFloat(hp, -(1.0 + c), hp, a0, a1, a2);
    // Low-pass minus high-pass: (1 - s)/(1 + s) in the analog domain, an all-pass.
    allPass_[i] = normalizedToFloat(lp - hp, (1.0 - c) + (1.0 + c), lp - hp, a0, a1, a2);
  }
}

namespace {

// One sample through a section; the history keeps 64 bits, the output is narrowed.
inline float step(const SosCoefficients& c, SosHistory& h, float in) {
  double x = in;
  double y = c.b0 * x + c.b1 * h.x1 + c.b2 * h.x2 - c.a1 * h.y1 - c.a2 * h.y2;
  h = {x, h.x1, y, h.y1};
  return float(y);
}

}  // namespace

// Sample by sample through the whole tree: the 25 sections' recursions are independent
// of each other within a sample, which lets them overlap instead of waiting on one
// section's feedback at a time. Each section still sees its input in order, so the
// result equals filtering band by band.
void BandSplitter::process(const float* in, float* out, int32_t count) {
  const SosCoefficients *lp = lowPass_.data(), *hp = highPass_.data(), *ap = allPass_.data();
  SosHistory* split = splitHistory_.data();
  SosHistory* comp = allPassHistory_.data();
  for (int32_t i = 0; i < count; ++i) {
    const float x = in[i];
    // Halves at crossover 3, each phase-matched to the crossovers of the other half.
    float b4 = step(hp[3], split[0], x);
    float b0 = step(lp[3], split[1], x);
    b4 = step(ap[2], comp[2], step(ap[1], comp[1], step(ap[0], comp[0], b4)));
    b0 = step(ap[6], comp[5], step(ap[5], comp[4], step(ap[4], comp[3], b0)));
    // Quarters at crossovers 1 and 5.
    float b2 = step(hp[1], split[2], b0);
    b0 = step(lp[1], split[3], b0);
    float b6 = step(hp[5], split[4], b4);
    b4 = step(lp[5], split[5], b4);
    b0 = step(ap[2], comp[6], b0);
    b2 = step(ap[0], comp[7], b2);
    b4 = step(ap[6], comp[8], b4);
    b6 = step(ap[4], comp[9], b6);
    // Octaves at crossovers 0, 2, 4 and 6.
    float b1 = step(hp[0], split[6], b0);
    b0 = step(lp[0], split[7], b0);
    float b3 = step(hp[2], split[8], b2);
    b2 = step(lp[2], split[9], b2);
    float b5 = step(hp[4], split[10], b4);
    b4 = step(lp[4], split[11], b4);
    float b7 = step(hp[6], split[12], b6);
    b6 = step(lp[6], split[13], b6);

    float sum = b0 * gains_[0];
    sum += b1 * gains_[1];
    sum += b2 * gains_[2];
    sum += b3 * gains_[3];
    sum += b4 * gains_[4];
    sum += b5 * gains_[5];
    sum += b6 * gains_[6];
    sum += b7 * gains_[7];
    out[i] = step(outputPole_, outputHistory_, sum);
  }
}

}  // namespace halverd
