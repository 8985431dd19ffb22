/*
 * Tests that LazyMutex is recursive for its owner and exclusive between threads, and that creating
 * it repeatedly or from several threads at once leaves one working lock.
 */
#include "vexel/core/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vexel {
namespace {

bool tryFromOtherThread(LazyMutex& m) {
  bool got = false;
  // The attempt needs another thread, because the owner's own tryLock would succeed. The join
  // makes the plain bool readable afterwards.
  std::thread t([&] {
    got = m.tryLock();
    if (got) m.unlock();
  });
  t.join();
  return got;
}

TEST(LazyMutex, RecursiveAndExclusive) {
  LazyMutex m;
  m.create();
  m.lock();
  m.lock();
  // This success adds a third hold, so three unlocks are needed before another thread can enter.
  EXPECT_TRUE(m.tryLock());
  EXPECT_FALSE(tryFromOtherThread(m));
  m.unlock();
  m.unlock();
  EXPECT_FALSE(tryFromOtherThread(m));  // still held once
  m.unlock();
  EXPECT_TRUE(tryFromOtherThread(m));
}

TEST(LazyMutex, CreateIsIdempotentAndDestroyTwiceIsHarmless) {
  LazyMutex m;
  EXPECT_FALSE(m.created());
  m.create();
  m.create();
  EXPECT_TRUE(m.created());
  m.destroy();
  EXPECT_FALSE(m.created());
  m.destroy();
}

TEST(LazyMutex, ConcurrentCreationInstallsOneLock) {
  for (int round = 0; round < 20; ++round) {
    LazyMutex m;
    std::atomic<bool> go{false};
    std::thread threads[4];
    for (auto& t : threads)
      t = std::thread([&] {
        // Spinning on the flag lets the threads reach create() nearly together.
        while (!go.load()) {
        }
        m.create();
      });
    go = true;
    for (auto& t : threads) t.join();
    ASSERT_TRUE(m.created());
    m.lock();
    EXPECT_FALSE(tryFromOtherThread(m));
    m.unlock();
  }
}

TEST(LazyMutex, GuardsACounter) {
  LazyMutex m;
  m.create();
  int counter = 0;
  std::thread threads[4];
  for (auto& t : threads)
    t = std::thread([&] {
      for (int i = 0; i < 10000; ++i) {
        // The guard releases at the end of each pass, so the threads can interleave without losing
        // an increment.
        LockGuard g(m);
        ++counter;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 40000);
}

}  // namespace
}  // namespace vexel
