// The audio thread's part of the display feeds allocates nothing and never waits.
#include <gtest/gtest.h>

#include <cstdlib>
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
  // A chunk longer than the client's limit goes in pieces, still without allocating.
  startCounting();
  editor.phase->pushSamples(l.data(), r.data(), 129, 48000.0f);
  stopCounting();
  EXPECT_EQ(allocations.exchange(0), 0);
  // The hooks are live.
  startCounting();
  void* volatile probe = std::malloc(16);  // volatile: the pair is not elided
  std::free(probe);
  stopCounting();
  EXPECT_EQ(allocations.exchange(0), 1);
  vexel::destroyObject(client);
}

// Without a chunk limit to size for, the staging has a default size; no push allocates,
// however long, and every fourth pair of every piece arrives.
TEST(DisplayFeedsRealtime, ChunksOfAnyLengthAllocateNothing) {
  vexel::gui::testkit::EventLog log;
  vexel::gui::testkit::TestRoot root(&log);
  PhaseDisplay phase(root.context(), 0);
  const std::vector<float> samples(4000, 0.5f);
  allocations = 0;
  startCounting();
  for (int32_t n : {48, 7, 4000}) phase.pushSamples(samples.data(), samples.data(), n, 44100.0f);
  stopCounting();
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_EQ(DisplayTestAccess::feedCount(phase), (48u + 7u + 4000u) / PhaseDisplay::kFeedSubsampling);
}

}  // namespace
}  // namespace halverd
