// Values shared between the UI thread and the audio thread, and the editor handshake.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "vexel/client/test_client.h"

namespace vexel::client::testing {
namespace {

TEST(ParameterThreads, AudioReadsSeeOnlyWholeValues) {
  ClientHolder client;
  FloatParameter& far = client->floatParam(kFar);
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::thread audio([&] {
    while (!stop.load()) {
      const double v = far.audioValue();
      // The writer stores -24 and 6, and 0 is the value before its first write. A read that mixed
      // parts of two writes would give some other number.
      if (v != -24.0 && v != 6.0 && v != 0.0) bad.fetch_add(1);
    }
  });
  for (int i = 0; i < 20000; ++i) far.setFromGUI(i % 2 ? 6.0 : -24.0);
  stop.store(true);
  audio.join();
  EXPECT_EQ(bad.load(), 0);
}

TEST(ParameterThreads, HostAndGUIChangeOneParameterConcurrently) {
  ClientHolder client;
  IntegerParameter& steps = client->steps();
  std::thread host([&] {
    for (int i = 0; i < 20000; ++i) steps.setFromHost(i % 2 ? 1.0 : 0.0);
  });
  for (int i = 0; i < 20000; ++i) {
    // The GUI sets plain values 0 to 4 while the host sets normalized 0 or 1. Which write comes
    // last is open, so the checks at the end ask only for a value in range.
    steps.setFromGUI(i % 5);
    EXPECT_GE(steps.getNormalized(), 0.0);
  }
  host.join();
  EXPECT_GE(steps.value(), 0);
  EXPECT_LE(steps.value(), 4);
}

// Counts notices; poisoned once removed, so a walk that still reaches it is seen.
struct CountingListener final : IParameterListener {
  std::atomic<int> changes{0};
  std::atomic<bool> removed{false};
  // Points to a counter in the test, so the count outlives the listeners that are deleted in each
  // round.
  std::atomic<int>* lateNotices = nullptr;
  void onParameterChanged(Parameter*) override {
    changes.fetch_add(1, std::memory_order_relaxed);
    if (removed.load(std::memory_order_relaxed)) lateNotices->fetch_add(1, std::memory_order_relaxed);
  }
};

TEST(ParameterThreads, ListenersComeAndGoWhileTheHostThreadNotifies) {
  ClientHolder client;
  IntegerParameter& steps = client->steps();
  std::atomic<int> lateNotices{0};
  CountingListener resident;
  resident.lateNotices = &lateNotices;
  steps.addListener(&resident);
  std::atomic<bool> stop{false};
  std::thread host([&] {
    // Alternating between the two ends makes each call a real change of value.
    for (int i = 0; !stop.load(); ++i) steps.setFromHost(i % 2 ? 1.0 : 0.0);
  });
  while (resident.changes.load() == 0) std::this_thread::yield();  // the walks have begun
  for (int round = 0; round < 2000; ++round) {
    // Enough at once that the list grows its storage while the host walks it.
    CountingListener* batch = new CountingListener[9];
    for (int i = 0; i < 9; ++i) {
      batch[i].lateNotices = &lateNotices;
      steps.addListener(&batch[i]);
    }
    for (int i = 0; i < 9; ++i) {
      steps.removeListener(&batch[i]);
      // Set only after removeListener has returned. From then on no walk may reach the listener,
      // and the delete below relies on the same promise.
      batch[i].removed.store(true, std::memory_order_relaxed);
    }
    delete[] batch;
  }
  stop.store(true);
  host.join();
  EXPECT_EQ(lateNotices.load(), 0);
  EXPECT_EQ(steps.listenerCount(), 1u);
  steps.removeListener(&resident);
}

TEST(ClientThreads, DestructionWaitsForTheAudioThreadToGiveTheEditorBack) {
  std::atomic<bool> acquired{false}, released{false};
  bool releasedBeforeDestroy = false;
  TestClient* client = createObject<TestClient>();
  // Runs while the client destroys its editor and records whether the audio thread had finished
  // with it by then.
  client->onGraphicsDestroyed = [&] { releasedBeforeDestroy = released.load(); };
  client->initialize();
  client->ensureGraphics();
  std::thread audio([&] {
    IGraphics* g = client->tryAcquireGraphics();
    ASSERT_NE(g, nullptr);
    acquired.store(true);
    // Holds the editor long enough for destruction to begin on the main thread and find it in use.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Stored before the release, because destruction may go ahead the moment the editor is free.
    // The other order could record false although the wait worked.
    released.store(true);
    // The thread must not touch the client after this call, as it may already be gone.
    client->releaseGraphics();
  });
  while (!acquired.load()) std::this_thread::yield();
  destroyObject(client);
  audio.join();
  EXPECT_TRUE(releasedBeforeDestroy);
}

}  // namespace
}  // namespace vexel::client::testing
