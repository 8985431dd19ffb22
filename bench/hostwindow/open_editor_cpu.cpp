// The open editor's CPU as a host pays it: the plug-in DLL in a bare host window with the
// host's message loop running, and an audio thread rendering 256-frame blocks at 48 kHz
// in real time (which feeds the editor's two displays), for a few seconds (a) without
// the editor and (b) with it open at 824 x 584 in the host window. Per round it reads the
// process's CPU and the audio thread's (GetProcessTimes, GetThreadTimes); the editor's
// cost is what the process spent beyond the audio thread in (b) over (a), as a ratio to
// the audio thread's CPU in (b). Rounds alternate which side runs first.
// Under wine the X server and wineserver are other processes: given their Linux process
// ids, their CPU over each side is read from /proc through wine's drive of the root folder.
// Usage: bench-open-editor LIBRARY [SECONDS_PER_SIDE [ROUNDS [NAME=PID ... | moving ...]]]
// In the plug-in's state after creation the source stands still in the stereo field;
// "moving" lets the LFO sweep its pan and distance. Prints one line per round and side,
// then "name value" lines of the round with the smallest ratio and of the median round.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bare_host.h"
#include "hostwindow/host_window.h"
#include "halverd/halverd_param.h"
#include "vexel/flp/types.h"

namespace {

using namespace vexel::flp;

constexpr int32_t kRate = 48000, kBlock = 256, kWidth = 824, kHeight = 584;

// Another process's CPU in seconds from its Linux /proc entry (utime + stime); -1 when
// it cannot be read.
struct OtherProcess {
  std::string name;
  long pid;
  double cpu() const {
    const std::string path = "Z:\\proc\\" + std::to_string(pid) + "\\stat";
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return -1.0;
    char text[1024];
    DWORD got = 0;
    const BOOL ok = ReadFile(f, text, sizeof text - 1, &got, nullptr);
    CloseHandle(f);
    if (!ok) return -1.0;
    text[got] = 0;
    // Fields 14 and 15 (user and system clock ticks) follow the command's closing parenthesis.
    const char* p = std::strrchr(text, ')');
    if (!p) return -1.0;
    unsigned long long utime = 0, stime = 0;
    if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2)
      return -1.0;
    return double(utime + stime) / 100.0;  // Linux reports these in USER_HZ ticks
  }
};

struct Side {
  double process = 0.0, audio = 0.0;
  std::vector<double> others;
};

// The host's message loop until the deadline: wait for input, then drain the queue.
void runMessageLoop(std::chrono::steady_clock::time_point until) {
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(left.count()), QS_ALLINPUT);
  }
}

// One side: the audio thread in real time and the message loop, for the given time.
Side runSide(TFruityPlug* plug, double duration, const std::vector<OtherProcess>& others) {
  std::atomic<bool> stop{false};
  std::atomic<double> audioCpu{0.0};
  Side side;
  for (const OtherProcess& o : others) side.others.push_back(-o.cpu());
  const double process0 = bench::processCpu();
  const auto start = std::chrono::steady_clock::now();
  std::thread audio([&] { audioCpu = bench::renderInRealTime(plug, kBlock, kRate, start, stop); });
  runMessageLoop(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double>(duration)));
  stop = true;
  audio.join();
  side.process = bench::processCpu() - process0;
  side.audio = audioCpu;
  for (size_t i = 0; i < others.size(); ++i) side.others[i] += others[i].cpu();
  return side;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench-open-editor LIBRARY [SECONDS_PER_SIDE [ROUNDS [NAME=PID ...]]]\n");
    return 2;
  }
  const double duration = argc > 2 ? std::atof(argv[2]) : 3.0;
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  std::vector<OtherProcess> others;
  bool moving = false;
  for (int i = 4; i < argc; ++i) {
    const char* eq = std::strchr(argv[i], '=');
    if (eq) others.push_back({std::string(argv[i], size_t(eq - argv[i])), std::atol(eq + 1)});
    moving = moving || std::strcmp(argv[i], "moving") == 0;
  }
  bench::useOwnDesktop(L"bench-open-editor", L"1280x1024");
  HMODULE library = LoadLibraryA(argv[1]);
  if (!library) {
    std::fprintf(stderr, "bench-open-editor: cannot open %s\n", argv[1]);
    return 1;
  }
  auto entry = reinterpret_cast<bench::CreateEntry>(
      reinterpret_cast<void*>(GetProcAddress(library, "CreatePlugInstance")));
  if (!entry) {
    std::fprintf(stderr, "bench-open-editor: %s has no CreatePlugInstance\n", argv[1]);
    return 1;
  }
  TFruityPlugHost host{&bench::bareHostMethods(), kHostVersionFineControllers};
  TFruityPlug* plug = entry(&host, 1);
  HWND hostWindow = bench::makeHostWindow(kWidth, kHeight);
  if (!plug || !hostWindow) {
    std::fprintf(stderr, "bench-open-editor: no plug-in or no host window\n");
    return 1;
  }
  const TFruityPlugMethods& m = *plug->methods;
  m.dispatch(plug, kMsgProcessStart, 0, 0);
  m.dispatch(plug, kMsgBlockSize, 0, kBlock);
  m.dispatch(plug, kMsgSampleRate, 0, kRate);
  if (moving) {
    // The LFO's full depth on pan and half on distance, as plain values.
    for (auto [index, value] : {std::pair{halverd::kLfoPan, 100.0f}, std::pair{halverd::kLfoFar, 50.0f}}) {
      int32_t bits;
      std::memcpy(&bits, &value, 4);
      m.exchangeParameter(plug, index, bits, kExchangeSet);
    }
  }
  auto openEditor = [&] {
    m.dispatch(plug, kMsgShowEditor, 0, reinterpret_cast<intptr_t>(hostWindow));
    return plug->editorWindow != 0;
  };
  auto closeEditor = [&] { m.dispatch(plug, kMsgShowEditor, 0, 0); };
  // The first opening builds the editor (maps decoded once); it is not measured.
  if (!openEditor()) {
    std::fprintf(stderr, "bench-open-editor: the editor did not open\n");
    return 1;
  }
  runSide(plug, 0.5, {});
  closeEditor();

  struct Round {
    Side a, b;
    double ratio;
  };
  std::vector<Round> results;
  for (int r = 0; r < rounds; ++r) {
    Round round;
    for (int k = 0; k < 2; ++k) {
      const bool editor = (k == 0) == (r % 2 == 1);
      if (editor && !openEditor()) return std::fprintf(stderr, "bench-open-editor: the editor did not open\n"), 1;
      runSide(plug, 0.3, {});  // the editor's first frames and the loop settle
      (editor ? round.b : round.a) = runSide(plug, duration, others);
      if (editor) closeEditor();
    }
    round.ratio = ((round.b.process - round.b.audio) - (round.a.process - round.a.audio)) / round.b.audio;
    for (const Side* s : {&round.a, &round.b}) {
      std::printf("# round %d %s: process %.3f s, audio thread %.3f s", r, s == &round.a ? "a (no editor)" : "b (editor)",
                  s->process, s->audio);
      for (size_t i = 0; i < others.size(); ++i) std::printf(", %s %.3f s", others[i].name.c_str(), s->others[i]);
      std::printf("\n");
    }
    std::printf("# round %d ratio %.2f\n", r, round.ratio);
    results.push_back(round);
  }
  m.destroy(plug);
  DestroyWindow(hostWindow);
  FreeLibrary(library);

  std::sort(results.begin(), results.end(), [](const Round& x, const Round& y) { return x.ratio < y.ratio; });
  const Round* picks[] = {&results.front(), &results[results.size() / 2]};
  const char* labels[] = {"best", "median"};
  for (int i = 0; i < 2; ++i) {
    const Round& r = *picks[i];
    std::printf("%s/ratio %.3f\n", labels[i], r.ratio);
    std::printf("%s/audio_cpu_share %.5f\n", labels[i], r.b.audio / duration);
    std::printf("%s/editor_cpu_share %.5f\n", labels[i],
                ((r.b.process - r.b.audio) - (r.a.process - r.a.audio)) / duration);
    for (size_t k = 0; k < others.size(); ++k)
      std::printf("%s/%s_cpu_share %.5f\n", labels[i], others[k].name.c_str(),
                  (r.b.others[k] - r.a.others[k]) / duration);
  }
  return 0;
}
