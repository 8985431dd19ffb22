// The audio thread neither allocates nor waits on a lock while processing: the linker
// routes every malloc, calloc, realloc and blocking lock entry of the program through
// the counters of realtime_hooks.h.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <vector>

#include "halverd/halverd_param.h"
#include "halverd/main.h"
#include "halverd/realtime_hooks.h"
#include "vexel/client/params.h"
#include "vexel/core/fpcontrol.h"
#include "vexel/core/object.h"

namespace halverd {
namespace {

using namespace vexel::client;
using testing::allocations;
using testing::largeReallocations;
using testing::lockWaits;
using testing::startCounting;
using testing::stopCounting;

TEST(Realtime, ProcessingAllocatesNothingAndNeverWaits) {
  vexel::FPControl fp;
  HalverdClient* c = createClient<HalverdClient>();
  // The hooks are live: a reset allocates and parameter stores take their locks.
  startCounting();
  c->resetFromHost(48000.0, 512, 2, 2);
  c->parameter(kPan)->setFromHost(0.5);
  stopCounting();
  EXPECT_GT(allocations.exchange(0), 0);
  EXPECT_GT(lockWaits.exchange(0), 0);
  // A busy setting: every module runs, the LFO is synced, the predelay is tempo-based.
  auto set = [&](int32_t k, double normalized) { c->parameter(size_t(k))->setFromHost(normalized); };
  set(kFar, 0.3);
  set(kReverbLateMix, 0.8);
  set(kLfoFar, 1.0);
  set(kLfoPan, 0.9);
  set(kLfoWave, 1.0);
  set(kPredelayMode, 0.75);
  set(kCheckMono, 1.0);
  std::vector<float> l(512, 0.1f), r(512, -0.1f), ol(512), orr(512);
  TimeInfo time{128.0, 0, 1};
  startCounting();
  for (int block = 0; block < 200; ++block) {
    const float* ins[2] = {l.data(), r.data()};
    float* outs[2] = {ol.data(), orr.data()};
    c->processAudioFromHost(2, ins, 2, outs, 512, time, false);
  }
  stopCounting();
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_EQ(lockWaits.load(), 0);
  vexel::destroyObject(c);
}

// A reset clears every delay line: reallocating them would copy contents only to wipe them.
TEST(Realtime, ResetsNeverCopyDelayLines) {
  HalverdClient* c = createClient<HalverdClient>();
  startCounting();
  c->resetFromHost(48000.0, 512, 2, 2);
  c->resetFromHost(192000.0, 512, 2, 2);
  c->resetFromHost(44100.0, 512, 2, 2);
  stopCounting();
  allocations = 0;
  EXPECT_EQ(largeReallocations.exchange(0), 0);
  vexel::destroyObject(c);
}

}  // namespace
}  // namespace halverd
