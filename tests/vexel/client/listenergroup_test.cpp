#include "vexel/client/listenergroup.h"

#include <gtest/gtest.h>

#include "vexel/client/test_client.h"

namespace vexel::client::testing {
namespace {

class ListenerGroupRig : public ::testing::Test {
 protected:
  EventLog take() {
    EventLog out;
    out.swap(log);
    return out;
  }
  void changeBoth() {
    p.setFromHost(0.5);
    q.setFromHost(1.0);
  }

  EventLog log;
  RecordingListener a{"A", log}, b{"B", log};
  LinearFloatParameter p{0, "P", "", 0, 1, 0};
  BoolParameter q{1, "Q", false};
  ListenerGroup group;
};

// A held group only records. Attach registers in recording order and gives each listener
// the notice it may have missed; detach silences them all until the next attach.
TEST_F(ListenerGroupRig, HeldListenersHearNothingUntilAttachedAndNothingOnceDetached) {
  group.hold();
  group.listen(p, &a);
  group.listen(q, &a);
  group.listen(p, &b);
  changeBoth();
  EXPECT_EQ(p.listenerCount(), 0u);
  EXPECT_EQ(take(), EventLog{});

  group.attach();
  EXPECT_EQ(take(), (EventLog{"A changed 0", "A changed 1", "B changed 0"}));
  changeBoth();
  EXPECT_EQ(take(), (EventLog{"A changed 0", "B changed 0", "A changed 1"}));

  group.unlisten(p, &a);
  changeBoth();
  EXPECT_EQ(take(), (EventLog{"B changed 0", "A changed 1"}));

  group.detach();
  EXPECT_TRUE(group.isHeld());
  EXPECT_EQ(p.listenerCount() + q.listenerCount(), 0u);
  changeBoth();
  EXPECT_EQ(take(), EventLog{});
  group.unlisten(q, &a);  // while detached: forgotten, never registered again
  group.attach();
  EXPECT_EQ(take(), (EventLog{"B changed 0"}));
  EXPECT_EQ(group.size(), 1u);
}

// Outside a build the group is a plain pass-through to the parameters.
TEST_F(ListenerGroupRig, AGroupNotHeldRegistersAndRemovesAtOnce) {
  group.listen(p, &a);
  EXPECT_EQ(p.listenerCount(), 1u);
  changeBoth();
  EXPECT_EQ(take(), (EventLog{"A changed 0"}));
  group.attach();  // nothing held back: no extra notice
  EXPECT_EQ(take(), EventLog{});
  group.unlisten(p, &b);  // a pair never recorded
  group.unlisten(p, &a);
  EXPECT_EQ(p.listenerCount(), 0u);
  EXPECT_EQ(group.size(), 0u);
}

}  // namespace
}  // namespace vexel::client::testing
