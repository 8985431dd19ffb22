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

#include "vexel/core/platform.h"
#include "vexel/flp/types.h"

namespace {

using namespace vexel::flp;
using CreateEntry = TFruityPlug* (*)(TFruityPlugHost* host, intptr_t tag);

intptr_t hostDispatch(TFruityPlugHost*, intptr_t, int32_t, intptr_t, intptr_t) { return 0; }
void hostParameterChanged(TFruityPlugHost*, intptr_t, int32_t, int32_t) {}
void hostSendMidi(TFruityPlugHost*, intptr_t, uint32_t) {}
intptr_t hostUnused(TFruityPlugHost*) { return 0; }

TFruityPlugHostMethods hostMethods() {
  TFruityPlugHostMethods m{};
  m.dispatch = hostDispatch;
  m.notifyParameterChanged = hostParameterChanged;
  m.sendMidi = hostSendMidi;
  for (HostMethodUnused& slot : m.slots2to8) slot = hostUnused;
  for (HostMethodUnused& slot : m.slots10to44) slot = hostUnused;
  return m;
}

struct Case {
  int32_t preset, rate, frames;
};
// The default preset and the heaviest (11) at the host blocks users meet, 48 kHz.
constexpr Case kCases[] = {{0, 48000, 1}, {0, 48000, 32}, {0, 48000, 128},
                           {11, 48000, 1}, {11, 48000, 32}, {11, 48000, 128}};

// Interleaved stereo noise, the same on both builds.
std::vector<float> noise(int32_t frames) {
  std::vector<float> v(size_t(frames) * 2);
  uint32_t x = 12345;
  for (float& s : v) {
    x = x * 1103515245u + 12345u;
    s = float(int32_t(x >> 8) - (1 << 23)) * (0.5f / float(1 << 23));
  }
  return v;
}

double nanosecondsPerFrame(CreateEntry entry, TFruityPlugHost* host, const Case& c, double seconds) {
  TFruityPlug* plug = entry(host, 1);
  if (!plug) return -1.0;
  const TFruityPlugMethods& m = *plug->methods;
  m.dispatch(plug, kMsgProcessStart, 0, 0);
  m.dispatch(plug, kMsgSelectPreset, c.preset, 0);
  m.dispatch(plug, kMsgBlockSize, 0, c.frames);
  m.dispatch(plug, kMsgSampleRate, 0, c.rate);
  const std::vector<float> in = noise(c.frames);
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
  static const TFruityPlugHostMethods methods = hostMethods();
  TFruityPlugHost host{&methods, kHostVersionFineControllers};
  for (const Case& c : kCases)
    std::printf("preset:%d/rate:%d/frames:%d %.2f\n", int(c.preset), int(c.rate), int(c.frames),
                nanosecondsPerFrame(entry, &host, c, seconds));
  vexel::platform::closeLibrary(library);
  return 0;
}
