#include "halverd/absorption.h"

#include <emmintrin.h>

#include <cmath>
#include <numbers>

#include "halverd/design_frequency.h"
#include "halverd/lcg.h"
#include "tolvar/dsp/ieeemath.h"
#include "vexel/core/alloc.h"
#include "vexel/core/guard.h"

namespace ieee = tolvar::dsp::ieee;

namespace halverd {
namespace {

// Band edges: geometric means of neighbouring centres.
constexpr float kCrossoverHz[BandSplitter::kCrossovers] = {176.77f, 353.55f, 707.0f, 1414.0f,
                                                           2828.42f, 5656.85f, 11313.7f};

constexpr float kDbToLn = 0.115129255f;  // ln 10 / 20

}  // namespace

namespace absorption {

BandValues roomAbsorption(int room, float order) {
  room = vexel::guardRange(room, 0, kRoomCount - 1, "room index out of range");
  BandValues out;
  for (int j = 0; j < kBandCount; ++j) {
    float reflection = 1.0f - kRooms[room].wallAlpha[j];
    out[j] = float(ieee::pow(double(reflection), double(order)));
  }
  return out;
}

BandValues airAttenuation(float temperatureC, float pressureKPa, float humidity) {
  float T = temperatureC + 273.15f;
  float tau = T / 293.15f;
  float pr = pressureKPa / 101.325f;
  // Molar concentration of water vapour from the saturation-pressure formula.
  float C = -6.8346f * ieee::pow(273.16f / T, 1.261f) + 4.6151f;
  float h = ieee::pow(10.0f, C) / pr * humidity;
  // Relaxation frequencies of oxygen and nitrogen.
  float frO = pr * (24.0f + 40400.0f * h * (0.02f + h) / (0.391f + h));
  float frN = float(double(pr) / double(std::sqrt(tau)) *
                    (9.0 + 280.0 * double(h) *
                               ieee::exp(-4.17 * (double(ieee::pow(tau, -1.0f / 3.0f)) - 1.0))));
  float scale = ieee::pow(tau, -2.5f);
  float oxygen = 0.01275f * ieee::exp(-2239.1f / T);
  float nitrogen = 0.1068f * ieee::exp(-3352.0f / T);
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
  return airAbsorption(distanceM, airAttenuation(temperatureC, pressureKPa, humidity));
}

BandValues airAbsorption(float distanceM, const BandValues& attenuationDbPerM) {
  BandValues gain;
  for (int j = 0; j < kBandCount; ++j) gain[j] = ieee::exp(-attenuationDbPerM[j] * distanceM * kDbToLn);
  return gain;
}

}  // namespace absorption

void BandSplitter::reset(float sampleRate) {
  sampleRate_ = sampleRate;
  clearHistory();
}

namespace {

// Which crossover's low-pass (L), high-pass (H) or all-pass (A) each lane of each pair
// runs, in processing order; lane 0 carries bands 4..7, lane 1 bands 0..3.
struct PairRole {
  char kind[2];
  int crossover[2];
};
constexpr PairRole kPairRoles[] = {
    {{'H', 'L'}, {3, 3}},  // split at crossover 3: band 4 | band 0
    {{'A', 'A'}, {0, 4}},  // phase compensation for the other half's crossovers
    {{'A', 'A'}, {1, 5}},
    {{'A', 'A'}, {2, 6}},
    {{'H', 'H'}, {5, 1}},  // band 6 | band 2
    {{'L', 'L'}, {5, 1}},  // band 4 | band 0
    {{'A', 'A'}, {6, 2}},  // band 4 | band 0
    {{'A', 'A'}, {4, 0}},  // band 6 | band 2
    {{'H', 'H'}, {4, 0}},  // band 5 | band 1
    {{'L', 'L'}, {4, 0}},  // band 4 | band 0
    {{'H', 'H'}, {6, 2}},  // band 7 | band 3
    {{'L', 'L'}, {6, 2}},  // band 6 | band 2
};

// One sample through two sections: direct form I in 64 bits, the history keeping 64-bit
// outputs. The sum ends with the new input, ((b1 x1 + b2 x2) - a2 y2 - a1 y1) + b0 x, so
// that a band's path through the tree waits on one product and one sum per section.
// Returns the outputs rounded to 32-bit floats (and widened again), as a band stores them.
template <typename Pair, typename History>
inline __m128d stepPair(const Pair& c, History& h, __m128d x) {
  const __m128d x1 = _mm_loadu_pd(h.x1), x2 = _mm_loadu_pd(h.x2);
  const __m128d y1 = _mm_loadu_pd(h.y1), y2 = _mm_loadu_pd(h.y2);
  __m128d y = _mm_mul_pd(_mm_loadu_pd(c.b1), x1);
  y = _mm_add_pd(y, _mm_mul_pd(_mm_loadu_pd(c.b2), x2));
  y = _mm_sub_pd(y, _mm_mul_pd(_mm_loadu_pd(c.a2), y2));
  y = _mm_sub_pd(y, _mm_mul_pd(_mm_loadu_pd(c.a1), y1));
  y = _mm_add_pd(y, _mm_mul_pd(_mm_loadu_pd(c.b0), x));
  _mm_storeu_pd(h.x2, x1);
  _mm_storeu_pd(h.x1, x);
  _mm_storeu_pd(h.y2, y1);
  _mm_storeu_pd(h.y1, y);
  return _mm_cvtps_pd(_mm_cvtpd_ps(y));
}

inline float lane0(__m128d v) { return float(_mm_cvtsd_f64(v)); }
inline float lane1(__m128d v) { return float(_mm_cvtsd_f64(_mm_unpackhi_pd(v, v))); }

}  // namespace

void BandSplitter::design(uint32_t seed, float spread) { sections_ = designSections(seed, spread, sampleRate_, crossoverHz_); }

BandSplitter::Sections BandSplitter::designSections(uint32_t seed, float spread, float sampleRate,
                                                    std::array<float, kCrossovers>& crossoverHz) {
  SosCoefficients lowPass[kCrossovers], highPass[kCrossovers], allPass[kCrossovers];
  for (int i = 0; i < kCrossovers; ++i) {
    seed = lcgStep(seed);
    float fc = (1.0f + lcgOffset(seed) * spread) * kCrossoverHz[i];
    crossoverHz[i] = fc;
    double w = designOmega(2.0 * std::numbers::pi * double(fc), double(sampleRate));
    double s = ieee::sin(w), c = ieee::cos(w);
    double a0 = 1.0 + s, a1 = -2.0 * c, a2 = 1.0 - s;  // Q = 0.5
    double lp = (1.0 - c) / 2.0, hp = (1.0 + c) / 2.0;
    lowPass[i] = normalizedToFloat(lp, 1.0 - c, lp, a0, a1, a2);
    highPass[i] = normalizedToFloat(hp, -(1.0 + c), hp, a0, a1, a2);
    // Low-pass minus high-pass: (1 - s)/(1 + s) in the analog domain, an all-pass.
    allPass[i] = normalizedToFloat(lp - hp, (1.0 - c) + (1.0 + c), lp - hp, a0, a1, a2);
  }
  Sections sections;
  for (int p = 0; p < kPairs; ++p) {
    for (int lane = 0; lane < 2; ++lane) {
      const PairRole& role = kPairRoles[p];
      const int i = role.crossover[lane];
      const SosCoefficients& c =
          role.kind[lane] == 'L' ? lowPass[i] : role.kind[lane] == 'H' ? highPass[i] : allPass[i];
      SectionPair& pair = sections[size_t(p)];
      pair.b0[lane] = c.b0;
      pair.b1[lane] = c.b1;
      pair.b2[lane] = c.b2;
      pair.a1[lane] = c.a1;
      pair.a2[lane] = c.a2;
    }
  }
  return sections;
}

// Sample by sample through the whole tree, the two halves side by side. Each section
// still sees its input in order, so the result equals filtering band by band.
inline float BandSplitter::processSample(float in) {
  const SectionPair* c = sections_.data();
  HistoryPair* h = histories_.data();
  __m128d upperLower = stepPair(c[0], h[0], _mm_set1_pd(double(in)));  // band 4 | band 0
  upperLower = stepPair(c[1], h[1], upperLower);
  upperLower = stepPair(c[2], h[2], upperLower);
  upperLower = stepPair(c[3], h[3], upperLower);
  __m128d b62 = stepPair(c[4], h[4], upperLower);
  __m128d b40 = stepPair(c[5], h[5], upperLower);
  b40 = stepPair(c[6], h[6], b40);
  b62 = stepPair(c[7], h[7], b62);
  const __m128d b51 = stepPair(c[8], h[8], b40);
  b40 = stepPair(c[9], h[9], b40);
  const __m128d b73 = stepPair(c[10], h[10], b62);
  b62 = stepPair(c[11], h[11], b62);

  return sumBands(b40, b51, b62, b73);
}

inline float BandSplitter::sumBands(__m128d b40, __m128d b51, __m128d b62, __m128d b73) {
  float sum = lane1(b40) * gains_[0];
  sum += lane1(b51) * gains_[1];
  sum += lane1(b62) * gains_[2];
  sum += lane1(b73) * gains_[3];
  sum += lane0(b40) * gains_[4];
  sum += lane0(b51) * gains_[5];
  sum += lane0(b62) * gains_[6];
  sum += lane0(b73) * gains_[7];
  const SosCoefficients& p = outputPole_;
  SosHistory& o = outputHistory_;
  double x = sum;
  double y = p.b0 * x + p.b1 * o.x1 + p.b2 * o.x2 - p.a1 * o.y1 - p.a2 * o.y2;
  o = {x, o.x1, y, o.y1};
  return float(y);
}

void BandSplitter::process(const float* in, float* out, int32_t count) {
  for (int32_t i = 0; i < count; ++i) out[i] = processSample(in[i]);
}

}  // namespace halverd
