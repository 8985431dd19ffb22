// Where the snapshot's stereo field puts the LFO disc: without audio, where the settings
// place the sound as the transport starts, as the first chunk of audio puts it; with audio,
// moving on with the transport.
#include "editor_snapshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "halverd/panorama.h"
#include "test_signal.h"
#include "vexel/client/preset.h"

namespace halverd::snapshot {
namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

void apply(HalverdClient& client, const std::string& preset, const Settings& settings) {
  vexel::client::PresetBank& bank = client.presetBank();
  for (int32_t i = 0; i < bank.count(); ++i) {
    const vexel::client::Text name = bank.preset(i)->name();
    if (std::string(name.chars, name.length) == preset) bank.preset(i)->applyToClient(client);
  }
  for (const auto& [name, value] : settings) {
    bool found = false;
    for (size_t i = 0; i < client.parameterCount(); ++i) {
      vexel::client::Parameter& p = *client.parameter(i);
      if (std::string(p.name().chars, p.name().length) != name) continue;
      double normalized = 0;
      ASSERT_TRUE(p.normalizedValueFromString(value.c_str(), value.size(), normalized)) << name << "=" << value;
      p.setFromHost(normalized);
      found = true;
    }
    ASSERT_TRUE(found) << name;
  }
}

constexpr int32_t kSettleFrames = 40;

// The disc after the editor opens and settles: placed at the start, or fed for `seconds`.
PanoramaFeed disc(const std::string& preset, const Settings& settings, double feedSeconds) {
  EditorSnapshot shot;
  apply(shot.client(), preset, settings);
  shot.open(824, 584);
  if (feedSeconds > 0) {
    shot.feed(feedSeconds);
  } else {
    shot.placeAtStart();
  }
  shot.frames(kSettleFrames);
  return shot.editor().parts().panorama->latestFeed();
}

// The editor after one chunk of the test signal, the transport at its start, as a host
// plays it: the first thing the displays hear once audio runs.
PanoramaFeed firstChunkOfAudio(const std::string& preset, const Settings& settings) {
  EditorSnapshot shot;
  HalverdClient& client = shot.client();
  apply(client, preset, settings);
  shot.open(824, 584);
  constexpr int32_t frames = EditorSnapshot::kFramesPerTick;
  client.resetFromHost(EditorSnapshot::kFeedRate, frames, 2, 2);
  std::vector<float> inL(frames), inR(frames), outL(frames), outR(frames);
  render::TestSignal(EditorSnapshot::kFeedRate).fill(inL.data(), inR.data(), frames);
  const float* in[2] = {inL.data(), inR.data()};
  float* out[2] = {outL.data(), outR.data()};
  vexel::client::TimeInfo time{EditorSnapshot::kTempo, 0, 1};
  client.processAudioFromHost(2, in, 2, out, frames, time, false);
  shot.frames(kSettleFrames);
  return shot.editor().parts().panorama->latestFeed();
}

TEST(EditorSnapshot, WithoutAudioTheDiscSitsWhereTheFirstChunkOfAudioPutsIt) {
  struct Case {
    const char* preset;
    Settings settings;
    float pan, far;  // where the settings alone put the sound; NaN: the LFO moves it
  };
  const float moving = NAN;
  const Case cases[] = {
      {"Default", {}, 0.0f, 0.0f},
      {"Default", {{"Pan", "60"}, {"Far", "-12"}}, 60.0f / 90.0f, -12.0f},
      {"Default", {{"LFO Wave", "Square"}, {"LFO > Pan", "50"}, {"LFO Phase", "90"}}, moving, moving},
      {"Random Pan", {}, moving, moving},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.preset) + " with " + std::to_string(c.settings.size()) + " settings";
    const PanoramaFeed placed = disc(c.preset, c.settings, 0);
    const PanoramaFeed heard = firstChunkOfAudio(c.preset, c.settings);
    EXPECT_EQ(placed.pan, heard.pan) << what;
    EXPECT_EQ(placed.far, heard.far) << what;
    EXPECT_EQ(placed.tilt, heard.tilt) << what;
    EXPECT_EQ(placed.gain, heard.gain) << what;
    if (!std::isnan(c.pan)) {
      EXPECT_NEAR(placed.pan, c.pan, 1e-6f) << what;
      EXPECT_NEAR(placed.far, c.far, 1e-6f) << what;
    } else {
      EXPECT_NE(placed.pan, 0.0f) << what << ": the LFO's start is off the centre";
    }
  }
}

TEST(EditorSnapshot, FedTheDiscFollowsTheTransportOfATempoSyncedLfo) {
  // 4/4 at 120 BPM is a cycle each half second: a quarter of a second apart, the sine
  // stands at opposite ends (a transport that stood still would hold it in one place).
  const Settings synced = {{"LFO Wave", "Sine"}, {"LFO Tempo", "4/4"}, {"LFO > Pan", "100"}};
  const PanoramaFeed early = disc("Default", synced, 0.125);
  const PanoramaFeed late = disc("Default", synced, 0.375);
  EXPECT_GT(std::fabs(early.pan), 0.8f);
  EXPECT_NEAR(late.pan, -early.pan, 0.2f);
}

}  // namespace
}  // namespace halverd::snapshot
