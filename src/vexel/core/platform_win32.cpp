/*
 * Wraps the Win32 calls for clocks, locks, condition variables, threads and dynamic libraries.
 * Locks, condition variables and threads are heap records handed out as pointers, and what a
 * create call returns is released by the matching destroy call, or by joinThread for a thread. A
 * library is just an HMODULE cast to Library*, with no record of its own. Failing to start a
 * thread or to wait on a condition is fatal, while a failed openLibrary is left to the caller, who
 * can ask libraryError for the text.
 */
#include <windows.h>
#include <process.h>
#include <intrin.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vexel/core/alloc.h"
#include "vexel/core/platform.h"

namespace vexel::platform {

void debugText(const char* text) {
  OutputDebugStringA(text);
  std::fputs(text, stderr);  // also seen by the command-line tools and the tests
}

int processorCount() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors < 1 ? 1 : int(info.dwNumberOfProcessors);
}

uint64_t readTimeStampCounter() { return __rdtsc(); }

int64_t performanceCounter() {
  LARGE_INTEGER v;
  QueryPerformanceCounter(&v);
  return v.QuadPart;
}

int64_t performanceFrequency() {
  LARGE_INTEGER v;
  QueryPerformanceFrequency(&v);
  return v.QuadPart;
}

uint64_t currentThreadId() { return GetCurrentThreadId(); }
void sleepMilliseconds(uint32_t ms) { Sleep(ms); }

struct CriticalSection {
  CRITICAL_SECTION section;
};

CriticalSection* createCriticalSection(uint32_t spinCount) {
  auto* cs = static_cast<CriticalSection*>(mallocOrDie(sizeof(CriticalSection)));
  // Initialised in its final heap place, because a CRITICAL_SECTION must not be copied or moved
  // afterwards.
  InitializeCriticalSectionAndSpinCount(&cs->section, spinCount);
  return cs;
}

void destroyCriticalSection(CriticalSection* cs) {
  DeleteCriticalSection(&cs->section);
  std::free(cs);
}

void enterCriticalSection(CriticalSection* cs) { EnterCriticalSection(&cs->section); }
bool tryEnterCriticalSection(CriticalSection* cs) { return TryEnterCriticalSection(&cs->section) != 0; }
void leaveCriticalSection(CriticalSection* cs) { LeaveCriticalSection(&cs->section); }

struct ConditionVar {
  CONDITION_VARIABLE cv;
};

ConditionVar* createConditionVar() {
  auto* cv = static_cast<ConditionVar*>(mallocOrDie(sizeof(ConditionVar)));
  InitializeConditionVariable(&cv->cv);
  return cv;
}

// A Win32 condition variable needs no clean-up.
void destroyConditionVar(ConditionVar* cv) { std::free(cv); }

bool waitConditionVar(ConditionVar* cv, CriticalSection* cs, int32_t timeoutMs) {
  // Any negative time-out, not just -1, waits without limit.
  DWORD ms = timeoutMs < 0 ? INFINITE : DWORD(timeoutMs);
  if (SleepConditionVariableCS(&cv->cv, &cs->section, ms)) return true;
  // A time-out is the one expected failure; the error code is read before another call can replace
  // it.
  if (GetLastError() != ERROR_TIMEOUT) fatalTrap("SleepConditionVariableCS failed");
  return false;
}

void wakeConditionVar(ConditionVar* cv, bool all) {
  if (all)
    WakeAllConditionVariable(&cv->cv);
  else
    WakeConditionVariable(&cv->cv);
}

struct Thread {
  HANDLE handle;
  ThreadEntry entry;
  void* arg;
};

static unsigned __stdcall threadMain(void* p) {
  auto* t = static_cast<Thread*>(p);
  return t->entry(t->arg);
}

Thread* createThread(ThreadEntry entry, void* arg, size_t stackSize) {
  auto* t = static_cast<Thread*>(mallocOrDie(sizeof(Thread)));
  t->entry = entry;
  t->arg = arg;
  // Created suspended and then resumed, so the record is complete before the thread runs.
  uintptr_t h = _beginthreadex(nullptr, unsigned(stackSize), threadMain, t, CREATE_SUSPENDED, nullptr);
  if (!h) fatalOutOfMemory();
  t->handle = reinterpret_cast<HANDLE>(h);
  ResumeThread(t->handle);
  return t;
}

void joinThread(Thread* t) {
  // The thread reads its entry and argument from this record, so the record is freed only after
  // the thread has ended. The pointer is invalid afterwards, so a thread is joined exactly once.
  WaitForSingleObject(t->handle, INFINITE);
  CloseHandle(t->handle);
  std::free(t);
}

Library* openLibrary(const char* path) { return reinterpret_cast<Library*>(LoadLibraryA(path)); }
// Reports the calling thread's last error, so it belongs on the thread whose load failed, before
// any other Win32 call.
void libraryError(char* text, size_t size) {
  if (size == 0) return;
  text[0] = 0;
  const DWORD code = GetLastError();
  DWORD n = code == 0 ? 0
                      : FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                       text, DWORD(size < 65535 ? size : 65535), nullptr);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ' || text[n - 1] == '.')) text[--n] = 0;
  if (n == 0 && code != 0) std::snprintf(text, size, "error %lu", static_cast<unsigned long>(code));
  // Some messages name the file as an insert ("%1 is not a valid Win32 application").
  if (char* insert = std::strstr(text, "%1")) {
    // The tail is copied out first, because the replacement is longer than the two characters it
    // replaces and would overwrite it: "%1 is not valid" becomes "the library is not valid".
    char rest[512];
    std::snprintf(rest, sizeof rest, "%s", insert + 2);
    std::snprintf(insert, size - size_t(insert - text), "the library%s", rest);
  }
}
void* librarySymbol(Library* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(library), name));
}
void closeLibrary(Library* library) { FreeLibrary(reinterpret_cast<HMODULE>(library)); }

}  // namespace vexel::platform
