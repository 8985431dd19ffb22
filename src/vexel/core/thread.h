#pragma once
// A fixed set of worker threads running parallel-for jobs: a job is a count of
// independent tasks handed out to the workers while the calling thread waits.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "vexel/core/platform.h"
#include "vexel/core/sync.h"

namespace vexel {

// A task of a job: run (context, task index, worker index).
struct ParallelJob {
  void* context;
  void (*run)(void* context, int32_t task, int32_t worker);
};

class ThreadPool {
 public:
  // requested 0 means the processor count; a non-zero maximum caps the count; stack
  // size 0 means the platform default. Workers start at once and sleep until a job.
  ThreadPool(int32_t requested, int32_t maximum, size_t stackSize);
  virtual ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // The worker count for a request on a machine with `processors` processors.
  static int32_t workerCount(int32_t requested, int32_t maximum, int32_t processors);

  // Runs tasks 0 .. count - 1 and returns when all have finished. A single task runs
  // on the calling thread as (0, 0); otherwise the caller only waits. Tasks run in the
  // caller's floating-point mode, so a result never depends on the thread that made it.
  // Calling it from one of the pool's own workers is a fatal trap: it would wait forever.
  virtual void parallelFor(int32_t count, ParallelJob job);
  // Publishes a job and returns; one job at a time, each followed by waitParallelFor.
  virtual void startParallelFor(int32_t count, ParallelJob job);
  // Returns when every task of the published job has completed (at once without one).
  virtual void waitParallelFor();
  virtual int32_t numThreads() const { return int32_t(threadCount_); }

  // Any callable taking (int32_t task, int32_t worker).
  template <typename Task>
  void parallelFor(int32_t count, Task& task) {
    parallelFor(count, ParallelJob{&task, [](void* c, int32_t t, int32_t w) { (*static_cast<Task*>(c))(t, w); }});
  }

 private:
  struct Worker {
    platform::Thread* thread;
    ThreadPool* pool;
    int32_t index;
    std::atomic<uint64_t> threadId;  // 0 until the worker runs
  };
  // The floating-point control values of the thread that published a job.
  struct FPMode {
    uint32_t sse;
    uint16_t x87;
    bool operator==(const FPMode&) const = default;
  };

  static uint32_t workerEntry(void* worker);
  void workerLoop(int32_t workerIndex);
  // Lets every worker finish the published tasks, then ends and releases them.
  void join();
  bool calledFromWorker() const;

  size_t threadCount_ = 0;
  Worker* workers_ = nullptr;
  LazyMutex workLock_;  // guards job_, taskCount_, nextTask_, stop_
  ConditionVariable workAvailable_;
  LazyMutex doneLock_;  // guards completed_
  ConditionVariable workDone_;
  ParallelJob job_{};
  FPMode jobMode_{};
  int32_t taskCount_ = 0;
  int32_t nextTask_ = 0;
  int32_t completed_ = 0;
  bool stop_ = false;
  bool jobInProgress_ = false;  // only the calling thread touches it
};

}  // namespace vexel
