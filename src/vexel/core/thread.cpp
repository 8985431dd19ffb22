/*
 * Runs numbered tasks on a fixed set of worker threads. startParallelFor publishes a job and its
 * counters under workLock_, workers claim one index at a time under that lock and run it unlocked,
 * and the one that completes the last task wakes waitParallelFor. There is one set of counters, so
 * a started job must be waited for before the next is started. Tasks run under the floating-point
 * control settings of the thread that started the job.
 */
#include "vexel/core/thread.h"

#include <cstdlib>
#include <new>

#include "vexel/core/alloc.h"
#include "vexel/core/fpcontrol.h"

namespace vexel {

int32_t ThreadPool::workerCount(int32_t requested, int32_t maximum, int32_t processors) {
  // A request of 0 or less means one worker per processor: 0 requested, maximum 4 and 16
  // processors give 4. A maximum of 0 or less sets no limit.
  int32_t count = requested > 0 ? requested : (processors > 0 ? processors : 1);
  if (maximum > 0 && count >= maximum) count = maximum;
  return count;
}

ThreadPool::ThreadPool(int32_t requested, int32_t maximum, size_t stackSize) {
  // Workers enter workLock_ as soon as they run, so the locks must exist before the first thread
  // is created.
  workLock_.create();
  workAvailable_.create();
  doneLock_.create();
  workDone_.create();
  threadCount_ = size_t(workerCount(requested, maximum, platform::processorCount()));
  workers_ = static_cast<Worker*>(callocOrDie(threadCount_, sizeof(Worker)));
  for (size_t i = 0; i < threadCount_; ++i) {
    Worker* worker = ::new (&workers_[i]) Worker{nullptr, this, int32_t(i), {0}};
    worker->thread = platform::createThread(workerEntry, worker, stackSize);
  }
}

ThreadPool::~ThreadPool() {
  join();
  workAvailable_.destroy();
  workDone_.destroy();
  workLock_.destroy();
  doneLock_.destroy();
}

uint32_t ThreadPool::workerEntry(void* arg) {
  auto* worker = static_cast<Worker*>(arg);
  worker->threadId.store(platform::currentThreadId(), std::memory_order_release);
  worker->pool->workerLoop(worker->index);
  return 0;
}

void ThreadPool::workerLoop(int32_t workerIndex) {
  FPMode mode{readSSEControl(), readX87Control()};
  for (;;) {
    workLock_.lock();
    while (nextTask_ >= taskCount_) {
      // Published tasks are finished even after a stop request.
      if (stop_) {
        workLock_.unlock();
        return;
      }
      workAvailable_.wait(-1, workLock_);
    }
    int32_t task = nextTask_++;
    const int32_t count = taskCount_;
    ParallelJob job = job_;
    const FPMode jobMode = jobMode_;
    workLock_.unlock();

    if (!(mode == jobMode)) {
      writeSSEControl(jobMode.sse);
      clearExceptionsAndWriteX87Control(jobMode.x87);
      mode = jobMode;
    }

    job.run(job.context, task, workerIndex);

    // Only the job's last task wakes the caller: a wake per task would make it wake,
    // find the job unfinished and sleep again as often as there are tasks.
    doneLock_.lock();
    const bool last = ++completed_ == count;
    doneLock_.unlock();
    // workDone_ still exists here even if the caller has already moved on to the destructor,
    // because join waits for this thread.
    if (last) workDone_.notify(false);
  }
}

bool ThreadPool::calledFromWorker() const {
  const uint64_t self = platform::currentThreadId();
  for (size_t i = 0; i < threadCount_; ++i)
    if (workers_[i].threadId.load(std::memory_order_acquire) == self) return true;
  return false;
}

void ThreadPool::parallelFor(int32_t count, ParallelJob job) {
  if (count <= 0) return;
  // A worker waiting here would occupy a thread the job may need, and starting would overwrite the
  // counters of the job it is running.
  if (calledFromWorker()) fatalTrap("parallelFor called from a worker of its own pool");
  if (count == 1) {
    job.run(job.context, 0, 0);
    return;
  }
  startParallelFor(count, job);
  waitParallelFor();
}

void ThreadPool::startParallelFor(int32_t count, ParallelJob job) {
  if (count <= 0) return;
  if (calledFromWorker()) fatalTrap("parallelFor called from a worker of its own pool");
  // Control bits only: the caller's sticky exception flags are not the workers' business.
  constexpr uint32_t kSSEStatusFlags = 0x3f;
  const FPMode mode{readSSEControl() & ~kSSEStatusFlags, readX87Control()};
  workLock_.lock();
  job_ = job;
  jobMode_ = mode;
  taskCount_ = count;
  nextTask_ = 0;
  completed_ = 0;
  workLock_.unlock();
  // Three tasks need at most three workers. A worker that is busy now checks the counters again
  // before it sleeps, so it needs no wake-up.
  if (size_t(count) < threadCount_) {
    for (int32_t i = 0; i < count; ++i) workAvailable_.notify(false);
  } else {
    workAvailable_.notify(true);
  }
  jobInProgress_ = true;
}

void ThreadPool::waitParallelFor() {
  if (!jobInProgress_) return;
  doneLock_.lock();
  while (completed_ < taskCount_) workDone_.wait(-1, doneLock_);
  jobInProgress_ = false;
  doneLock_.unlock();
}

void ThreadPool::join() {
  if (!workers_) return;
  workLock_.lock();
  // Set under the lock, so that a worker cannot check stop_, miss the change and then sleep
  // through the notify.
  stop_ = true;
  workLock_.unlock();
  workAvailable_.notify(true);
  for (size_t i = 0; i < threadCount_; ++i) platform::joinThread(workers_[i].thread);
  std::free(workers_);
  // Makes a second join, such as the destructor's after an explicit one, return at once.
  workers_ = nullptr;
  threadCount_ = 0;
}

}  // namespace vexel
