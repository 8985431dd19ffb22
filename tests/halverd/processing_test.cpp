// Reset and block processing of the plug-in's client, measured from outside.
#include <gtest/gtest.h>

#include <bit>

#include <cmath>
#include <limits>
#include <vector>

#include "halverd/display_feeds.h"
#include "halverd/engine_render.h"
#include "halverd/halverd_param.h"
#include "halverd/main.h"
#include "vexel/client/params.h"
#include "vexel/core/fpcontrol.h"
#include "vexel/core/object.h"

namespace halverd {
namespace {

using namespace vexel::client;

using namespace halverd::testing;

double maxDifferenceDelayed(const Stereo& in, const Stereo& out, size_t delay, size_t from) {
  double worst = 0;
  for (size_t i = from; i < out.size(); ++i) {
    worst = std::max(worst, double(std::fabs(out.left[i] - in.left[i - delay])));
    worst = std::max(worst, double(std::fabs(out.right[i] - in.right[i - delay])));
  }
  return worst;
}

class Processing : public ::testing::Test {
 protected:
  void SetUp() override {
    client = createClient<HalverdClient>();
    client->resetFromHost(48000.0, 512, 2, 2);
  }
  void TearDown() override { vexel::destroyObject(client); }

  void set(int32_t index, double plain) { setPlain(*client, index, plain); }

  vexel::FPControl fp;  // the render entry's floating-point environment
  HalverdClient* client = nullptr;
};

TEST(Reset, SizesEveryBufferForTheRateAndBlock) {
  HalverdClient* c = createClient<HalverdClient>();
  EXPECT_TRUE(std::isnan(c->sampleRate()));
  struct Case {
    double rate;
    int32_t capacity, mask;
  };
  for (Case k : {Case{44100, 44229, 65535}, Case{48000, 48129, 65535}, Case{96000, 96129, 131071}}) {
    c->resetFromHost(k.rate, 4096, 2, 2);  // the base caps the chunk at 128 frames
    EXPECT_EQ(c->inverseSampleRate(), 1.0 / k.rate);
    EXPECT_EQ(c->sampleRate(), float(k.rate));
    EXPECT_EQ(c->predelayLeft().capacity(), k.capacity);
    EXPECT_EQ(c->predelayLeft().mask(), k.mask);
    EXPECT_EQ(c->scratchBytes(), 14u * 128u * 4u);
    EXPECT_EQ(c->mainGate().limit(), int64_t(60 * k.rate));
    EXPECT_EQ(c->mainGate().count(), c->mainGate().limit());
    EXPECT_EQ(c->lfo().phase(), 0.0f);
    EXPECT_EQ(c->lfo().phaseIncrement(), float(6.283185307179586 / k.rate));
  }
  c->reset(48000, 0, 2, 2);
  EXPECT_EQ(c->scratchBytes(), 0u);
  vexel::destroyObject(c);
}

TEST_F(Processing, DefaultsGiveTheInputDelayedByThreeSamples) {
  Stereo in = noise(48000, 7);
  Stereo out = render(*client, in, 512);
  // The panner's delay smoothers settle within a few hundred milliseconds.
  EXPECT_LT(maxDifferenceDelayed(in, out, 3, 24000), 1e-5);
}

// Host blocks of 512 and 256 frames both reach the engine as 128-frame chunks, and the
// larger reset must not change anything.
TEST_F(Processing, HostBlockSizeDoesNotChangeTheOutput) {
  set(kFar, -12);
  set(kReverbLateMix, 40);
  set(kLfoFar, 50);
  set(kLfoTempo, 0);
  Stereo in = noise(9000, 3);
  Stereo a = render(*client, in, 512);
  HalverdClient* other = createClient<HalverdClient>();
  for (int32_t k = 0; k < kParamCount; ++k)
    other->parameter(size_t(k))->setFromHost(client->parameter(size_t(k))->getNormalized());
  other->resetFromHost(48000.0, 256, 2, 2);
  Stereo b = render(*other, in, 256);
  for (size_t i = 0; i < in.size(); ++i) {
    ASSERT_EQ(a.left[i], b.left[i]) << i;
    ASSERT_EQ(a.right[i], b.right[i]) << i;
  }
  vexel::destroyObject(other);
}

TEST_F(Processing, GlobalAmountZeroIsTransparent) {
  set(kGlobalAmount, 0);
  set(kFar, -20);
  set(kPan, 60);
  set(kTiltFilter, 5);
  set(kOutputLevel, 12);
  set(kReverbLateMix, 80);
  set(kLfoPan, 100);
  Stereo in = noise(48000, 11);
  Stereo out = render(*client, in, 256);
  EXPECT_LT(maxDifferenceDelayed(in, out, 3, 24000), 1e-5);
}

TEST_F(Processing, CheckMonoGivesTheAverageOnBothChannels) {
  set(kCheckMono, 1);
  set(kPan, 30);
  Stereo in = noise(4800, 5);
  Stereo out = render(*client, in, 128);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out.left[i], out.right[i]) << i;
}

TEST_F(Processing, WidthZeroRemovesTheSideAndKeepsTheMid) {
  set(kStereoWidth, 0);
  Stereo side = noise(24000, 9), mid = noise(24000, 9);
  for (size_t i = 0; i < side.size(); ++i) {
    side.right[i] = -side.left[i];
    mid.right[i] = mid.left[i];
  }
  Stereo outSide = render(*client, side, 512);
  double sideLevel = 0;
  for (size_t i = 12000; i < outSide.size(); ++i) sideLevel = std::max(sideLevel, double(std::fabs(outSide.left[i])));
  EXPECT_LT(sideLevel, 1e-5);
  Stereo outMid = render(*client, mid, 512);
  EXPECT_LT(maxDifferenceDelayed(mid, outMid, 3, 12000), 1e-5);
}

TEST_F(Processing, SingleInputFeedsBothChannels) {
  Stereo in = noise(4800, 21);
  in.right = in.left;
  Stereo two = render(*client, in, 128);
  HalverdClient* mono = createClient<HalverdClient>();
  mono->resetFromHost(48000.0, 512, 1, 2);
  Stereo one = render(*mono, in, 128, {120.0, 0, 0}, 1);
  for (size_t i = 0; i < in.size(); ++i) {
    ASSERT_EQ(one.left[i], two.left[i]) << i;
    ASSERT_EQ(one.right[i], two.right[i]) << i;
  }
  vexel::destroyObject(mono);
}

// First output sample whose magnitude exceeds a small threshold.
size_t onset(const Stereo& s, float threshold = 1e-4f) {
  for (size_t i = 0; i < s.size(); ++i)
    if (std::fabs(s.left[i]) > threshold || std::fabs(s.right[i]) > threshold) return i;
  return s.size();
}

TEST_F(Processing, PredelayShiftsTheLateSignal) {
  set(kReverbLateMix, 100);  // late only: the dry path is faded out
  auto onsetFor = [&](int32_t mode, double ms, double tempo) {
    HalverdClient* c = createClient<HalverdClient>();
    for (int32_t k = 0; k < kParamCount; ++k)
      c->parameter(size_t(k))->setFromHost(client->parameter(size_t(k))->getNormalized());
    c->parameter(kPredelayMode)->setFromHost(c->parameter(kPredelayMode)->asInteger()->toNormalized(mode));
    c->parameter(kPredelayTime)->setFromHost(c->parameter(kPredelayTime)->asFloat()->toNormalized(ms));
    c->resetFromHost(48000.0, 512, 2, 2);
    Stereo in(48000);
    // Let the mix ramps settle on silence that is not exactly zero, then an impulse.
    for (size_t i = 0; i < 12000; ++i) in.left[i] = in.right[i] = 1e-20f;
    in.left[12000] = in.right[12000] = 1.0f;
    Stereo out = render(*c, in, 512, {tempo, 0, 0});
    vexel::destroyObject(c);
    return int64_t(onset(out)) - 12000;
  };
  const int64_t base = onsetFor(kPredelayManual, 0, 120);
  EXPECT_EQ(onsetFor(kPredelayManual, 400, 120) - base, 19200);
  EXPECT_EQ(onsetFor(kPredelayEighth, 0, 120) - base, 12000);
  EXPECT_EQ(onsetFor(kPredelaySixteenth, 0, 120) - base, 6000);
  EXPECT_EQ(onsetFor(kPredelayThreeSixteenths, 0, 120) - base, 18000);
  EXPECT_NEAR(double(onsetFor(kPredelayAuto, 0, 120) - base), 0.0452 * 48000, 2.0);
}

TEST_F(Processing, SilenceGate) {
  // Right after a reset, silence is output as zeros at once.
  Stereo silent(4800);
  Stereo out = render(*client, silent, 512);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out.left[i], 0.0f);

  // Sound, then 60 s of exact zeros: the tail rings, then the output is exactly zero.
  // 40 kHz is the lowest rate at which the late tank runs, which keeps the minute short.
  set(kReverbLateMix, 100);
  set(kReverbDecay, 500);
  client->resetFromHost(40000.0, 512, 2, 2);
  render(*client, noise(4000, 2), 512);
  Stereo zeros(60 * 40000 + 8000);
  Stereo tail = render(*client, zeros, 512);
  bool rang = false;
  for (size_t i = 0; i < 40000; ++i) rang |= tail.left[i] != 0.0f;
  EXPECT_TRUE(rang);
  for (size_t i = 60 * 40000 + 512; i < tail.size(); ++i) ASSERT_EQ(tail.left[i], 0.0f) << i;
  // The first non-zero input restarts processing.
  Stereo again(256);
  again.left[10] = 0.5f;
  Stereo resumed = render(*client, again, 128);
  bool sound = false;
  for (size_t i = 0; i < resumed.size(); ++i) sound |= resumed.left[i] != 0.0f;
  EXPECT_TRUE(sound);
}

TEST_F(Processing, NonFiniteInputAndParametersDoNotPoisonTheOutput) {
  Stereo in = noise(9600, 4);
  in.left[100] = std::numeric_limits<float>::quiet_NaN();
  in.right[200] = std::numeric_limits<float>::infinity();
  set(kReverbLateMix, 50);
  set(kFar, -10);
  Stereo out = render(*client, in, 512);
  for (size_t i = 0; i < out.size(); ++i) {
    ASSERT_TRUE(std::isfinite(out.left[i])) << i;
    ASSERT_TRUE(std::isfinite(out.right[i])) << i;
  }
  EXPECT_NE(out.left[9000], 0.0f);
}

// Non-finite input samples enter as +0 and huge ones at +-1e6, in whole groups of four and
// in a block's tail alike: the output is, bit for bit, that of the input with those values.
TEST_F(Processing, InputEntersSanitisedInGroupsAndTails) {
  set(kReverbLateMix, 50);
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct Entry {
    size_t at;
    float raw, entered;
  };
  const Entry entries[] = {{64, nan, 0.0f},  {65, -inf, 0.0f}, {66, 3e30f, 1e6f},  {67, -0.0f, -0.0f},
                           {130, inf, 0.0f}, {131, -2e7f, -1e6f}, {200, 1e-41f, 1e-41f}, {1002, -nan, 0.0f}};
  for (int32_t block : {128, 7}) {
    Stereo raw = noise(1200, 9), clean = raw;
    for (const Entry& e : entries) {
      raw.left[e.at] = raw.right[e.at + 1] = e.raw;
      clean.left[e.at] = clean.right[e.at + 1] = e.entered;
    }
    client->resetFromHost(48000.0, block, 2, 2);
    const Stereo a = render(*client, raw, block);
    client->resetFromHost(48000.0, block, 2, 2);
    const Stereo b = render(*client, clean, block);
    for (size_t i = 0; i < a.size(); ++i) {
      ASSERT_EQ(std::bit_cast<uint32_t>(a.left[i]), std::bit_cast<uint32_t>(b.left[i])) << block << " " << i;
      ASSERT_EQ(std::bit_cast<uint32_t>(a.right[i]), std::bit_cast<uint32_t>(b.right[i])) << block << " " << i;
    }
  }
}

// The first sound after a reset (it opens the silence gate) is placed, filtered and
// levelled as the same sound later on: every smoother starts at its target.
TEST_F(Processing, FirstChunkAfterAResetStartsAtTheTargets) {
  set(kPan, 60);
  set(kTiltFilter, 4);
  set(kFar, -6);
  set(kStereoWidth, 150);
  set(kReverbEnable, 0);
  const size_t settle = 24000;
  Stereo first(4096), later(settle + 4096);
  for (size_t i = 0; i < settle; ++i) later.left[i] = later.right[i] = 1e-30f;
  first.left[100] = later.left[settle + 100] = 1.0f;
  first.right[100] = later.right[settle + 100] = 0.5f;
  for (int pass = 0; pass < 2; ++pass) {  // a second reset starts afresh too
    client->resetFromHost(48000.0, 512, 2, 2);
    Stereo a = render(*client, first, 512);
    client->resetFromHost(44100.0, 512, 2, 2);
    client->resetFromHost(48000.0, 512, 2, 2);
    Stereo b = render(*client, later, 512);
    for (size_t i = 0; i < first.size(); ++i) {
      ASSERT_NEAR(a.left[i], b.left[settle + i], 1e-5) << pass << " " << i;
      ASSERT_NEAR(a.right[i], b.right[settle + i], 1e-5) << pass << " " << i;
    }
  }
  // A muted output stays silent from the first hit on.
  client->parameter(kOutputLevel)->setFromHost(0.0);
  client->resetFromHost(48000.0, 512, 2, 2);
  Stereo muted = render(*client, first, 512);
  for (size_t i = 0; i < muted.size(); ++i) ASSERT_EQ(muted.left[i], 0.0f) << i;
}

// One huge finite sample, even with every gain at its top, leaves the later output finite.
TEST_F(Processing, AHugeInputSampleDoesNotPoisonTheOutput) {
  struct Case {
    float spike;
    bool loudest;  // Output Level +18 dB, Width 200 %, Tilt 6 dB
  };
  for (Case k : {Case{2e38f, false}, Case{1e38f, true}, Case{-3.4e38f, true}}) {
    set(kOutputLevel, k.loudest ? 18 : 0);
    set(kStereoWidth, k.loudest ? 200 : 100);
    set(kTiltFilter, k.loudest ? 6 : 0);
    set(kReverbLateMix, 50);
    set(kFar, -10);
    client->resetFromHost(48000.0, 512, 2, 2);
    Stereo in = noise(24000, 6);
    in.left[1000] = k.spike;
    Stereo out = render(*client, in, 512);
    for (size_t i = 0; i < out.size(); ++i) {
      ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i])) << k.spike << " " << i;
      ASSERT_LT(std::fabs(out.left[i]), 1e9f) << k.spike << " " << i;
    }
  }
}

// A fake editor that records what the audio thread feeds it.
class RecordingEditor : public IGraphics, public HalverdDisplayFeeds {
 public:
  intptr_t openUI(void*, void*, IClient*, int32_t) override { return 0; }
  void closeUI() override {}
  void getNearestValidSize(int32_t&, int32_t&) override {}
  void sendPanoramaFeedback(float pan, float far, float tilt, float gain, float rate) override {
    panorama.push_back({pan, far, tilt, gain, rate});
  }
  void sendPhaseSamples(const float* l, const float* r, int32_t frames, float rate) override {
    phaseFrames.push_back(frames);
    lastRate = rate;
    left.insert(left.end(), l, l + frames);
    right.insert(right.end(), r, r + frames);
  }
  struct Panorama {
    float pan, far, tilt, gain, rate;
  };
  std::vector<Panorama> panorama;
  std::vector<int32_t> phaseFrames;
  std::vector<float> left, right;
  float lastRate = 0;
};

class ClientWithRecordingEditor : public HalverdClient {
 public:
  IGraphics* createGraphics() override {
    auto* editor = vexel::createObject<RecordingEditor>();
    setDisplayFeeds(editor);
    return editor;
  }
};

TEST(DisplayFeeds, EveryChunkFeedsPlacementAndOutput) {
  vexel::FPControl fp;
  auto* c = createClient<ClientWithRecordingEditor>();
  c->resetFromHost(44100.0, 512, 2, 2);
  Stereo in = noise(1000, 8);
  render(*c, in, 512);  // no editor yet: nothing is fed
  auto* editor = dynamic_cast<RecordingEditor*>(c->ensureGraphics());
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->panorama.empty());

  c->parameter(kPan)->setFromHost(c->parameter(kPan)->asFloat()->toNormalized(45.0));
  c->parameter(kFar)->setFromHost(c->parameter(kFar)->asFloat()->toNormalized(-12.0));
  Stereo out = render(*c, in, 512);
  // 1000 frames in host blocks of 512 cut into chunks of 128.
  ASSERT_EQ(editor->panorama.size(), 8u);
  EXPECT_FLOAT_EQ(editor->panorama[0].pan, 0.5f);
  EXPECT_FLOAT_EQ(editor->panorama[0].far, -12.0f);
  EXPECT_FLOAT_EQ(editor->panorama[0].gain, 1.0f);
  EXPECT_EQ(editor->panorama[0].rate, 44100.0f);
  EXPECT_EQ(editor->left, out.left);
  EXPECT_EQ(editor->right, out.right);
  vexel::destroyObject(c);
}

}  // namespace
}  // namespace halverd
