// The host's UI thread under heavy automation, as a host pays it: the plug-in DLL's editor
// open in a bare host window whose message loop drains the queue (PeekMessage until it is
// empty, then waits), an audio thread rendering 256-frame blocks at 48 kHz in real time,
// and (b) a host thread that moves all 44 parameters through the parameter exchange at
// every block, against (a) audio alone. Per side it reads the UI thread's CPU
// (GetThreadTimes), how often the draining loop got the queue empty, and the longest
// drain. Rounds alternate which side runs first.
// Usage: bench-editor-automation LIBRARY [SCALE_PERCENT [SECONDS_PER_SIDE [ROUNDS]]]
// Prints one line per round and side, then "name value" lines of the median round.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "bare_host.h"
#include "hostwindow/host_window.h"
#include "vexel/flp/types.h"

namespace {

using namespace vexel::flp;
using Clock = std::chrono::steady_clock;

constexpr int32_t kRate = 48000, kBlock = 256, kDesignWidth = 824, kDesignHeight = 584, kParams = 44;

struct Side {
  double uiCpu = 0.0;    // seconds
  int64_t drains = 0;    // times the draining loop found the queue empty
  double longestDrain = 0.0;  // seconds
};

// The host's loop until the deadline: drain the queue, then wait for more.
void runMessageLoop(Clock::time_point until, Side& side) {
  for (;;) {
    const auto drainStart = Clock::now();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      if (Clock::now() >= until) break;
    }
    const auto now = Clock::now();
    side.longestDrain = std::max(side.longestDrain, std::chrono::duration<double>(now - drainStart).count());
    if (now >= until) return;
    ++side.drains;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(left.count()) + 1, QS_ALLINPUT);
  }
}

Side runSide(TFruityPlug* plug, double duration, bool automate) {
  const TFruityPlugMethods& m = *plug->methods;
  std::atomic<bool> stop{false};
  const auto start = Clock::now();
  const auto period = std::chrono::nanoseconds(int64_t(1e9 * kBlock / kRate));
  std::thread audio([&] { bench::renderInRealTime(plug, kBlock, kRate, start, stop); });
  std::thread host([&] {
    auto next = start;
    for (int64_t block = 0; automate && !stop.load(); ++block) {
      for (int32_t p = 0; p < kParams; ++p) {
        const double normalized = 0.5 + 0.45 * std::sin(0.01 * double(block) + double(p));
        m.exchangeParameter(plug, p, int32_t(normalized * 0x1p30), kExchangeSet | kExchangeFromController);
      }
      next += period;
      std::this_thread::sleep_until(next);
    }
  });
  Side side;
  const double cpu0 = bench::threadCpu();
  runMessageLoop(start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(duration)), side);
  side.uiCpu = bench::threadCpu() - cpu0;
  stop = true;
  audio.join();
  host.join();
  return side;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench-editor-automation LIBRARY [SCALE_PERCENT [SECONDS_PER_SIDE [ROUNDS]]]\n");
    return 2;
  }
  const int32_t scale = argc > 2 ? std::max(10, std::atoi(argv[2])) : 100;
  const double duration = argc > 3 ? std::atof(argv[3]) : 3.0;
  const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
  const int32_t width = kDesignWidth * scale / 100, height = kDesignHeight * scale / 100;
  // Large enough for the editor at 2.5x.
  bench::useOwnDesktop(L"bench-editor-automation", L"2200x1600");
  HMODULE library = LoadLibraryA(argv[1]);
  auto entry = library ? reinterpret_cast<bench::CreateEntry>(
                             reinterpret_cast<void*>(GetProcAddress(library, "CreatePlugInstance")))
                       : nullptr;
  if (!entry) {
    std::fprintf(stderr, "bench-editor-automation: no CreatePlugInstance in %s\n", argv[1]);
    return 1;
  }
  TFruityPlugHost hostObject{&bench::bareHostMethods(), kHostVersionFineControllers};
  TFruityPlug* plug = entry(&hostObject, 1);
  HWND hostWindow = bench::makeHostWindow(width, height);
  if (!plug || !hostWindow) {
    std::fprintf(stderr, "bench-editor-automation: no plug-in or no host window\n");
    return 1;
  }
  const TFruityPlugMethods& m = *plug->methods;
  m.dispatch(plug, kMsgProcessStart, 0, 0);
  m.dispatch(plug, kMsgBlockSize, 0, kBlock);
  m.dispatch(plug, kMsgSampleRate, 0, kRate);
  m.dispatch(plug, kMsgShowEditor, 0, reinterpret_cast<intptr_t>(hostWindow));
  const HWND editor = reinterpret_cast<HWND>(plug->editorWindow);
  if (!editor) {
    std::fprintf(stderr, "bench-editor-automation: the editor did not open\n");
    return 1;
  }
  SetWindowPos(editor, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client;
  GetClientRect(editor, &client);
  std::printf("# editor %ldx%ld\n", client.right, client.bottom);
  runSide(plug, 0.5, false);  // the first frames at the new size

  struct Round {
    Side a, b;
  };
  std::vector<Round> results;
  for (int r = 0; r < rounds; ++r) {
    Round round;
    for (int k = 0; k < 2; ++k) {
      const bool automate = (k == 0) == (r % 2 == 1);
      runSide(plug, 0.3, automate);  // settle into the side's load
      (automate ? round.b : round.a) = runSide(plug, duration, automate);
    }
    for (const Side* s : {&round.a, &round.b})
      std::printf("# round %d %s: ui thread %.3f s, %lld drains, longest %.3f s\n", r,
                  s == &round.a ? "a (audio)" : "b (automated)", s->uiCpu, (long long)s->drains, s->longestDrain);
    results.push_back(round);
  }
  m.dispatch(plug, kMsgShowEditor, 0, 0);
  m.destroy(plug);
  DestroyWindow(hostWindow);
  FreeLibrary(library);

  std::sort(results.begin(), results.end(),
            [](const Round& x, const Round& y) { return x.b.uiCpu / x.a.uiCpu < y.b.uiCpu / y.a.uiCpu; });
  const Round& r = results[results.size() / 2];
  std::printf("median/ui_ratio %.3f\n", r.b.uiCpu / r.a.uiCpu);
  std::printf("median/ui_cpu_share_audio %.5f\n", r.a.uiCpu / duration);
  std::printf("median/ui_cpu_share_automated %.5f\n", r.b.uiCpu / duration);
  std::printf("median/drains_per_second_automated %.1f\n", double(r.b.drains) / duration);
  std::printf("median/longest_drain_ms_automated %.1f\n", 1000.0 * r.b.longestDrain);
  return 0;
}
