/*
 * Drives the binding as a host would: creation through the entry point, then messages, name texts,
 * parameter exchange and the client's calls back to the host. Most tests make a Wrapped, act
 * through its plug and compare what the client holds with what the simulated host recorded.
 * Creation itself produces host calls, so tests that count calls clear the record first. Settings
 * that shape the plug-in go in through the configure hook, because they must be there before it is
 * created.
 */
#include <cmath>
#include <cstring>
#include <string>

#include "vexel/client/preset.h"
#include "vexel/flp/entry.h"
#include "vexel/flp/wrapper_fixture.h"

namespace vexel::flp {
namespace testing {
// Lets a test see whether the entry point got as far as asking for a client.
int factoryCalls = 0;
}

// The entry of this test program creates the test plug-in.
client::Client* createPluginClient() {
  ++testing::factoryCalls;
  return client::createClient<testing::PlugTestClient>();
}

namespace testing {
namespace {

using client::LegalIO;
using namespace client::testing;

// Float parameters travel through the int32 exchange as raw bits. The copy keeps every bit, which
// also makes NaN comparable: as floats, two NaNs are never equal.
int32_t bitsOf(float f) {
  int32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

std::string nameText(Wrapped& w, int32_t section, int32_t index) {
  char buffer[kNameTextBufferSize];
  // The filler holds no zero byte, so a terminator found afterwards was written by the plug-in.
  // Without one the string constructor would read past the buffer, hence the marker text.
  std::memset(buffer, 0x5a, sizeof buffer);
  w.plug.getNameText(section, index, buffer);
  return std::memchr(buffer, 0, sizeof buffer) ? std::string(buffer) : std::string("<unterminated>");
}

TEST(FLPEntry, NullHostCreatesNothing) {
  factoryCalls = 0;
  EXPECT_EQ(CreatePlugInstance(nullptr, 1), nullptr);
  // A null host is turned down before the factory runs, so there is no client left to clean up.
  EXPECT_EQ(factoryCalls, 0);
}

TEST(FLPEntry, CreatesAndDestroysThroughTheTable) {
  flsim::SimHost host;
  TFruityPlug* plug = CreatePlugInstance(host.object(), flsim::SimHost::kTag);
  ASSERT_NE(plug, nullptr);
  EXPECT_EQ(plug->hostTag, flsim::SimHost::kTag);
  EXPECT_EQ(plug->info->parameterCount, 44u);
  plug->methods->destroy(plug);
}

// An effect needs a layout with 2 inputs and 2 outputs anywhere in its list, and a synth needs 0
// inputs and 2 outputs. {1, 2} alone is refused, while {1, 2} followed by {2, 2} is accepted.
TEST(FLPCreate, RefusedWithoutAFittingLayout) {
  struct Case {
    std::vector<LegalIO> layouts;
    bool synth;
    bool refused;
  };
  const Case cases[] = {
      {{{2, 2}}, false, false}, {{{1, 2}, {2, 2}}, false, false}, {{{1, 2}}, false, true}, {{}, false, true},
      {{{2, 2}}, true, true},   {{{0, 2}}, true, false},          {{{0, 2}}, false, true},
  };
  for (const Case& c : cases) {
    Wrapped w([&](PlugTestClient& t) {
      t.layouts = c.layouts;
      t.infoToBuild.isSynth = c.synth;
    });
    EXPECT_EQ(!w.plug, c.refused);
    // The host has heard the opening notice either way.
    EXPECT_EQ(w.host.callsWithOpcode(kHostOpeningNotice).size(), 1u);
  }
}

// The flags are compared as a whole, so a stray bit fails as well. Each setting adds one bit to
// the base 0x200000: a missing GUI adds 0x400, MIDI input 0x10 and MIDI output 0x4000.
TEST(FLPCreate, CapabilityFlags) {
  struct Case {
    std::function<void(PlugTestClient&)> configure;
    uint32_t flags;
  };
  const Case cases[] = {
      {nullptr, 0x200000},
      {[](PlugTestClient& t) { t.infoToBuild.hasGUI = 0; }, 0x200400},
      {[](PlugTestClient& t) { t.infoToBuild.receivesMIDI = 1; }, 0x200010},
      {[](PlugTestClient& t) { t.infoToBuild.sendsMIDI = 1; }, 0x204000},
  };
  for (const Case& c : cases) {
    Wrapped w(c.configure);
    ASSERT_TRUE(w.plug);
    EXPECT_EQ(w.plug.object()->info->flags, c.flags);
  }
}

// A client whose tail the test chooses.
class TailClient : public PlugTestClient {
 public:
  float tail = 1.0f;
  float tailSizeInSeconds() override { return tail; }
};

// Only positive infinity sets the flag; NaN and a long finite tail leave it clear. The client is a
// TailClient, which Wrapped cannot create, so the test goes through the same steps by hand and
// sets the tail before the plug-in is created.
TEST(FLPCreate, EndlessTailFlag) {
  for (float tail : {INFINITY, NAN, 60.0f}) {
    flsim::SimHost host;
    auto* c = createObject<TailClient>();
    c->tail = tail;
    c->initialize();
    flsim::Plug plug(FLPCLient::create(host.object(), flsim::SimHost::kTag, c));
    ASSERT_TRUE(plug);
    EXPECT_EQ(plug.object()->info->flags & kInfoEndlessTail, tail == INFINITY ? kInfoEndlessTail : 0u);
    plug.destroy();
  }
}

TEST(FLPCreate, NamesAreCutToTheirBuffers) {
  const std::string forty(40, 'n');
  Wrapped w([&](PlugTestClient& t) { t.infoToBuild.pluginName = client::Text{forty.size(), forty.data()}; });
  ASSERT_TRUE(w.plug);
  EXPECT_EQ(std::string(w.plug.object()->info->longName), forty);
  // The short name keeps 31 characters and the long name 127, which leaves one byte for the
  // terminator in buffers of 32 and 128.
  EXPECT_EQ(std::string(w.plug.object()->info->shortName), forty.substr(0, 31));
  const std::string long200(200, 'x');
  Wrapped v([&](PlugTestClient& t) { t.infoToBuild.pluginName = client::Text{long200.size(), long200.data()}; });
  EXPECT_EQ(std::strlen(v.plug.object()->info->longName), 127u);
}

TEST(FLPMessages, Table) {
  Wrapped w;
  ASSERT_TRUE(w.plug);
  // The hint is not the exact size: the saved blob for the same 44 parameters takes 208 bytes.
  EXPECT_EQ(w.plug.dispatch(kMsgStateSizeHint), 352);
  EXPECT_EQ(w.plug.dispatch(kMsgSupported), 1);
  EXPECT_EQ(w.plug.dispatch(2), 0);
  EXPECT_EQ(w.plug.dispatch(kMsgIsDiscrete, kSwitch), 1);
  EXPECT_EQ(w.plug.dispatch(kMsgIsDiscrete, kSteps), 1);
  EXPECT_EQ(w.plug.dispatch(kMsgIsDiscrete, kMode), 1);
  EXPECT_EQ(w.plug.dispatch(kMsgIsDiscrete, kFar), 0);
  // 44 is one past the last index, and the answer is a plain 0.
  EXPECT_EQ(w.plug.dispatch(kMsgIsDiscrete, 44), 0);

  // Drops the calls made during creation, so that the single call below belongs to the start of
  // processing.
  w.host.clear();
  w.plug.dispatch(kMsgProcessStart);
  auto calls = w.host.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].opcode, kHostPresetCount);
  EXPECT_EQ(calls[0].value, 2);
}

TEST(FLPMessages, PresetSelectionAppliesValuesAndKeepsTheIndex) {
  Wrapped w([](PlugTestClient& t) {
    t.presetsToBuild = [](client::Client& c) {
      Vec<client::Preset*> presets;
      presets.push(client::makeDefaultPreset(c));
      client::Preset* loud = client::makeDefaultPreset(c);
      // Preset values are normalized: 1.0 on kFar, which runs from -24 to 6, is the 6.0 expected
      // below.
      loud->values()[kFar] = 1.0f;
      presets.push(loud);
      return presets;
    };
  });
  ASSERT_TRUE(w.plug);
  // With two presets, -1 and 2 lie just outside the valid indices on either side, and both leave
  // the values alone.
  w.plug.dispatch(kMsgSelectPreset, -1);
  w.plug.dispatch(kMsgSelectPreset, 2);
  EXPECT_EQ(w.client->floatParam(kFar).value(), 0.0);
  w.plug.dispatch(kMsgSelectPreset, 1);
  EXPECT_EQ(w.client->floatParam(kFar).value(), 6.0);
  // Selection by the host applies the values but leaves the bank's own index at 0; that index is
  // what a saved state contains.
  EXPECT_EQ(w.client->presetBank().currentIndex(), 0);
}

TEST(FLPMessages, EditorOpensClosesAndReopens) {
  // Declared outside the block because the callback still writes to it while the wrapper is being
  // destructed.
  int destroyed = 0;
  {
    Wrapped w([&](PlugTestClient& t) { t.onGraphicsDestroyed = [&] { ++destroyed; }; });
    ASSERT_TRUE(w.plug);
    w.plug.dispatch(kMsgShowEditor, 0, 0);  // close before any open
    EXPECT_EQ(w.client->graphics(), nullptr);
    w.plug.dispatch(kMsgShowEditor, 0, 0x1234);
    ASSERT_NE(w.client->graphics(), nullptr);
    auto* gui = static_cast<FakeGraphics*>(w.client->graphics());
    EXPECT_EQ(w.plug.object()->editorWindow, 42);
    EXPECT_EQ(gui->client_, w.client);
    EXPECT_EQ(gui->parent_, reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(gui->opens_, 1);
    EXPECT_EQ(gui->closes_, 0);
    // A second open moves the editor: the old window is closed before the new one opens.
    w.plug.dispatch(kMsgShowEditor, 0, 0x5678);
    EXPECT_EQ(w.client->graphics(), gui);  // one editor object for the client's life
    EXPECT_EQ(gui->parent_, reinterpret_cast<void*>(0x5678));
    EXPECT_EQ(gui->opens_, 2);
    EXPECT_EQ(gui->closes_, 1);
    // A zero window closes the editor and detaches it from the client, but the object stays alive
    // for the next open.
    w.plug.dispatch(kMsgShowEditor, 0, 0);
    EXPECT_EQ(w.plug.object()->editorWindow, 0);
    EXPECT_EQ(gui->client_, nullptr);
    EXPECT_EQ(gui->closes_, 2);
    w.plug.dispatch(kMsgShowEditor, 0, 0x1234);  // and reopens
    EXPECT_EQ(gui->opens_, 3);
    EXPECT_EQ(w.plug.object()->editorWindow, 42);
    EXPECT_EQ(destroyed, 0);
  }
  // Leaving the block destroyed the plug-in, and the editor went with it exactly once.
  EXPECT_EQ(destroyed, 1);
}

TEST(FLPMessages, EditorSizeLimitsCreateTheEditor) {
  Wrapped w;
  ASSERT_TRUE(w.plug);
  int32_t limits[4] = {}, pair[2] = {};
  // With null pointers there is nowhere to put an answer, so no editor is created just to find
  // one.
  w.plug.dispatch(kMsgEditorSizeLimits, 0, 0);
  EXPECT_EQ(w.client->graphics(), nullptr);
  w.plug.dispatch(kMsgEditorSizeLimits, reinterpret_cast<intptr_t>(limits), reinterpret_cast<intptr_t>(pair));
  EXPECT_NE(w.client->graphics(), nullptr);
  EXPECT_EQ(limits[0], 400);
  EXPECT_EQ(limits[1], 300);
  EXPECT_EQ(limits[2], 32768);
  EXPECT_EQ(limits[3], 32768);
  EXPECT_EQ(pair[0], 1);
  EXPECT_EQ(pair[1], 1);
}

TEST(FLPMessages, NoEditorMeansNoEditorMessages) {
  Wrapped w([](PlugTestClient& t) { t.infoToBuild.hasGUI = 0; });
  ASSERT_TRUE(w.plug);
  // The -1 values would reveal any write; without a GUI the caller's arrays stay as they were.
  int32_t limits[4] = {-1, -1, -1, -1}, pair[2] = {-1, -1};
  w.plug.dispatch(kMsgShowEditor, 0, 0x1234);
  w.plug.dispatch(kMsgEditorSizeLimits, reinterpret_cast<intptr_t>(limits), reinterpret_cast<intptr_t>(pair));
  EXPECT_EQ(w.client->graphics(), nullptr);
  EXPECT_EQ(w.plug.object()->editorWindow, 0);
  EXPECT_EQ(limits[0], -1);
  EXPECT_EQ(pair[0], -1);
}

TEST(FLPNames, ParameterValueAndPresetTexts) {
  Wrapped w;
  ASSERT_TRUE(w.plug);
  EXPECT_EQ(nameText(w, kNameParameter, kFreq), "LFO Freq");
  EXPECT_EQ(nameText(w, kNamePreset, 1), "Default");
  w.plug.exchangeParameter(kLevel, bitsOf(2.0f), kExchangeSet);
  // The label follows the value without a space.
  EXPECT_EQ(nameText(w, kNameValue, kLevel), "2.0dB");
  EXPECT_EQ(nameText(w, kNameValue, kFar), "0.00");  // empty label: the value alone
  EXPECT_EQ(nameText(w, kNameValue, kMode), "Heaven");
}

// The label goes behind the value while text + label stay below 254 characters.
TEST(FLPNames, LabelFitsBelow254Characters) {
  struct Case {
    double value;
    size_t textLength;
    bool labelled;
  };
  // 2e246 has 247 digits before the point; the point and two decimals make 250, and "dB" makes
  // 252, which fits. 2e247 reaches 253 and still fits, while 2e248 would reach exactly 254 and so
  // loses its label.
  const Case cases[] = {
      {2e246, 250, true},  // the rule holds here, whatever any example says
      {2e247, 251, true},
      {2e248, 252, false},
  };
  Wrapped w;
  ASSERT_TRUE(w.plug);
  for (const Case& c : cases) {
    // The host sets normalized values, so the plain value is divided by the range of 1e300. A
    // leading 2 rather than 1 keeps a tiny rounding error from costing a digit and changing the
    // length.
    w.client->parameter(PlugTestClient::kHuge)->setFromHost(c.value / 1e300);
    const std::string text = nameText(w, kNameValue, PlugTestClient::kHuge);
    const size_t digits = text.size() - (c.labelled ? 2 : 0);
    EXPECT_EQ(digits, c.textLength) << text;
    EXPECT_EQ(text.size() >= 2 && text.compare(text.size() - 2, 2, "dB") == 0, c.labelled) << text;
  }
}

// Hosts below version 0x14000000 send 65536 for a full controller, later ones 1 << 30. For kSteps,
// which ends at 4, 0.625 gives 2.5 and rounds to 3, while 0.6249 gives 2.4996 and rounds to 2.
TEST(FLPExchange, ControllerScalingByHostVersion) {
  struct Case {
    uint32_t version;
    int32_t index;
    int32_t value;
    int32_t expected;
  };
  const Case cases[] = {
      {0x13ffffff, kSwitch, 32768, 1},          // 0.5 on an old host
      {0x13ffffff, kSwitch, 32767, 0},
      {0x14000000, kSwitch, 1 << 29, 1},        // 0.5 on a new host
      {0x14000000, kSwitch, 32768, 0},          // the old scale means nearly 0 here
      {0x14000000, kSteps, int32_t(0.625 * (1 << 30)), 3},  // 2.5 rounds away from zero
      {0x14000000, kSteps, int32_t(0.6249 * (1 << 30)), 2},
      {0x14000000, kSteps, int32_t(2.0 * (1 << 30)), 4},    // clamped to the maximum
      {0x13ffffff, kSteps, -65536, 0},
  };
  for (const Case& c : cases) {
    Wrapped w(nullptr, c.version);
    ASSERT_TRUE(w.plug);
    EXPECT_EQ(w.plug.exchangeParameter(c.index, c.value, kExchangeSet | kExchangeFromController), c.expected);
    // Reading back shows that the rounded value was stored and not merely returned.
    EXPECT_EQ(w.plug.exchangeParameter(c.index, 0, kExchangeGet), c.expected);
  }
}

TEST(FLPExchange, FloatsGoAsPlainValues) {
  Wrapped w;
  ASSERT_TRUE(w.plug);
  EXPECT_EQ(w.plug.exchangeParameter(kFar, bitsOf(2.5f), kExchangeSet), bitsOf(2.5f));
  EXPECT_EQ(w.plug.exchangeParameter(kFar, 0, kExchangeGet), bitsOf(2.5f));
  EXPECT_EQ(w.client->floatParam(kFar).value(), 2.5);
  const int32_t half = 1 << 29;
  // For a float parameter the controller value itself comes back, not the bits of the new plain
  // value.
  EXPECT_EQ(w.plug.exchangeParameter(kFar, half, kExchangeSet | kExchangeFromController), half);
  EXPECT_DOUBLE_EQ(w.client->floatParam(kFar).value(), -9.0);  // halfway from -24 to 6
  // An unknown index hands the value back untouched, for reading and for setting.
  EXPECT_EQ(w.plug.exchangeParameter(100, 7, kExchangeGet), 7);
  EXPECT_EQ(w.plug.exchangeParameter(-1, 7, kExchangeSet), 7);
  EXPECT_EQ(w.plug.exchangeParameter(kSteps, 3, 0), 3);  // neither flag
  // Changes that come from the host are not reported back to it.
  EXPECT_TRUE(w.host.parameterNotices().empty());
}

TEST(FLPExchange, NonFinitePlainValuesChangeNothing) {
  Wrapped w;
  ASSERT_TRUE(w.plug);
  w.plug.exchangeParameter(kFar, bitsOf(2.5f), kExchangeSet);
  for (float bad : {std::nanf(""), INFINITY, -INFINITY}) {
    // The rejected bits come back as they were sent, so the return value alone does not tell
    // whether the set took effect.
    EXPECT_EQ(w.plug.exchangeParameter(kFar, bitsOf(bad), kExchangeSet), bitsOf(bad));
    EXPECT_EQ(w.client->floatParam(kFar).value(), 2.5);
  }
  // A read ignores the value passed in, even a NaN.
  EXPECT_EQ(w.plug.exchangeParameter(kFar, bitsOf(std::nanf("")), kExchangeGet), bitsOf(2.5f));
}

TEST(FLPExchange, HostChangesWaitForAGesture) {
  Wrapped w;
  ASSERT_TRUE(w.plug);
  w.client->parameter(kFar)->beginParamEdit();
  // While the user holds the parameter, the host's value does not take hold. The test sends it
  // again after the gesture, so it does not settle whether the first one would have been applied
  // later.
  w.plug.exchangeParameter(kFar, bitsOf(3.0f), kExchangeSet);
  EXPECT_EQ(w.client->floatParam(kFar).value(), 0.0);
  w.client->parameter(kFar)->endParamEdit();
  w.plug.exchangeParameter(kFar, bitsOf(3.0f), kExchangeSet);
  EXPECT_EQ(w.client->floatParam(kFar).value(), 3.0);
}

TEST(FLPHostCommand, WhatTheClientSaysReachesTheHost) {
  Wrapped w;
  ASSERT_TRUE(w.plug);
  client::IHostCommand* hc = w.client->hostCommand();
  ASSERT_NE(hc, nullptr);
  w.host.clear();
  hc->paramAutomate(3, 0.25f);
  auto notices = w.host.parameterNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].first, 3);
  // 0x3E800000 is the bit pattern of 0.25f.
  EXPECT_EQ(uint32_t(notices[0].second), 0x3E800000u);
  EXPECT_FALSE(hc->requestResize(100, 100));
  // Parameter notices are recorded apart from other calls, so this list is still empty after
  // paramAutomate. The refused resize added nothing either.
  EXPECT_TRUE(w.host.calls().empty());
  EXPECT_TRUE(hc->notifyResized());
  ASSERT_EQ(w.host.calls().size(), 1u);
  EXPECT_EQ(w.host.calls()[0].opcode, kHostEditorResized);
  EXPECT_EQ(int32_t(hc->getDAW()), 7);
  EXPECT_EQ(int32_t(hc->getPluginFormat()), 6);
  // A GUI gesture tells the host the new normalized value.
  w.client->floatParam(kFar).setFromGUI(6.0);
  // 6.0 is the maximum of kFar, hence 1.0 normalized. The notice from paramAutomate is still in
  // the list, so the last entry is the one to look at.
  EXPECT_EQ(w.host.parameterNotices().back().second, bitsOf(1.0f));
}

}  // namespace
}  // namespace testing
}  // namespace vexel::flp
