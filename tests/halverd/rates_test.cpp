// Every factory preset, and the widest placement, at every sample rate the plug-in supports.
#include <gtest/gtest.h>

#include <cmath>

#include "halverd/engine_render.h"
#include "halverd/factory_bank.h"
#include "halverd/halverd_param.h"
#include "vexel/client/preset.h"
#include "vexel/core/fpcontrol.h"
#include "vexel/core/object.h"

namespace halverd {
namespace {

using namespace halverd::testing;

// Far above what any setting makes of a full-scale input (+18 dB out, width, tilt, reverb).
constexpr float kCeiling = 64.0f;
constexpr double kRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000, 192000, 384000};

// Noise at -12 dBFS with a full-scale hit every 50 ms, 0.3 s long.
Stereo programme(double rate) {
  Stereo s = noise(size_t(0.3 * rate), 5);
  for (size_t i = 0; i < s.size(); i += size_t(0.05 * rate)) s.left[i] = s.right[i] = 1.0f;
  return s;
}

// The preset with everything that moves the placement at its far end.
void widest(HalverdClient& c) {
  setPlain(c, kPan, 90);
  setPlain(c, kFar, -24);
  setPlain(c, kLfoTempo, 0);
  setPlain(c, kLfoFreq, 10);
  for (int32_t k : {kLfoPan, kLfoFar, kLfoGain, kLfoTilt}) setPlain(c, k, 100);
}

class EveryRate : public ::testing::TestWithParam<double> {};

TEST_P(EveryRate, EveryPresetGivesFiniteBoundedOutput) {
  vexel::FPControl fp;
  const double rate = GetParam();
  const Stereo in = programme(rate);
  for (int32_t preset = 0; preset <= kFactoryPresetCount; ++preset) {
    HalverdClient* c = vexel::client::createClient<HalverdClient>();
    c->presetBank().selectFromHost(preset < kFactoryPresetCount ? preset : 0);
    if (preset == kFactoryPresetCount) widest(*c);
    c->resetFromHost(rate, 512, 2, 2);
    const Stereo out = render(*c, in, 512);
    for (size_t i = 0; i < out.size(); ++i) {
      ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i])) << "preset " << preset << " frame " << i;
      ASSERT_LE(std::fabs(out.left[i]), kCeiling) << "preset " << preset << " frame " << i;
      ASSERT_LE(std::fabs(out.right[i]), kCeiling) << "preset " << preset << " frame " << i;
    }
    vexel::destroyObject(c);
  }
}

INSTANTIATE_TEST_SUITE_P(Halverd, EveryRate, ::testing::ValuesIn(kRates),
                         [](const ::testing::TestParamInfo<double>& info) { return std::to_string(int(info.param)) + "Hz"; });

}  // namespace
}  // namespace halverd
