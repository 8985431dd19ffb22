// The real plug-in library through its one entry, as the host drives it: identity, the
// state blob, and the defaults' 3-sample delay through the render entry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "flsim/blob.h"
#include "flsim/plug.h"
#include "flsim/simhost.h"
#include "vexel/core/platform.h"
#include "vexel/flp/types.h"

namespace {

using namespace vexel::flp;

// Opens the built plug-in library afresh for each test, resolves its creation symbol and offers
// helpers that create an instance against a simulated host and save its state to bytes. Each test
// destroys its own plugs as its last use of them, because their code lives in the library that the
// fixture closes afterwards.
class PluginLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    library = vexel::platform::openLibrary(HALVERD_PLUGIN_PATH);
    ASSERT_NE(library, nullptr) << HALVERD_PLUGIN_PATH;
    entry = reinterpret_cast<flsim::CreateEntry>(vexel::platform::librarySymbol(library, "CreatePlugInstance"));
    ASSERT_NE(entry, nullptr);
  }
  void TearDown() override {
    // gtest runs this even when SetUp failed fatally, so the handle may still be null.
    if (library) vexel::platform::closeLibrary(library);
  }
  flsim::Plug create(flsim::SimHost& host) {
    std::vector<std::string> faults;
    flsim::Plug plug = flsim::Plug::create(entry, host.object(), flsim::SimHost::kTag, faults);
    // Creation faults are recorded without stopping, since gtest's fatal assertions need a
    // function that returns void.
    EXPECT_TRUE(faults.empty());
    return plug;
  }
  std::vector<uint8_t> save(flsim::Plug& plug) {
    flsim::MemoryStream stream;
    plug.transferState(stream.object(), true);
    return stream.bytes;
  }

  vexel::platform::Library* library = nullptr;
  flsim::CreateEntry entry = nullptr;
};

TEST_F(PluginLibrary, InfoRecordOfTheEffect) {
  flsim::SimHost host;
  flsim::Plug plug = create(host);
  ASSERT_TRUE(plug);
  const FLInfoRecord* info = plug.object()->info;
  EXPECT_STREQ(info->longName, "Halverd 2");
  EXPECT_STREQ(info->shortName, "Halverd 2");
  EXPECT_EQ(info->flags, 0x200000u);
  EXPECT_EQ(info->parameterCount, 44u);
  plug.destroy();
}

TEST_F(PluginLibrary, StateBlobIs208BytesAndRoundTrips) {
  flsim::SimHost host;
  flsim::Plug a = create(host);
  a.dispatch(kMsgSelectPreset, 7);  // "Reverb Send Moria"
  int32_t pan;
  float panValue = 30.0f;
  // The set message carries an integer, so the float travels as its bits: 30.0f becomes
  // 0x41F00000.
  std::memcpy(&pan, &panValue, 4);
  a.exchangeParameter(3, pan, kExchangeSet);
  std::vector<uint8_t> blob = save(a);
  // An 8-byte header (tag and length) precedes the 200-byte chunk; chunk offsets below therefore
  // start at 8, which puts the version at byte 20.
  ASSERT_EQ(blob.size(), 208u);
  EXPECT_EQ(std::memcmp(blob.data(), "VFL0", 4), 0);
  EXPECT_EQ(flsim::le32(blob, 4), 200u);
  const uint8_t chunkMagic[4] = {0x0B, 0x20, 0xBA, 0x92};
  EXPECT_EQ(std::memcmp(blob.data() + 8, chunkMagic, 4), 0);
  EXPECT_EQ(flsim::le32(blob, 8 + 12), uint32_t(2 << 16 | 8 << 8 | 0));  // plug-in version 2.8.0
  EXPECT_EQ(flsim::le32(blob, 8 + 20), 44u);

  flsim::Plug b = create(host);
  flsim::MemoryStream in(blob);
  b.transferState(in.object(), false);
  EXPECT_EQ(save(b), blob);
  char text[kNameTextBufferSize];
  b.getNameText(kNameValue, 3, text);
  EXPECT_STREQ(text, "30.00deg");
  b.getNameText(kNameValue, 23, text);
  EXPECT_STREQ(text, "Cave");
  a.destroy();
  b.destroy();
}

TEST_F(PluginLibrary, DefaultsDelayTheInputByThreeSamplesThroughTheRenderEntry) {
  flsim::SimHost host;
  flsim::Plug plug = create(host);
  plug.dispatch(kMsgBlockSize, 0, 256);
  plug.dispatch(kMsgSampleRate, 0, 48000);
  plug.dispatch(kMsgSelectPreset, 0);
  // "Delay Sync" is the only difference of preset 0 and it changes no sound.
  const int32_t frames = 256 * 188;
  // Samples are interleaved: channel c of frame i sits at 2 * i + c.
  std::vector<float> in(size_t(frames) * 2), out(size_t(frames) * 2);
  uint32_t x = 99;
  for (float& s : in) {
    // Unsigned wrap-around makes this a repeatable noise source; the signed reading scales it to
    // within 0.3 of zero.
    x = x * 1103515245u + 12345u;
    s = 0.3f * float(int32_t(x)) / 2147483648.0f;
  }
  for (int32_t pos = 0; pos < frames; pos += 256)
    plug.renderEffect(in.data() + 2 * pos, out.data() + 2 * pos, 256);
  double worst = 0;
  // Comparing from frame 24064, about half a second in, skips the settling and keeps i - 3 from
  // going negative.
  for (int32_t i = frames / 2; i < frames; ++i)
    for (int c = 0; c < 2; ++c)
      worst = std::max(worst, double(std::fabs(out[size_t(2 * i + c)] - in[size_t(2 * (i - 3) + c)])));
  EXPECT_LT(worst, 1e-5);
  EXPECT_TRUE(plug.fpFaults.empty());
  plug.destroy();
  // Checked after destroy so that faults the host records during teardown count too.
  EXPECT_TRUE(host.faults().empty());
}

}  // namespace
