#pragma once
// What the host-window timing programs share: CPU times as seconds, a bare top-level host
// window, a wine desktop of the program's own, and an audio thread's real-time rendering.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "bare_host.h"
#include "vexel/flp/types.h"

namespace bench {

inline double cpuSeconds(const FILETIME& kernel, const FILETIME& user) {
  auto s = [](const FILETIME& t) { return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7; };
  return s(kernel) + s(user);
}

inline double processCpu() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  return cpuSeconds(kernel, user);
}

inline double threadCpu() {
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  return cpuSeconds(kernel, user);
}

// A visible top-level window whose client area is width x height, as a host's.
inline HWND makeHostWindow(int32_t width, int32_t height) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW c{};
  c.lpfnWndProc = DefWindowProcW;
  c.hInstance = instance;
  c.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  c.lpszClassName = L"bench_host";
  RegisterClassW(&c);
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN;
  RECT r{0, 0, width, height};
  AdjustWindowRectEx(&r, style, FALSE, 0);
  return CreateWindowExW(0, c.lpszClassName, L"host", style, 0, 0, r.right - r.left, r.bottom - r.top, nullptr,
                         nullptr, instance, nullptr);
}

// Each program run draws on a desktop of a new name (program, process and tick count):
// wine hands a program started on a desktop that another program already drew to that
// program's display. size is "WIDTHxHEIGHT".
inline void useOwnDesktop(const wchar_t* program, const wchar_t* size) {
  wchar_t name[96];
  std::swprintf(name, 96, L"%ls-%lu-%lu", program, GetCurrentProcessId(), GetTickCount());
  RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\Explorer\\Desktops", name, REG_SZ, size,
                  DWORD((wcslen(size) + 1) * sizeof(wchar_t)));
  HDESK desktop = CreateDesktopW(name, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
  if (desktop) SetThreadDesktop(desktop);
}

// The audio thread's work: blocks of noise through the host entry, one each block period from
// start, until stop. Returns the calling thread's CPU seconds over it.
inline double renderInRealTime(vexel::flp::TFruityPlug* plug, int32_t block, int32_t rate,
                               std::chrono::steady_clock::time_point start, const std::atomic<bool>& stop) {
  const double cpu0 = threadCpu();
  const std::vector<float> in = interleavedNoise(block);
  std::vector<float> out(in.size());
  const auto period = std::chrono::nanoseconds(int64_t(1e9 * block / rate));
  auto next = start;
  while (!stop.load()) {
    plug->methods->renderEffect(plug, in.data(), out.data(), block);
    next += period;
    std::this_thread::sleep_until(next);
  }
  return threadCpu() - cpu0;
}

}  // namespace bench
