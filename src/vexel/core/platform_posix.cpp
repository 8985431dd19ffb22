/*
 * Implements the platform layer with pthreads, the monotonic clock and the dynamic loader. Locks,
 * condition variables and threads are heap blocks handed out as opaque pointers; the matching
 * destroy or join call releases the system object first and then the block. Failing to create one
 * of them ends the process, while a library that does not load is reported as null. Clock readings
 * and timed waits share CLOCK_MONOTONIC.
 */
#include <errno.h>
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>
#include <x86intrin.h>

#include <cstdio>
#include <cstdlib>

#include "vexel/core/alloc.h"
#include "vexel/core/platform.h"

namespace vexel::platform {

void debugText(const char* text) { std::fputs(text, stderr); }

int processorCount() {
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf returns -1 when it cannot tell, which becomes 1 here.
  return n < 1 ? 1 : int(n);
}

uint64_t readTimeStampCounter() { return __rdtsc(); }

int64_t performanceCounter() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t performanceFrequency() { return 1000000000; }

uint64_t currentThreadId() { return uint64_t(pthread_self()); }

void sleepMilliseconds(uint32_t ms) {
  timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000};
  // A signal can end nanosleep early; it then stores the time left in ts, so the next round sleeps
  // only the remainder.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

struct CriticalSection {
  pthread_mutex_t mutex;
};

CriticalSection* createCriticalSection(uint32_t /*spinCount: no POSIX equivalent*/) {
  auto* cs = static_cast<CriticalSection*>(mallocOrDie(sizeof(CriticalSection)));
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  if (pthread_mutex_init(&cs->mutex, &attr) != 0) fatalOutOfMemory();
  pthread_mutexattr_destroy(&attr);
  return cs;
}

void destroyCriticalSection(CriticalSection* cs) {
  pthread_mutex_destroy(&cs->mutex);
  std::free(cs);
}

void enterCriticalSection(CriticalSection* cs) { pthread_mutex_lock(&cs->mutex); }
bool tryEnterCriticalSection(CriticalSection* cs) { return pthread_mutex_trylock(&cs->mutex) == 0; }
void leaveCriticalSection(CriticalSection* cs) { pthread_mutex_unlock(&cs->mutex); }

struct ConditionVar {
  pthread_cond_t cond;
};

ConditionVar* createConditionVar() {
  auto* cv = static_cast<ConditionVar*>(mallocOrDie(sizeof(ConditionVar)));
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  // Time-outs must not jump with the wall clock.
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  if (pthread_cond_init(&cv->cond, &attr) != 0) fatalOutOfMemory();
  pthread_condattr_destroy(&attr);
  return cv;
}

void destroyConditionVar(ConditionVar* cv) {
  pthread_cond_destroy(&cv->cond);
  std::free(cv);
}

bool waitConditionVar(ConditionVar* cv, CriticalSection* cs, int32_t timeoutMs) {
  if (timeoutMs < 0) {
    pthread_cond_wait(&cv->cond, &cs->mutex);
    return true;
  }
  timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += timeoutMs / 1000;
  deadline.tv_nsec += long(timeoutMs % 1000) * 1000000;
  // pthread_cond_timedwait rejects a nanosecond field of a full second or more. Both parts are
  // below one second, so a single carry is enough: 1500 ms added to 10 s and 700000000 ns gives 11
  // s and 1200000000 ns, then 12 s and 200000000 ns.
  if (deadline.tv_nsec >= 1000000000) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000;
  }
  return pthread_cond_timedwait(&cv->cond, &cs->mutex, &deadline) != ETIMEDOUT;
}

void wakeConditionVar(ConditionVar* cv, bool all) {
  if (all)
    pthread_cond_broadcast(&cv->cond);
  else
    pthread_cond_signal(&cv->cond);
}

struct Thread {
  pthread_t handle;
  ThreadEntry entry;
  void* arg;
};

static void* threadMain(void* p) {
  auto* t = static_cast<Thread*>(p);
  t->entry(t->arg);
  return nullptr;
}

Thread* createThread(ThreadEntry entry, void* arg, size_t stackSize) {
  auto* t = static_cast<Thread*>(mallocOrDie(sizeof(Thread)));
  // entry and arg are filled in before pthread_create because the new thread may read them at
  // once. threadMain leaves handle alone, since it may run before that field is written.
  t->entry = entry;
  t->arg = arg;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // A size below PTHREAD_STACK_MIN would be refused by the attribute call, so it is raised to that
  // minimum.
  if (stackSize) pthread_attr_setstacksize(&attr, stackSize < size_t(PTHREAD_STACK_MIN) ? size_t(PTHREAD_STACK_MIN) : stackSize);
  if (pthread_create(&t->handle, &attr, threadMain, t) != 0) fatalOutOfMemory();
  pthread_attr_destroy(&attr);
  return t;
}

void joinThread(Thread* t) {
  // The thread reads its entry and arg from this block, so the block is freed only after the join.
  pthread_join(t->handle, nullptr);
  std::free(t);
}

// RTLD_NOW resolves undefined symbols during loading, so an unresolved one fails here and not at a
// later call.
Library* openLibrary(const char* path) { return static_cast<Library*>(dlopen(path, RTLD_NOW | RTLD_LOCAL)); }
void libraryError(char* text, size_t size) {
  if (size == 0) return;
  // dlerror clears the message as it returns it, so a second call in a row yields an empty text.
  const char* reason = dlerror();
  std::snprintf(text, size, "%s", reason ? reason : "");
}
void* librarySymbol(Library* library, const char* name) { return dlsym(library, name); }
void closeLibrary(Library* library) { dlclose(library); }

}  // namespace vexel::platform
