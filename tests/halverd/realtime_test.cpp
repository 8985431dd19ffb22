// The audio thread neither allocates nor waits on a lock while processing: the linker
// routes every malloc, calloc, realloc and blocking lock entry of the program through
// the counters below.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <vector>

#include "halverd/halverd_param.h"
#include "halverd/main.h"
#include "vexel/client/params.h"
#include "vexel/core/fpcontrol.h"
#include "vexel/core/object.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<int> allocations{0};
std::atomic<int> lockWaits{0};
std::atomic<int> largeReallocations{0};  // 64 KiB or more: delay lines, whose contents a reset discards
}  // namespace

extern "C" {
void* __real_malloc(size_t);
void* __real_calloc(size_t, size_t);
void* __real_realloc(void*, size_t);
void* __wrap_malloc(size_t n) {
  if (counting) ++allocations;
  return __real_malloc(n);
}
void* __wrap_calloc(size_t n, size_t s) {
  if (counting) ++allocations;
  return __real_calloc(n, s);
}
void* __wrap_realloc(void* p, size_t n) {
  if (counting) ++allocations;
  if (counting && n >= 65536) ++largeReallocations;
  return __real_realloc(p, n);
}
}

namespace vexel::platform {
struct CriticalSection;
}
extern "C" void __real__ZN5vexel8platform20enterCriticalSectionEPNS0_15CriticalSectionE(
    vexel::platform::CriticalSection*);
extern "C" void __wrap__ZN5vexel8platform20enterCriticalSectionEPNS0_15CriticalSectionE(
    vexel::platform::CriticalSection* cs) {
  if (counting) ++lockWaits;
  __real__ZN5vexel8platform20enterCriticalSectionEPNS0_15CriticalSectionE(cs);
}

namespace halverd {
namespace {

using namespace vexel::client;

TEST(Realtime, ProcessingAllocatesNothingAndNeverWaits) {
  vexel::FPControl fp;
  HalverdClient* c = createClient<HalverdClient>();
  // The hooks are live: a reset allocates and parameter stores take their locks.
  counting = true;
  c->resetFromHost(48000.0, 512, 2, 2);
  c->parameter(kPan)->setFromHost(0.5);
  counting = false;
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
  counting = true;
  for (int block = 0; block < 200; ++block) {
    const float* ins[2] = {l.data(), r.data()};
    float* outs[2] = {ol.data(), orr.data()};
    c->processAudioFromHost(2, ins, 2, outs, 512, time, false);
  }
  counting = false;
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_EQ(lockWaits.load(), 0);
  vexel::destroyObject(c);
}

// A reset clears every delay line: reallocating them would copy contents only to wipe them.
TEST(Realtime, ResetsNeverCopyDelayLines) {
  HalverdClient* c = createClient<HalverdClient>();
  counting = true;
  c->resetFromHost(48000.0, 512, 2, 2);
  c->resetFromHost(192000.0, 512, 2, 2);
  c->resetFromHost(44100.0, 512, 2, 2);
  counting = false;
  allocations = 0;
  EXPECT_EQ(largeReallocations.exchange(0), 0);
  vexel::destroyObject(c);
}

}  // namespace
}  // namespace halverd
