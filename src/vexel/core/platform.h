#pragma once
// The thin layer over what KERNEL32 and the C runtime give on Windows and POSIX gives
// on Linux. Everything above it is the same code on both.
#include <cstddef>
#include <cstdint>

namespace vexel::platform {

// Debug text for a debugger (OutputDebugStringA) or standard error.
void debugText(const char* text);

// Logical processors of the machine, at least 1.
int processorCount();

// The processor's time-stamp counter.
uint64_t readTimeStampCounter();

// A monotonic high-resolution clock and its ticks per second.
int64_t performanceCounter();
int64_t performanceFrequency();

uint64_t currentThreadId();
void sleepMilliseconds(uint32_t ms);

// A recursive lock with a spin count (a Win32 critical section on Windows).
struct CriticalSection;
CriticalSection* createCriticalSection(uint32_t spinCount);
void destroyCriticalSection(CriticalSection* cs);
void enterCriticalSection(CriticalSection* cs);
bool tryEnterCriticalSection(CriticalSection* cs);
void leaveCriticalSection(CriticalSection* cs);

// A condition variable used with a CriticalSection (a Win32 CONDITION_VARIABLE, or a
// pthread_cond_t on the monotonic clock).
struct ConditionVar;
ConditionVar* createConditionVar();
void destroyConditionVar(ConditionVar* cv);
// The caller holds cs exactly once; it is released while waiting and held again on
// return. timeoutMs < 0 waits without limit. False when the time ran out; a true return
// may be spurious, so callers re-check their condition.
bool waitConditionVar(ConditionVar* cv, CriticalSection* cs, int32_t timeoutMs);
void wakeConditionVar(ConditionVar* cv, bool all);

// A joinable thread with a given stack size (0: the platform default).
struct Thread;
using ThreadEntry = uint32_t (*)(void* arg);
Thread* createThread(ThreadEntry entry, void* arg, size_t stackSize);
// Waits for the thread to finish and releases it.
void joinThread(Thread* thread);

// A shared library loaded at run time (LoadLibraryA / dlopen); null when it fails.
struct Library;
Library* openLibrary(const char* path);
// Why the last openLibrary of this thread failed, in the loader's words (dlerror,
// FormatMessage), terminated and cut to fit in text; empty when the loader says nothing.
void libraryError(char* text, size_t size);
// Null when the library has no such symbol.
void* librarySymbol(Library* library, const char* name);
void closeLibrary(Library* library);

}  // namespace vexel::platform
