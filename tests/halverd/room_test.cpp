#include "halverd/room.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "dsp_testkit/decay.h"
#include "dsp_testkit/signal.h"
#include "dsp_testkit/spectrum.h"
#include "vexel/core/fpcontrol.h"
#include "vexel/core/guard_testing.h"

namespace halverd {
namespace {

constexpr int kMaxFrames = 128;

// The room section with the engine's chunk buffers around it.
class RoomFixture {
 public:
  explicit RoomFixture(double rate = 48000.0) : rate_(rate) { room.reset(rate, kMaxFrames); }

  // Processes whole signals chunk by chunk; returns the gain of the last chunk.
  float run(const std::vector<float>& left, const std::vector<float>& right, const RoomControls& c,
            float far = 0.0f, float roomSize = 1.0f) {
    const size_t n = left.size();
    for (std::vector<float>* v : {&earlyL, &earlyR, &lateL, &lateR}) v->assign(n, 0.0f);
    float gain = 0;
    for (size_t at = 0; at < n; at += kMaxFrames) {
      int frames = int(std::min(n - at, size_t(kMaxFrames)));
      RoomBuffers io{left.data() + at, right.data() + at, mono_, tank_, earlyL.data() + at, earlyR.data() + at,
                     lateL.data() + at, lateR.data() + at};
      gain = room.process(io, frames, far, roomSize, c);
    }
    return gain;
  }

  RoomReverb room;
  std::vector<float> earlyL, earlyR, lateL, lateR;

 private:
  double rate_;
  float mono_[kMaxFrames], tank_[kMaxFrames];
};

std::vector<float> noise(size_t n, uint32_t seed, float amplitude = 0.5f) {
  std::vector<float> x(n);
  for (float& v : x) {
    seed = seed * 1664525u + 1013904223u;
    v = amplitude * float(int32_t(seed)) / 2147483648.0f;
  }
  return x;
}

bool allZero(const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX) {
  for (size_t i = from; i < std::min(to, x.size()); ++i)
    if (x[i] != 0.0f) return false;
  return true;
}

TEST(RoomReverb, SilentSendsAfterAResetGiveSilence) {
  RoomFixture f;
  std::vector<float> zeros(kMaxFrames, 0.0f);
  for (int call = 0; call < 50; ++call) {
    EXPECT_EQ(f.run(zeros, zeros, RoomControls{}), 1.0f);
    for (const std::vector<float>* out : {&f.earlyL, &f.earlyR, &f.lateL, &f.lateR}) ASSERT_TRUE(allZero(*out));
  }
}

// The section keeps its designs while the controls repeat: a change of any one control
// between chunks must still reach the late pair or the gain it acts on, either way.
TEST(RoomReverb, EveryControlChangeBetweenChunksTakesEffect) {
  struct Setting {
    RoomControls c;
    float far = 2.0f, roomSize = 1.0f;
  };
  struct Case {
    const char* what;
    void (*change)(Setting&);
    bool late, gain;  // what the change must reach
  };
  const Case cases[] = {
      {"decay", [](Setting& s) { s.c.decay = 60.0f; }, true, true},
      {"tail", [](Setting& s) { s.c.tail = 40.0f; }, true, false},
      {"room", [](Setting& s) { s.c.room = 1; }, true, false},
      {"bass", [](Setting& s) { s.c.bass = 50.0f; }, true, true},
      {"negative bass", [](Setting& s) { s.c.bass = -50.0f; }, true, true},
      {"stereo width", [](Setting& s) { s.c.stereoWidth = 40.0f; }, true, true},
      {"far width", [](Setting& s) { s.c.farWidth = 20.0f; }, true, true},
      {"far", [](Setting& s) { s.far = 5.0f; }, true, true},
      {"room size", [](Setting& s) { s.roomSize = 0.7f; }, true, false},
  };
  const std::vector<float> left = noise(size_t(kMaxFrames) * 60, 5), right = noise(size_t(kMaxFrames) * 60, 6);
  const std::vector<float> more = noise(size_t(kMaxFrames) * 8, 7);
  struct Rendered {
    std::vector<float> late, gains;
  };
  auto render = [&](RoomFixture& f, const Setting& s, const std::vector<float>& l, const std::vector<float>& r) {
    Rendered out;
    for (size_t at = 0; at < l.size(); at += kMaxFrames) {
      const std::vector<float> cl(l.begin() + long(at), l.begin() + long(at + kMaxFrames));
      const std::vector<float> cr(r.begin() + long(at), r.begin() + long(at + kMaxFrames));
      out.gains.push_back(f.run(cl, cr, s.c, s.far, s.roomSize));
      for (const std::vector<float>* v : {&f.lateL, &f.lateR}) out.late.insert(out.late.end(), v->begin(), v->end());
    }
    return out;
  };
  for (const Case& c : cases) {
    Setting base, changed;
    c.change(changed);
    for (bool forth : {true, false}) {
      const Setting& from = forth ? base : changed;
      const Setting& to = forth ? changed : base;
      RoomFixture steady, switched;
      EXPECT_EQ(render(steady, from, left, right).late, render(switched, from, left, right).late) << c.what;
      const Rendered kept = render(steady, from, more, more), moved = render(switched, to, more, more);
      const char* way = forth ? "" : ", back";
      if (c.late) {
        EXPECT_TRUE(kept.late != moved.late) << c.what << way;
      }
      if (c.gain) {
        EXPECT_TRUE(kept.gains != moved.gains) << c.what << way;
      }
    }
  }
}

TEST(RoomReverb, ReverbGainFollowsWidthBassAndDecay) {
  struct Case { float width, farWidth, far, bass, decay; };
  const Case cases[] = {
      {100, 100, 0, 0, 100},  // the defaults: 0.7071 / sqrt 2
      {0, 100, 0, 0, 100},    {100, 100, -24, 0, 100}, {200, 200, 6, 0, 100},
      {100, 100, 0, -100, 100}, {100, 100, 0, 100, 20}, {50, 0, -12, 40, 500},
  };
  std::vector<float> sound = noise(kMaxFrames, 1);
  for (const Case& c : cases) {
    RoomFixture f;
    RoomControls controls;
    controls.stereoWidth = c.width;
    controls.farWidth = c.farWidth;
    controls.bass = c.bass;
    controls.decay = c.decay;
    double E = c.width / 100.0 * (1.0 + 0.6 * (c.far / 24.0) * (1.0 + c.farWidth / 100.0));
    double expected = std::sqrt(0.5) / std::sqrt(E * E + 1.0) * std::pow(10.0, -0.9 * c.bass / 100.0 / 20.0) *
                      std::pow(c.decay / 100.0, 0.16);
    EXPECT_NEAR(f.run(sound, sound, controls, c.far), expected, 2e-6 * expected) << c.width << " " << c.far;
  }
  RoomFixture defaults;
  EXPECT_NEAR(defaults.run(sound, sound, RoomControls{}), 0.5f, 1e-6f);
}

// The frequency response of one of the section's own filters.
double responseDb(const SosCoefficients& c, double hz, double rate) {
  SosHistory h{};
  std::vector<float> ir(1 << 15, 0.0f);
  ir[0] = 1.0f;
  runSos(c, h, ir.data(), ir.data(), int32_t(ir.size()));
  return dsp_testkit::singleBinDft(ir, hz / rate).magnitudeDb();
}

TEST(RoomReverb, SendHighPassCornerFollowsRoomBass) {
  struct Case { float bass; double cornerHz; };
  const Case cases[] = {{-1.0f, 450.0}, {0.0f, 134.164}, {1.0f, 40.0}, {0.5f, 73.25}};
  for (const Case& c : cases) {
    EXPECT_NEAR(RoomReverb::sendHighPassHz(c.bass), c.cornerHz, 0.001 * c.cornerHz) << c.bass;
    for (double rate : {44100.0, 48000.0, 96000.0}) {
      SosCoefficients hp = RoomReverb::sendHighPass(c.bass, rate);
      // Second-order Butterworth: -3 dB at the corner, 12 dB per octave below.
      EXPECT_NEAR(responseDb(hp, c.cornerHz, rate), -3.01, 0.02) << c.bass << " " << rate;
      EXPECT_NEAR(responseDb(hp, c.cornerHz / 2, rate), 10 * std::log10(1.0 / 17.0), 0.05) << c.bass;
      EXPECT_NEAR(responseDb(hp, c.cornerHz * 8, rate), 0.0, 0.01) << c.bass;
    }
  }
}

TEST(RoomReverb, LateShelfLiftsOrCutsTheBass) {
  for (float bass : {-1.0f, -0.3f, 0.0f, 1.0f}) {
    const double rate = 48000.0, shelfDb = 4.92 * bass;
    SosCoefficients shelf = RoomReverb::bassShelf(bass, rate);
    EXPECT_NEAR(responseDb(shelf, 10.0, rate), shelfDb, 0.05) << bass;
    EXPECT_NEAR(responseDb(shelf, 170.0, rate), shelfDb / 2, 0.02) << bass;  // half way at the corner
    EXPECT_NEAR(responseDb(shelf, 8000.0, rate), 0.0, 0.02) << bass;
  }
}

TEST(RoomReverb, EarlyPathHighPassesTheSends) {
  // Width 100 % at far 0 keeps the channels apart; the diffuser's all-passes keep the
  // level, so a long sine keeps the high-pass's gain.
  const double rate = 48000.0;
  for (double hz : {134.164, 67.08, 1000.0}) {
    RoomFixture f(rate);
    std::vector<float> x = dsp_testkit::sine(size_t(rate), hz / rate, 0.5), zeros(x.size(), 0.0f);
    f.run(x, zeros, RoomControls{});
    size_t from = x.size() / 2;
    double ratioDb = 20 * std::log10(dsp_testkit::rms(f.earlyL.data() + from, x.size() - from) /
                                     dsp_testkit::rms(x.data() + from, x.size() - from));
    double expected = 10 * std::log10(std::pow(hz / 134.164, 4) / (1 + std::pow(hz / 134.164, 4)));
    EXPECT_NEAR(ratioDb, expected, 0.25) << hz;
    EXPECT_TRUE(allZero(f.earlyR)) << hz;
  }
}

// T20 of the late left output's 125 Hz octave after an impulse in both sends.
double lowOctaveRt60(float bassPercent) {
  const double rate = 48000.0;
  RoomFixture f(rate);
  RoomControls controls;
  controls.bass = bassPercent;  // Heaven: its walls keep 0.9 of the lowest band
  std::vector<float> x(size_t(7.0 * rate), 0.0f);
  x[0] = 1.0f;
  f.run(x, x, controls);
  auto spectrum = dsp_testkit::paddedSpectrum(f.lateL);
  auto band = dsp_testkit::octaveEnergy(spectrum, f.lateL.size(), 125.0, rate);
  return dsp_testkit::reverberationTime(dsp_testkit::schroederCurveDb(band.energy), band.rate);
}

TEST(RoomReverb, RisingRoomBassLengthensTheLowestBand) {
  const double neutral = lowOctaveRt60(0.0f);
  // Negative values leave the walls alone (the shelf and high-pass only change levels).
  EXPECT_NEAR(lowOctaveRt60(-100.0f), neutral, 0.1 * neutral);
  // +100 % moves the lowest band's reflection factor from 0.9 to 0.99.
  EXPECT_GT(lowOctaveRt60(100.0f), 2.0 * neutral);
}

TEST(RoomReverb, ZeroWidthMixesTheEarlyPairAndMakesTheLateMono) {
  RoomFixture f;
  RoomControls controls;
  controls.stereoWidth = 0;
  std::vector<float> left = noise(48000, 5), zeros(left.size(), 0.0f);
  f.run(left, zeros, controls);
  EXPECT_FALSE(allZero(f.lateL));
  EXPECT_EQ(f.lateL, f.lateR);
  // 30 % of the left send reaches the right early channel.
  double ratio = dsp_testkit::rms(f.earlyR.data(), f.earlyR.size()) / dsp_testkit::rms(f.earlyL.data(), f.earlyL.size());
  EXPECT_NEAR(ratio, 0.3 / 0.7, 0.02);
}

TEST(RoomReverb, BelowTheTanksRateOnlyTheEarlyPairSounds) {
  for (double rate : {22050.0, 32000.0}) {
    RoomFixture f(rate);
    EXPECT_FALSE(f.room.lateActive());
    std::vector<float> x = noise(20000, 9);
    f.run(x, x, RoomControls{});
    EXPECT_TRUE(allZero(f.lateL)) << rate;
    EXPECT_TRUE(allZero(f.lateR)) << rate;
    EXPECT_FALSE(allZero(f.earlyL)) << rate;
  }
  EXPECT_TRUE(RoomFixture(44100.0).room.lateActive());
}

TEST(RoomReverb, EveryRoomIsTheSameAfterAReset) {
  std::vector<float> left = noise(20000, 21), right = noise(20000, 22);
  for (int room = 0; room < kRoomCount; ++room) {
    RoomControls controls;
    controls.room = room;
    controls.bass = 35;
    controls.tail = -40;
    RoomFixture f;
    f.run(left, right, controls, -8.0f, 0.7f);
    std::vector<float> lateL = f.lateL, earlyR = f.earlyR;
    EXPECT_FALSE(allZero(lateL)) << room;
    f.room.reset(48000.0, kMaxFrames);
    f.run(left, right, controls, -8.0f, 0.7f);
    EXPECT_EQ(f.lateL, lateL) << room;
    EXPECT_EQ(f.earlyR, earlyR) << room;
  }
}

TEST(RoomReverb, SilenceGateRingsThenStopsThenResumes) {
  vexel::FPControl ftz;  // as at the host entry: the fading tail would otherwise go denormal
  const double rate = 40000.0;  // the lowest rate at which the tank runs
  const size_t limit = size_t(60 * rate + 0.5);
  RoomControls controls;
  controls.room = 1;     // Concrete rings longest
  controls.decay = 500;
  std::vector<float> zeros(kMaxFrames, 0.0f);
  // Two sections see the same sound and silence; one then stays gated for longer.
  RoomFixture a(rate), b(rate);
  std::vector<float> sound = noise(kMaxFrames, 4);
  for (int i = 0; i < 100; ++i) {
    a.run(sound, sound, controls);
    b.run(sound, sound, controls);
  }
  // A silent chunk is still processed while fewer than 60 seconds of silence precede it.
  for (size_t silent = 0; silent < limit; silent += kMaxFrames) {
    EXPECT_EQ(a.run(zeros, zeros, controls), RoomReverb::reverbGain(1.0f, 0.0f, 5.0f));
    b.run(zeros, zeros, controls);
  }
  EXPECT_FALSE(allZero(a.lateL));  // still ringing in the last of them
  // Now gated: zeros and gain 1 for as long as the sends stay silent.
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(a.run(zeros, zeros, controls), 1.0f);
    for (const std::vector<float>* out : {&a.earlyL, &a.earlyR, &a.lateL, &a.lateR}) ASSERT_TRUE(allZero(*out));
  }
  for (int i = 0; i < 5; ++i) b.run(zeros, zeros, controls);
  // One non-zero sample resumes both from the same frozen state.
  std::vector<float> click(kMaxFrames, 0.0f);
  click[100] = 1e-3f;
  a.run(click, zeros, controls);
  b.run(click, zeros, controls);
  EXPECT_FALSE(allZero(a.lateL, 0, 100));  // the frozen ring goes on from the chunk's start
  EXPECT_EQ(a.lateL, b.lateL);
  EXPECT_EQ(a.earlyL, b.earlyL);
}

TEST(RoomReverbDeathTest, OutOfRangeRoomOrSizeStops) {
  RoomFixture f;
  std::vector<float> sound = noise(kMaxFrames, 1);
  RoomControls controls;
  controls.room = 5;
  EXPECT_GUARDED(f.run(sound, sound, controls), "room index");
  EXPECT_GUARDED(f.run(sound, sound, RoomControls{}, 0.0f, 1.7f), "size");
  EXPECT_GUARDED(f.run(sound, sound, RoomControls{}, 0.0f, 0.05f), "size");
}

// A send that overflows the engines (here an infinite sample) gives a silent chunk and a
// reverb that sounds again, finite, once the spike has passed.
TEST(RoomReverb, OverflowedEnginesClearThemselves) {
  vexel::FPControl ftz;
  RoomFixture f;
  RoomControls controls;
  controls.decay = 500;
  std::vector<float> spike = noise(kMaxFrames, 2);
  spike[40] = INFINITY;
  f.run(spike, spike, controls);
  const std::vector<float> sound = noise(48000, 3);
  f.run(sound, sound, controls);
  for (const std::vector<float>* out : {&f.earlyL, &f.earlyR, &f.lateL, &f.lateR})
    for (size_t i = 0; i < out->size(); ++i) ASSERT_TRUE(std::isfinite((*out)[i])) << i;
  EXPECT_FALSE(allZero(f.lateL, 24000));
}

}  // namespace
}  // namespace halverd
