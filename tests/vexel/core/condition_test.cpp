#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "vexel/core/platform.h"
#include "vexel/core/sync.h"

namespace vexel {
namespace {

struct Fixture {
  LazyMutex mutex;
  ConditionVariable cv;
  Fixture() {
    mutex.create();
    cv.create();
  }
};

bool lockedElsewhere(LazyMutex& m) {
  bool got = false;
  std::thread t([&] {
    got = m.tryLock();
    if (got) m.unlock();
  });
  t.join();
  return !got;
}

TEST(ConditionVariable, ZeroTimeOutWithoutNotifierReturnsFalseHoldingTheMutex) {
  Fixture f;
  f.mutex.lock();
  EXPECT_FALSE(f.cv.wait(0, f.mutex));
  EXPECT_TRUE(lockedElsewhere(f.mutex));
  EXPECT_FALSE(f.cv.wait(20, f.mutex));
  EXPECT_TRUE(lockedElsewhere(f.mutex));
  f.mutex.unlock();
  EXPECT_FALSE(lockedElsewhere(f.mutex));
}

TEST(ConditionVariable, NotifyWithoutWaitersIsHarmless) {
  Fixture f;
  f.cv.notify(false);
  f.cv.notify(true);
  f.mutex.lock();
  EXPECT_FALSE(f.cv.wait(0, f.mutex));  // an earlier notify is not remembered
  f.mutex.unlock();
}

// Waiters loop on a counter of tickets; notify(false) hands out one ticket, notify(true)
// enough for everyone. Every waiter must wake: a lost wake-up would hang the test.
TEST(ConditionVariable, NotifyOneAndAllWakeWaiters) {
  constexpr int kWaiters = 6;
  Fixture f;
  int tickets = 0, woken = 0, waiting = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < kWaiters; ++i)
    threads.emplace_back([&] {
      f.mutex.lock();
      ++waiting;
      while (tickets == 0) f.cv.wait(-1, f.mutex);
      --tickets;
      ++woken;
      f.mutex.unlock();
    });
  auto waitFor = [&](int& value, int expected) {
    for (;;) {
      f.mutex.lock();
      bool done = value == expected;
      f.mutex.unlock();
      if (done) return;
      platform::sleepMilliseconds(1);
    }
  };
  waitFor(waiting, kWaiters);
  for (int i = 0; i < 2; ++i) {
    f.mutex.lock();
    ++tickets;
    f.mutex.unlock();
    f.cv.notify(false);
  }
  waitFor(woken, 2);
  f.mutex.lock();
  tickets += kWaiters - 2;
  f.mutex.unlock();
  f.cv.notify(true);
  for (auto& t : threads) t.join();
  EXPECT_EQ(woken, kWaiters);
}

// A waiter with a long time-out is woken by a notify while other waiters keep timing out
// around it: a lost wake-up shows as a wait that ran into its time-out.
TEST(ConditionVariable, ExpiringTimedWaitsDoNotLoseWakeUps) {
  Fixture f;
  std::atomic<bool> stopNoise{false};
  std::vector<std::thread> noise;
  for (int i = 0; i < 3; ++i)
    noise.emplace_back([&] {
      while (!stopNoise.load()) {
        f.mutex.lock();
        f.cv.wait(1, f.mutex);
        f.mutex.unlock();
      }
    });
  for (int round = 0; round < 50; ++round) {
    bool ready = false, flag = false, timedOut = false;
    std::thread waiter([&] {
      f.mutex.lock();
      ready = true;
      while (!flag)
        if (!f.cv.wait(20000, f.mutex)) timedOut = true;
      f.mutex.unlock();
    });
    // Once the mutex is free after `ready`, the waiter is inside its wait.
    for (;;) {
      f.mutex.lock();
      if (ready) break;
      f.mutex.unlock();
      std::this_thread::yield();
    }
    flag = true;
    f.mutex.unlock();
    f.cv.notify(true);
    waiter.join();
    ASSERT_FALSE(timedOut) << "round " << round;
  }
  stopNoise = true;
  for (auto& t : noise) t.join();
}

TEST(ConditionVariable, DestroyTwiceIsHarmless) {
  ConditionVariable cv;
  cv.create();
  cv.create();
  cv.destroy();
  cv.destroy();
}

}  // namespace
}  // namespace vexel
