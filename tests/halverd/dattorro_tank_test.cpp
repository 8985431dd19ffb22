#include <gtest/gtest.h>

#include <bit>

#include <cmath>
#include <numbers>
#include <complex>
#include <cstdint>
#include <vector>

#include "dsp_testkit/decay.h"
#include "halverd/absorption.h"
#include "halverd/dattorro.h"
#include "halverd/room.h"
#include "iso9613_reference.h"
#include "vexel/core/guard_testing.h"

namespace halverd {
namespace {

constexpr int kMaxFrames = 128;

// What the room section passes for room r with every parameter at its default.
TankSettings roomSettings(int room, float roomSize = 1.0f, float decay = 1.0f, float tail = 0.0f) {
  return RoomReverb::tankSettings(room, absorption::roomAbsorption(room, 1.0f), decay, roomSize, tail);
}

std::vector<float> noise(size_t n, uint32_t seed) {
  std::vector<float> x(n);
  for (float& v : x) {
    seed = seed * 1664525u + 1013904223u;
    v = float(int32_t(seed)) / 2147483648.0f;
  }
  return x;
}

struct Output {
  std::vector<float> left, right;
};

// Feeds input through the tank in chunks of the given sizes, cycling through them.
Output run(DattorroTank& tank, const std::vector<float>& in, const TankSettings& s,
           std::vector<int> chunks = {kMaxFrames}) {
  Output out{std::vector<float>(in.size()), std::vector<float>(in.size())};
  size_t at = 0, c = 0;
  while (at < in.size()) {
    int frames = int(std::min(in.size() - at, size_t(chunks[c++ % chunks.size()])));
    tank.process(in.data() + at, out.left.data() + at, out.right.data() + at, frames, s);
    at += size_t(frames);
  }
  return out;
}

TEST(DattorroTank, SilentBelowItsSampleRateThreshold) {
  std::vector<float> x = noise(20000, 3);
  for (float rate : {22050.0f, 32000.0f, 39999.0f}) {
    DattorroTank tank;
    tank.reset(rate, kMaxFrames, 1.5f);
    EXPECT_FALSE(tank.active()) << rate;
    Output out = run(tank, x, roomSettings(3));
    for (size_t i = 0; i < x.size(); ++i) {
      ASSERT_EQ(out.left[i], 0.0f) << rate;
      ASSERT_EQ(out.right[i], 0.0f) << rate;
    }
  }
  DattorroTank tank;
  tank.reset(40000.0f, kMaxFrames, 1.5f);
  EXPECT_TRUE(tank.active());
  Output out = run(tank, x, roomSettings(3));
  EXPECT_GT(std::fabs(out.left.back()) + std::fabs(out.right.back()), 0.0f);
}

// Tap length N at 29761 Hz scaled to the rate and room, as the tank rounds it.
int32_t scaledTap(float n, float roomSize, float rate) { return int32_t(n * roomSize * 3.360102e-05f * rate + 0.5f); }

TEST(DattorroTank, FirstArrivalsAtTheShortestTaps) {
  for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
    for (float roomSize : {0.2f, 1.0f, 1.5f}) {
      DattorroTank tank;
      tank.reset(rate, kMaxFrames, 1.5f);
      TankSettings s = roomSettings(1, roomSize);
      std::vector<float> x(4096, 0.0f);
      x[0] = 1.0f;
      Output out = run(tank, x, s);
      const int32_t right = scaledTap(121, roomSize, rate), left = scaledTap(187, roomSize, rate);
      for (int32_t i = 0; i < right; ++i) ASSERT_EQ(out.right[size_t(i)], 0.0f) << i;
      for (int32_t i = 0; i < left; ++i) ASSERT_EQ(out.left[size_t(i)], 0.0f) << i;
      // Line 3's tap: the input through 0.81 and all-pass 3's direct path; all-pass 2's
      // storage: the input through 0.97.
      const float gB = 0.5f * s.diffusionSize;
      EXPECT_FLOAT_EQ(out.right[size_t(right)], -0.6f * 0.81f * gB) << rate << " " << roomSize;
      EXPECT_FLOAT_EQ(out.left[size_t(left)], -0.6f * 0.97f) << rate << " " << roomSize;
    }
  }
}

TEST(DattorroTank, SameOutputAfterResetAndForAnyChunking) {
  const std::vector<float> x = noise(30000, 11);
  const TankSettings s = roomSettings(4, 1.3f, 2.0f, 0.5f);
  DattorroTank tank;
  tank.reset(48000.0f, kMaxFrames, 1.5f);
  const Output reference = run(tank, x, s);
  tank.reset(48000.0f, kMaxFrames, 1.5f);
  EXPECT_EQ(run(tank, x, s).left, reference.left);

  const std::vector<std::vector<int>> splits = {{13}, {8, 5}, {1}, {128, 7, 1, 64, 3}};
  for (const std::vector<int>& split : splits) {
    tank.reset(48000.0f, kMaxFrames, 1.5f);
    Output out = run(tank, x, s, split);
    EXPECT_EQ(out.left, reference.left) << split.size();
    EXPECT_EQ(out.right, reference.right) << split.size();
  }
}

// The tank keeps its decay filters' design while the settings repeat: a change of any one
// setting between chunks must still reach the output, either way.
TEST(DattorroTank, EverySettingChangeBetweenChunksTakesEffect) {
  const TankSettings base = roomSettings(2);
  struct Case {
    const char* what;
    void (*change)(TankSettings&);
  };
  const Case cases[] = {
      {"band 0", [](TankSettings& s) { s.bands[0] *= 0.9f; }},
      {"band 3", [](TankSettings& s) { s.bands[3] *= 0.9f; }},
      {"band 7", [](TankSettings& s) { s.bands[7] *= 0.9f; }},
      {"decay", [](TankSettings& s) { s.decay = 0.5f; }},
      {"tail", [](TankSettings& s) { s.tail = 1.2f; }},
      {"temperature", [](TankSettings& s) { s.temperatureC = -5.0f; }},
      {"pressure", [](TankSettings& s) { s.pressureKPa = 80.0f; }},
      {"humidity", [](TankSettings& s) { s.humidity = 0.1f; }},
      {"tank cutoff", [](TankSettings& s) { s.tankCutoffHz = 3000.0f; }},
      {"room", [](TankSettings& s) { s.room = 0; }},
  };
  const std::vector<float> x = noise(size_t(kMaxFrames), 21);
  auto chunks = [&](DattorroTank& tank, const TankSettings& s, int count) {
    std::vector<float> out;
    float left[kMaxFrames], right[kMaxFrames];
    for (int i = 0; i < count; ++i) {
      tank.process(x.data(), left, right, kMaxFrames, s);
      out.insert(out.end(), left, left + kMaxFrames);
    }
    return out;
  };
  for (const Case& c : cases) {
    TankSettings changed = base;
    c.change(changed);
    for (bool forth : {true, false}) {
      const TankSettings& from = forth ? base : changed;
      const TankSettings& to = forth ? changed : base;
      DattorroTank steady, switched;
      steady.reset(48000.0f, kMaxFrames, 1.5f);
      switched.reset(48000.0f, kMaxFrames, 1.5f);
      // Long enough for the loop to carry sound through every decay filter.
      EXPECT_EQ(chunks(steady, from, 60), chunks(switched, from, 60)) << c.what;
      EXPECT_TRUE(chunks(steady, from, 8) != chunks(switched, to, 8)) << c.what << (forth ? "" : ", back");
    }
  }
}

TEST(DattorroTank, ModulatorsStartFromTheirSeeds) {
  DattorroTank tank;
  tank.reset(48000.0f, kMaxFrames, 1.5f);
  const float expected[4][2] = {{0.0f, -0.3448486328125f},
                                {0.51385498046875f, -0.82427978515625f},
                                {-0.9722900390625f, 0.696319580078125f},
                                {-0.458404541015625f, 0.216888427734375f}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(tank.modulator(k).from, expected[k][0]) << k;
    EXPECT_EQ(tank.modulator(k).to, expected[k][1]) << k;
    EXPECT_EQ(tank.modulator(k).phase, 0.0f) << k;
  }
}

TEST(RandomModulator, GlidesSmoothlyBetweenGeneratorValues) {
  RandomModulator m;
  m.reset(48000.0f, 2);
  m.increment = 1.0f / 100.0f;
  std::vector<float> out(1000);
  m.fill(out.data(), int32_t(out.size()));
  EXPECT_EQ(out[0], -0.9722900390625f);
  EXPECT_NEAR(out[50], (-0.9722900390625f + 0.696319580078125f) / 2.0f, 1e-4f);  // smoothstep midpoint
  for (size_t i = 1; i < out.size(); ++i) {
    EXPECT_LE(std::fabs(out[i] - out[i - 1]), 1.875f * 2.0f / 100.0f * 1.01f);  // slope of 6p^5-15p^4+10p^3
    EXPECT_LE(std::fabs(out[i]), 1.0f);
  }
}

// Chunks of every length to 9, with glides that end now and then, every frame, or twice
// in one frame: the four lanes give each modulator's own bits.
TEST(RandomModulator, FourAtOnceGiveTheBitsOfEachAlone) {
  ModulatorLanes four{};
  RandomModulator alone[4];
  const float increments[4] = {1.0f / 37.0f, 0.3f, 1.0f, 2.5f};
  for (int k = 0; k < 4; ++k) {
    alone[k].reset(48000.0f, uint32_t(k));
    alone[k].increment = increments[k];
    four.setLane(k, alone[k]);
  }
  float lanes[4][9], expected[9];
  for (int chunk = 0; chunk < 200; ++chunk) {
    const int32_t n = chunk % 10;
    float* const out[4] = {lanes[0], lanes[1], lanes[2], lanes[3]};
    four.fill(out, n);
    for (int k = 0; k < 4; ++k) {
      alone[k].fill(expected, n);
      for (int32_t i = 0; i < n; ++i)
        ASSERT_EQ(std::bit_cast<uint32_t>(lanes[k][i]), std::bit_cast<uint32_t>(expected[i])) << chunk << " " << k;
      ASSERT_EQ(four.lane(k).seed, alone[k].seed);
      ASSERT_EQ(std::bit_cast<uint32_t>(four.lane(k).phase), std::bit_cast<uint32_t>(alone[k].phase));
    }
  }
}

TEST(DattorroTank, ResetAllocatesOnlyWhatCanBeRead) {
  for (float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
    DattorroTank tank;
    tank.reset(rate, kMaxFrames, 1.5f);
    const float reference[4] = {672, 908, 1800, 2656};
    size_t floats = 0;
    for (int k = 0; k < 4; ++k) {
      // The longest modulated read (excursion 16 x 5 reference samples) fits, with margin.
      float longest = (reference[k] + 80.0f) * 1.5f / 29761.0f * rate;
      EXPECT_GE(float(tank.allpass(k).line.capacity()), longest + 1.0f) << k;
      EXPECT_LE(float(tank.allpass(k).line.capacity()), longest + 6.0f * 1.5f / 29761.0f * rate + 10.0f) << k;
      floats += tank.allpass(k).line.storageLength() + tank.line(k).storageLength();
    }
    // All eight lines: 1.25 MiB at 48 kHz.
    EXPECT_LE(floats * sizeof(float), size_t(1.3 * 1048576.0 * rate / 48000.0)) << rate;
  }
}

TEST(DattorroTankDeathTest, RoomSizeOutsideTheLinesStops) {
  DattorroTank tank;
  tank.reset(48000.0f, kMaxFrames, 1.5f);
  std::vector<float> x(kMaxFrames), l(kMaxFrames), r(kMaxFrames);
  TankSettings s = roomSettings(0);
  s.roomSize = 1.6f;
  EXPECT_GUARDED(tank.process(x.data(), l.data(), r.data(), kMaxFrames, s), "room size");
  s.roomSize = std::nanf("");
  EXPECT_GUARDED(tank.process(x.data(), l.data(), r.data(), kMaxFrames, s), "room size");
  s = roomSettings(0);
  s.room = 5;
  EXPECT_GUARDED(tank.process(x.data(), l.data(), r.data(), kMaxFrames, s), "room index");
}

// --- reverberation time ---

// The decay rules, independently: per pass through line k, band j keeps
// g_kj = min(cap_k, ((R_j^e_k x air_kj)^X)^tilt_j); the pass's filter is the sum of the
// eight bands of its crossover tree, each weighted by its g, times the one-pole.
struct DecayModel {
  static constexpr double kT[4] = {0.14962535, 0.1249958, 0.14169551, 0.10628003};
  double rate;
  double loopSeconds;
  double gains[4][kBandCount];
  double crossoverHz[4][7];
  double pole;

  DecayModel(const TankSettings& s, double sampleRate) : rate(sampleRate) {
    const double sumT = kT[0] + kT[1] + kT[2] + kT[3];
    loopSeconds = s.roomSize * (sumT + (672.0 + 908 + 1800 + 2656) / 29761.0);
    const double X = std::pow(1.0 / s.decay, 0.11835);
    pole = std::exp(-2.0 * std::numbers::pi * s.tankCutoffHz / rate);
    const double edges[7] = {176.77, 353.55, 707, 1414, 2828.42, 5656.85, 11313.7};
    for (int k = 0; k < 4; ++k) {
      double D = kT[k] * 4.0 / sumT;
      double cap = std::pow(10.0, -3.0 * s.roomSize * kT[k] / 45.0);
      for (int j = 0; j < kBandCount; ++j) {
        double f = 125.0 * std::pow(2.0, j);
        double tilt = std::pow(10.0, std::log2(750.0 / f) * s.tail / 20.0);
        double airDb = halverd_test::isoAttenuationDbPerM(f, s.temperatureC, s.humidity, s.pressureKPa);
        double air = std::pow(10.0, -airDb * 187.0 * s.roomSize * D / 20.0);
        gains[k][j] = std::min(cap, std::pow(std::pow(std::pow(double(s.bands[j]), D * 7.935 / s.decay) * air, X), tilt));
      }
      // Each crossover detuned by up to 12 % by the generator seeded with room x 4 + k.
      uint32_t seed = uint32_t(s.room * 4 + k);
      for (int i = 0; i < 7; ++i) {
        seed = seed * 1103515245u + 12345u;
        crossoverHz[k][i] = double(float((1.0f + float(int32_t(seed >> 16) - 32768) / 32768.0f * 0.12f) * float(edges[i])));
      }
    }
  }

  // Response of line k's decay filter at f Hz.
  std::complex<double> filter(int k, double f) const {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * f / rate);
    std::complex<double> lp[7], hp[7], ap[7];
    for (int i = 0; i < 7; ++i) {
      double w = 2.0 * std::numbers::pi * crossoverHz[k][i] / rate, sn = std::sin(w), c = std::cos(w);
      std::complex<double> den = (1.0 + sn) - 2.0 * c * z1 + (1.0 - sn) * z1 * z1;
      lp[i] = (1.0 - c) / 2.0 * (1.0 + z1) * (1.0 + z1) / den;
      hp[i] = (1.0 + c) / 2.0 * (1.0 - z1) * (1.0 - z1) / den;
      ap[i] = lp[i] - hp[i];
    }
    // Each band's path through the tree: the two halves, the quarters, the octaves.
    const std::complex<double> low = lp[3] * ap[4] * ap[5] * ap[6], high = hp[3] * ap[0] * ap[1] * ap[2];
    const std::complex<double> band[kBandCount] = {
        low * lp[1] * ap[2] * lp[0],  low * lp[1] * ap[2] * hp[0],  low * hp[1] * ap[0] * lp[2],
        low * hp[1] * ap[0] * hp[2],  high * lp[5] * ap[6] * lp[4], high * lp[5] * ap[6] * hp[4],
        high * hp[5] * ap[4] * lp[6], high * hp[5] * ap[4] * hp[6]};
    const double polarity[kBandCount] = {1, -1, -1, 1, -1, 1, 1, -1};
    std::complex<double> sum = 0;
    for (int j = 0; j < kBandCount; ++j) sum += gains[k][j] * polarity[j] * band[j];
    return sum * (1.0 - pole) / (1.0 - pole * z1);
  }

  // Amplitude decay rate (nepers per second) at f.
  double decayRate(double f) const {
    double loopDb = 0;
    for (int k = 0; k < 4; ++k) loopDb += 20.0 * std::log10(std::abs(filter(k, f)));
    return -loopDb / 20.0 * std::log(10.0) / loopSeconds;
  }

  // T20 of an octave whose frequencies start with equal energy and each decay at their
  // own rate: the Schroeder curve is then a sum of exponentials.
  double octaveRt60(double centreHz) const {
    std::vector<double> rates;
    for (int i = 0; i < 64; ++i) rates.push_back(decayRate(centreHz * (1.0 / std::sqrt(2.0) + (i + 0.5) / 64.0 * (std::sqrt(2.0) - 1.0 / std::sqrt(2.0)))));
    const double curveRate = 1000.0;  // samples per second of the model curve
    std::vector<double> curve;
    double total = 0;
    for (double r : rates) total += 1.0 / (2.0 * r);
    for (int n = 0;; ++n) {
      double t = n / curveRate, e = 0;
      for (double r : rates) e += std::exp(-2.0 * r * t) / (2.0 * r);
      curve.push_back(10.0 * std::log10(e / total));
      if (curve.back() < -30.0) break;
    }
    return dsp_testkit::reverberationTime(curve, curveRate);
  }
};

// The octaves 125 Hz to 8 kHz. The top one (11 to 22 kHz) rings shorter than the rules
// say: the modulated interpolating all-passes take some of it on every round.
constexpr int kMeasuredBands = 7;

// T20 of both outputs' impulse responses, per octave band.
std::vector<double> measuredRt60(const TankSettings& s, float rate, double seconds) {
  DattorroTank tank;
  tank.reset(rate, kMaxFrames, 1.5f);
  std::vector<float> x(size_t(seconds * rate), 0.0f);
  x[0] = 1.0f;
  Output out = run(tank, x, s);
  std::vector<double> rt(kMeasuredBands, 0.0);
  for (const std::vector<float>* channel : {&out.left, &out.right}) {
    auto spectrum = dsp_testkit::paddedSpectrum(*channel);
    for (int j = 0; j < kMeasuredBands; ++j) {
      auto band = dsp_testkit::octaveEnergy(spectrum, channel->size(), bandCentreHz(j), rate);
      rt[size_t(j)] += 0.5 * dsp_testkit::reverberationTime(dsp_testkit::schroederCurveDb(band.energy), band.rate);
    }
  }
  return rt;
}

void expectRt60NearTheRules(const TankSettings& s, const char* what) {
  const float rate = 48000.0f;
  DecayModel model(s, rate);
  std::vector<double> predicted;
  for (int j = 0; j < kMeasuredBands; ++j) predicted.push_back(model.octaveRt60(bandCentreHz(j)));
  double longest = *std::max_element(predicted.begin(), predicted.end());
  // Long enough for the slowest band to fall well past the fitted -25 dB.
  std::vector<double> measured = measuredRt60(s, rate, 0.8 * longest + 0.3);
  for (int j = 0; j < kMeasuredBands; ++j) {
    EXPECT_NEAR(measured[size_t(j)], predicted[size_t(j)], 0.25 * predicted[size_t(j)])
        << what << ", " << bandCentreHz(j) << " Hz";
  }
}

TEST(DattorroTankDecay, EachRoomRingsAsItsAbsorptionSays) {
  for (int room = 0; room < kRoomCount; ++room) expectRt60NearTheRules(roomSettings(room), kRooms[room].label);
}

TEST(DattorroTankDecay, FollowsRoomSizeDecayAndTail) {
  expectRt60NearTheRules(roomSettings(3, 0.5f), "Heaven at 50 %");
  expectRt60NearTheRules(roomSettings(0, 1.5f), "Dark at 150 %");
  expectRt60NearTheRules(roomSettings(3, 1.0f, 0.4f), "Heaven, decay 40 %");
  expectRt60NearTheRules(roomSettings(0, 1.0f, 2.0f), "Dark, decay 200 %");
  expectRt60NearTheRules(roomSettings(4, 1.0f, 1.0f, 2.4f), "Cave, tail +100 %");
  expectRt60NearTheRules(roomSettings(4, 1.0f, 1.0f, -2.4f), "Cave, tail -100 %");
}

}  // namespace
}  // namespace halverd
