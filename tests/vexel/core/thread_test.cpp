#include "vexel/core/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "vexel/core/fpcontrol.h"
#include "vexel/core/platform.h"

namespace vexel {
namespace {

TEST(ThreadPool, Sizing) {
  struct Case {
    int32_t requested, maximum, processors, expected;
  };
  const Case cases[] = {
      {0, 3, 8, 3},  // the editor's request on a large machine
      {0, 3, 2, 2},
      {0, 0, 1, 1},
      {0, 0, 0, 1},  // a system reporting no processor still gets one worker
      {0, 0, 12, 12},
      {5, 3, 8, 3},
      {2, 3, 8, 2},
      {3, 3, 8, 3},
      {7, 0, 1, 7},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ThreadPool::workerCount(c.requested, c.maximum, c.processors), c.expected)
        << c.requested << ", " << c.maximum << " on " << c.processors;
  int32_t cpus = platform::processorCount();
  ThreadPool editorPool(0, 3, 0);
  EXPECT_EQ(editorPool.numThreads(), cpus < 3 ? cpus : 3);
}

TEST(ThreadPool, SingleTaskRunsOnTheCaller) {
  ThreadPool pool(3, 0, 0);
  std::thread::id ranOn;
  int calls = 0, task = -1, worker = -1;
  auto job = [&](int32_t t, int32_t w) {
    ranOn = std::this_thread::get_id();
    ++calls, task = t, worker = w;
  };
  pool.parallelFor(1, job);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(task, 0);
  EXPECT_EQ(worker, 0);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  pool.parallelFor(0, job);
  EXPECT_EQ(calls, 1);
}

// Counts per task and per worker; checks that no worker runs two tasks at once and that
// the caller never runs a task of a many-task job.
struct Tally {
  static constexpr int kMaxTasks = 1000;
  std::atomic<int> runs[kMaxTasks] = {};
  std::atomic<int> busy[16] = {};
  std::atomic<int> overlap{0}, onCaller{0}, badWorker{0};
  std::thread::id caller = std::this_thread::get_id();
  int32_t workers;
  explicit Tally(int32_t w) : workers(w) {}
  void operator()(int32_t task, int32_t worker) {
    if (worker < 0 || worker >= workers) {
      ++badWorker;
      return;
    }
    if (busy[worker].fetch_add(1) != 0) ++overlap;
    if (std::this_thread::get_id() == caller) ++onCaller;
    runs[task].fetch_add(1);
    if (task % 7 == 0) std::this_thread::yield();
    busy[worker].fetch_sub(1);
  }
};

TEST(ThreadPool, EveryTaskRunsExactlyOnce) {
  ThreadPool pool(3, 0, 0);
  ASSERT_EQ(pool.numThreads(), 3);
  for (int32_t count : {2, 3, 4, 100, 1000}) {
    for (int repeat = 0; repeat < 20; ++repeat) {
      Tally tally(pool.numThreads());
      pool.parallelFor(count, tally);
      // Returned only after every task has returned.
      for (int32_t t = 0; t < count; ++t) ASSERT_EQ(tally.runs[t].load(), 1) << "task " << t << " of " << count;
      for (int32_t t = count; t < Tally::kMaxTasks; ++t) ASSERT_EQ(tally.runs[t].load(), 0);
      EXPECT_EQ(tally.overlap.load(), 0);
      EXPECT_EQ(tally.onCaller.load(), 0);
      EXPECT_EQ(tally.badWorker.load(), 0);
    }
  }
}

TEST(ThreadPool, WaitWithoutJobReturnsAndStartThenWaitCompletes) {
  ThreadPool pool(2, 0, 64 * 1024);
  pool.waitParallelFor();
  Tally tally(pool.numThreads());
  ParallelJob job{&tally, [](void* c, int32_t t, int32_t w) { (*static_cast<Tally*>(c))(t, w); }};
  pool.startParallelFor(50, job);
  pool.waitParallelFor();
  for (int32_t t = 0; t < 50; ++t) ASSERT_EQ(tally.runs[t].load(), 1);
  pool.waitParallelFor();  // the job is over: returns at once
}

TEST(ThreadPool, DestroyRightAfterAJobOrAStart) {
  for (int round = 0; round < 30; ++round) {
    Tally tally(3);
    {
      ThreadPool pool(3, 0, 0);
      pool.parallelFor(10, tally);
    }
    for (int32_t t = 0; t < 10; ++t) ASSERT_EQ(tally.runs[t].load(), 1);
  }
  for (int round = 0; round < 30; ++round) {
    Tally tally(3);
    {
      ThreadPool pool(3, 0, 0);
      ParallelJob job{&tally, [](void* c, int32_t t, int32_t w) { (*static_cast<Tally*>(c))(t, w); }};
      pool.startParallelFor(200, job);
    }  // destroyed without waiting: every published task still runs
    for (int32_t t = 0; t < 200; ++t) ASSERT_EQ(tally.runs[t].load(), 1) << t;
  }
  { ThreadPool idle(4, 0, 0); }
}

// Each task records the floating-point control values it ran under.
struct ModeLog {
  static constexpr int kTasks = 64;
  std::atomic<uint32_t> sse[kTasks] = {};
  std::atomic<uint32_t> x87[kTasks] = {};
  void operator()(int32_t task, int32_t) {
    sse[task] = readSSEControl() & ~0x3fu;  // control bits, not the sticky flags
    x87[task] = readX87Control();
    std::this_thread::yield();  // spreads the tasks over the workers
  }
};

// The editor lights tiles under the window procedure's guard: workers must use the same
// flush-to-zero mode, or a pixel would depend on the thread that lit it.
TEST(ThreadPool, TasksRunInTheCallersFloatingPointMode) {
  ThreadPool pool(3, 0, 0);
  const uint32_t defaultSSE = readSSEControl() & ~0x3fu;
  const uint16_t defaultX87 = readX87Control();
  {
    FPControl guard;
    ModeLog log;
    pool.parallelFor(ModeLog::kTasks, log);
    for (int t = 0; t < ModeLog::kTasks; ++t) {
      EXPECT_EQ(log.sse[t].load(), FPControl::kSSEControl & ~0x3fu) << "task " << t;
      EXPECT_EQ(log.x87[t].load(), FPControl::kX87Control) << "task " << t;
    }
  }
  // Back to the caller's own mode for the next job.
  ModeLog log;
  pool.parallelFor(ModeLog::kTasks, log);
  for (int t = 0; t < ModeLog::kTasks; ++t) {
    EXPECT_EQ(log.sse[t].load(), defaultSSE) << "task " << t;
    EXPECT_EQ(log.x87[t].load(), defaultX87) << "task " << t;
  }
}

// A job started from inside a task would wait for the worker that waits for it.
TEST(ThreadPoolDeathTest, ParallelForFromAWorkerIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int32_t inner : {1, 2}) {
    EXPECT_DEATH(
        {
          ThreadPool pool(2, 0, 0);
          auto nested = [&](int32_t, int32_t) {
            auto nothing = [](int32_t, int32_t) {};
            pool.parallelFor(inner, nothing);
          };
          pool.parallelFor(2, nested);
        },
        "")
        << "inner count " << inner;
  }
}

}  // namespace
}  // namespace vexel
