// Times the plug-in library through its host entry, as FL Studio calls it: the Windows DLL
// under wine and the native library run the same cases, and scripts/bench alternates the
// two programs and keeps each case's fastest round. A bare host answers the plug-in's calls.
// Usage: bench-host-entry LIBRARY [SECONDS_PER_CASE]; prints "preset:P/rate:R/frames:F ns"
// lines, nanoseconds per stereo frame.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bare_host.h"
#include "vexel/core/platform.h"
#include "vexel/flp/types.h"

namespace {

using namespace vexel::flp;
using bench::CreateEntry;

struct Case {
  int32_t preset, rate, frames;
};
// The default preset and the heaviest (11) at the host blocks users meet, 48 kHz.
constexpr Case kCases[] = {{0, 48000, 1}, {0, 48000, 32}, {0, 48000, 128},
                           {11, 48000, 1}, {11, 48000, 32}, {11, 48000, 128}};

double nanosecondsPerFrame(CreateEntry entry, TFruityPlugHost* host, const Case& c, double seconds) {
  TFruityPlug* plug = entry(host, 1);
  if (!plug) return -1.0;
  const TFruityPlugMethods& m = *plug->methods;
  m.dispatch(plug, kMsgProcessStart, 0, 0);
  m.dispatch(plug, kMsgSelectPreset, c.preset, 0);
  m.dispatch(plug, kMsgBlockSize, 0, c.frames);
  m.dispatch(plug, kMsgSampleRate, 0, c.rate);
  const std::vector<float> in = bench::interleavedNoise(c.frames);
  std::vector<float> out(in.size());
  using Clock = std::chrono::steady_clock;
  // Warm up a tenth of the time, then count calls in batches until the time is spent.
  const int32_t batch = 65536 / c.frames + 1;
  auto run = [&](double limit) {
    int64_t calls = 0;
    const Clock::time_point start = Clock::now();
    double elapsed = 0.0;
    do {
      for (int32_t i = 0; i < batch; ++i) m.renderEffect(plug, in.data(), out.data(), c.frames);
      calls += batch;
      elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < limit);
    return elapsed * 1e9 / (double(calls) * double(c.frames));
  };
  run(seconds * 0.1);
  const double result = run(seconds);
  m.destroy(plug);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench-host-entry LIBRARY [SECONDS_PER_CASE]\n");
    return 2;
  }
  const double seconds = argc > 2 ? std::atof(argv[2]) : 0.2;
  vexel::platform::Library* library = vexel::platform::openLibrary(argv[1]);
  if (!library) {
    std::fprintf(stderr, "bench-host-entry: cannot open %s\n", argv[1]);
    return 1;
  }
  auto entry = reinterpret_cast<CreateEntry>(vexel::platform::librarySymbol(library, "CreatePlugInstance"));
  if (!entry) {
    std::fprintf(stderr, "bench-host-entry: %s has no CreatePlugInstance\n", argv[1]);
    return 1;
  }
  TFruityPlugHost host{&bench::bareHostMethods(), kHostVersionFineControllers};
  for (const Case& c : kCases)
    std::printf("preset:%d/rate:%d/frames:%d %.2f\n", int(c.preset), int(c.rate), int(c.frames),
                nanosecondsPerFrame(entry, &host, c, seconds));
  vexel::platform::closeLibrary(library);
  return 0;
}
