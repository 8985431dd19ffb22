// The room section inside the plug-in: what the mixes make of a silent late tank.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp_testkit/signal.h"
#include "halverd/halverd_param.h"
#include "halverd/main.h"
#include "vexel/client/params.h"
#include "vexel/core/fpcontrol.h"
#include "vexel/core/object.h"

namespace halverd {
namespace {

using namespace vexel::client;

// Renders a noise burst with "Reverb Late Mix" at 100 % and returns the output RMS over
// the input RMS.
double fullLateMixLevel(double sampleRate) {
  vexel::FPControl fp;
  HalverdClient* client = createClient<HalverdClient>();
  client->resetFromHost(sampleRate, 512, 2, 2);
  Parameter* lateMix = client->parameter(size_t(kReverbLateMix));
  lateMix->setFromHost(lateMix->asFloat()->toNormalized(100.0));
  std::vector<float> left(size_t(sampleRate / 2)), right(left.size()), outL(left.size()), outR(left.size());
  TimeInfo time{120.0, 0, 0};
  uint32_t seed = 7;
  for (size_t i = 0; i < left.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    left[i] = right[i] = 0.25f * float(int32_t(seed)) / 2147483648.0f;
  }
  for (size_t at = 0; at < left.size(); at += 512) {
    int32_t n = int32_t(std::min(left.size() - at, size_t(512)));
    const float* ins[2] = {left.data() + at, right.data() + at};
    float* outs[2] = {outL.data() + at, outR.data() + at};
    client->processAudioFromHost(2, ins, 2, outs, n, time, false);
  }
  vexel::destroyObject(client);
  size_t from = left.size() / 2;  // after the mix ramps have settled
  return dsp_testkit::rms(outL.data() + from, outL.size() - from) / dsp_testkit::rms(left.data() + from, left.size() - from);
}

TEST(RoomInTheEngine, FullLateMixBelowTheTanksRateKeepsTheDrySignal) {
  for (double rate : {22050.0, 32000.0}) EXPECT_NEAR(fullLateMixLevel(rate), 1.0, 0.05) << rate;
  // At rates where the tank runs, a full late mix is all reverb: no longer the dry level.
  EXPECT_GT(std::fabs(fullLateMixLevel(48000.0) - 1.0), 0.1);
}

}  // namespace
}  // namespace halverd
