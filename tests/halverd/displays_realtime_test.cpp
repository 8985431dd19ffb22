// The audio thread's part of the display feeds allocates nothing and never waits once
// the phase display's staging buffer is sized for the client's chunks.
#include <gtest/gtest.h>

#include <vector>

#include "halverd/displays_testkit.h"
#include "halverd/realtime_hooks.h"
#include "vexel/core/fpcontrol.h"
#include "vexel/gui/element_testkit.h"

namespace halverd {
namespace {

using testing::allocations;
using testing::startCounting;
using testing::stopCounting;
using testing::lockWaits;

TEST(DisplayFeedsRealtime, FeedingTheEditorAllocatesNothingAndNeverWaits) {
  vexel::FPControl fp;
  DisplaysTestClient* client = vexel::client::createClient<DisplaysTestClient>();
  client->resetFromHost(48000.0, 512, 2, 2);
  client->parameter(kPan)->setFromHost(0.8);
  DisplaysTestEditor& editor = client->editor();
  std::vector<float> l(512, 0.2f), r(512, -0.1f), outL(512), outR(512);
  vexel::client::TimeInfo time{128.0, 0, 1};
  allocations = 0;
  lockWaits = 0;
  startCounting();
  for (int block = 0; block < 50; ++block) {
    const float* ins[2] = {l.data(), r.data()};
    float* outs[2] = {outL.data(), outR.data()};
    client->processAudioFromHost(2, ins, 2, outs, 512, time, false);
  }
  stopCounting();
  EXPECT_EQ(allocations.exchange(0), 0);
  EXPECT_EQ(lockWaits.exchange(0), 0);
  EXPECT_EQ(editor.feeds.load(), 200);
  // The hooks are live: a chunk longer than the client's limit still grows the buffer.
  startCounting();
  editor.phase->pushSamples(l.data(), r.data(), 129, 48000.0f);
  stopCounting();
  EXPECT_EQ(allocations.exchange(0), 1);
  vexel::destroyObject(client);
}

// Without a chunk limit to size for, the first push grows the buffer and later ones of
// no greater length reuse it.
TEST(DisplayFeedsRealtime, AChunkLongerThanAnyBeforeGrowsTheStagingOnce) {
  vexel::gui::testkit::EventLog log;
  vexel::gui::testkit::TestRoot root(&log);
  PhaseDisplay phase(root.context(), 0);
  const std::vector<float> samples(64, 0.5f);
  allocations = 0;
  startCounting();
  phase.pushSamples(samples.data(), samples.data(), 48, 44100.0f);
  const int first = allocations.exchange(0);
  phase.pushSamples(samples.data(), samples.data(), 48, 44100.0f);
  phase.pushSamples(samples.data(), samples.data(), 7, 44100.0f);
  stopCounting();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(allocations.load(), 0);
}

}  // namespace
}  // namespace halverd
