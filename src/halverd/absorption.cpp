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
  storage_.resize(kBandCount * kMaxBlock);
  for (float& v : storage_) v = 0.0f;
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

void BandSplitter::process(const float* in, float* out, int32_t count) {
  float* b[kBandCount];
  for (int k = 0; k < kBandCount; ++k) b[k] = band(k);
  SosHistory* split = splitHistory_.data();
  SosHistory* ap = allPassHistory_.data();
  const int n = count;

  // Halves at crossover 3, each phase-matched to the crossovers of the other half.
  runSos(highPass_[3], split[0], in, b[4], n);
  runSos(lowPass_[3], split[1], in, b[0], n);
  runSos(allPass_[0], ap[0], b[4], b[4], n);
  runSos(allPass_[1], ap[1], b[4], b[4], n);
  runSos(allPass_[2], ap[2], b[4], b[4], n);
  runSos(allPass_[4], ap[3], b[0], b[0], n);
  runSos(allPass_[5], ap[4], b[0], b[0], n);
  runSos(allPass_[6], ap[5], b[0], b[0], n);
  // Quarters at crossovers 1 and 5.
  runSos(highPass_[1], split[2], b[0], b[2], n);
  runSos(lowPass_[1], split[3], b[0], b[0], n);
  runSos(highPass_[5], split[4], b[4], b[6], n);
  runSos(lowPass_[5], split[5], b[4], b[4], n);
  runSos(allPass_[2], ap[6], b[0], b[0], n);
  runSos(allPass_[0], ap[7], b[2], b[2], n);
  runSos(allPass_[6], ap[8], b[4], b[4], n);
  runSos(allPass_[4], ap[9], b[6], b[6], n);
  // Octaves at crossovers 0, 2, 4 and 6.
  runSos(highPass_[0], split[6], b[0], b[1], n);
  runSos(lowPass_[0], split[7], b[0], b[0], n);
  runSos(highPass_[2], split[8], b[2], b[3], n);
  runSos(lowPass_[2], split[9], b[2], b[2], n);
  runSos(highPass_[4], split[10], b[4], b[5], n);
  runSos(lowPass_[4], split[11], b[4], b[4], n);
  runSos(highPass_[6], split[12], b[6], b[7], n);
  runSos(lowPass_[6], split[13], b[6], b[6], n);

  for (int i = 0; i < n; ++i) {
    float sum = b[0][i] * gains_[0];
    for (int k = 1; k < kBandCount; ++k) sum += b[k][i] * gains_[k];
    out[i] = sum;
  }
  runSos(outputPole_, outputHistory_, out, out, n);
}

}  // namespace halverd
