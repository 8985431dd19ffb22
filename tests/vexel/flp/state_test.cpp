/*
 * Saves and restores plug-in state through the binding, with memory streams on the host's side.
 * The tests pin the blob byte by byte, carry it from one wrapper into another, and offer damaged
 * or oversized blobs to a fresh wrapper. Saving also serves as the probe: the blob holds the
 * parameter values and the preset index, so comparing two blobs compares both at once.
 */
#include <cstring>

#include "flsim/blob.h"
#include "vexel/client/params.h"
#include "vexel/client/preset.h"
#include "vexel/flp/wrapper_fixture.h"

namespace vexel::flp::testing {
namespace {

using namespace client::testing;
using flsim::le32;
using flsim::putLE32;
using flsim::withPayloadLength;

TEST(FLPState, BlobLayoutFor44Parameters) {
  Wrapped w;
  ASSERT_TRUE(w.plug);
  const std::vector<uint8_t> blob = w.save();
  // 208 is 8 bytes of magic and payload length, 24 bytes that end in the preset index and the
  // value count, and 44 floats of 4 bytes (176). The length field counts only what follows it:
  // 0xC8 = 200.
  ASSERT_EQ(blob.size(), 208u);
  const uint8_t head[] = {'V', 'F', 'L', '0', 0xC8, 0, 0, 0, 0x0B, 0x20, 0xBA, 0x92, 0, 0, 0, 0,
                          0,   0,   0,   0,   0x00, 0x08, 0x02, 0x00, 0, 0, 0, 0, 0x2C, 0, 0, 0};
  EXPECT_EQ(std::memcmp(blob.data(), head, sizeof head), 0);
  for (size_t i = 0; i < 44; ++i) {
    float v;
    std::memcpy(&v, blob.data() + 32 + 4 * i, 4);
    EXPECT_EQ(v, float(w.client->parameter(i)->getNormalized())) << i;
  }
}

TEST(FLPState, SaveLoadRestoresEveryValueAndTheIndex) {
  Wrapped a;
  ASSERT_TRUE(a.plug);
  for (size_t i = 0; i < a.client->parameterCount(); ++i)
    a.client->parameter(i)->setFromHost(double(i % 7) / 7.0);
  // The values are set again after this load, so the blob has to carry index 1 together with
  // values that did not come from the preset.
  a.client->presetBank().loadPreset(1);
  for (size_t i = 0; i < a.client->parameterCount(); ++i)
    a.client->parameter(i)->setFromHost(double(i % 5) / 5.0);
  const std::vector<uint8_t> blob = a.save();

  Wrapped b;
  ASSERT_TRUE(b.plug);
  b.load(blob);
  for (size_t i = 0; i < a.client->parameterCount(); ++i)
    EXPECT_EQ(float(b.client->parameter(i)->getNormalized()), float(a.client->parameter(i)->getNormalized())) << i;
  EXPECT_EQ(b.client->presetBank().currentIndex(), 1);
  EXPECT_EQ(b.save(), blob);
}

TEST(FLPState, HostPresetSelectionIsNotTheCurrentIndex) {
  Wrapped w;
  ASSERT_TRUE(w.plug);
  w.plug.dispatch(kMsgSelectPreset, 1);
  EXPECT_EQ(le32(w.save(), 24), 0u);
}

TEST(FLPState, BadBlobsChangeNothing) {
  Wrapped source;
  ASSERT_TRUE(source.plug);
  // kHuge starts at 0, so a bad blob that got through would at least move that parameter.
  for (size_t i = 0; i < source.client->parameterCount(); ++i) source.client->parameter(i)->setFromHost(0.75);
  const std::vector<uint8_t> good = source.save();

  auto withLength = [&](uint32_t length) { return withPayloadLength(good, length); };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t readLimit = SIZE_MAX;
    int failReadCall = 0;
  };
  std::vector<uint8_t> foreign = good;
  foreign[3] = '1';
  // With the declared bytes really present, running out of stream cannot be the reason for the
  // refusal; only the cap can.
  std::vector<uint8_t> capped = withLength(FLPCLient::kMaxStatePayload + 1);
  capped.resize(8 + FLPCLient::kMaxStatePayload + 1, 0);  // the stream even holds it all
  const Case cases[] = {
      {"foreign magic", foreign},
      {"length beyond the cap", capped},
      {"length beyond the stream", withLength(uint32_t(good.size()))},
      {"absurd length", withLength(0xffffffffu)},
      {"short header", good, 7},
      {"short payload", good, good.size() - 1},
      {"failing header read", good, SIZE_MAX, 1},
      {"failing payload read", good, SIZE_MAX, 2},
  };
  for (const Case& c : cases) {
    Wrapped w;
    ASSERT_TRUE(w.plug);
    const std::vector<uint8_t> before = w.save();
    flsim::MemoryStream stream(c.bytes);
    stream.readLimit = c.readLimit;
    stream.failReadCall = c.failReadCall;
    w.plug.transferState(stream.object(), false);
    EXPECT_EQ(w.save(), before) << c.what;
  }
}

TEST(FLPState, TheCapStillTakesLongChunks) {
  // A chunk padded to the cap is still a chunk: values beyond the parameters are dropped.
  Wrapped source;
  ASSERT_TRUE(source.plug);
  source.client->parameter(kFar)->setFromHost(1.0);
  std::vector<uint8_t> blob = source.save();
  const uint32_t payload = FLPCLient::kMaxStatePayload;
  // The values start 24 bytes into the payload. The count is raised along with the length, so the
  // blob claims far more values than the 44 parameters.
  const uint32_t values = (payload - 24) / 4;
  blob.resize(8 + size_t(payload), 0);
  putLE32(blob, 4, payload);
  putLE32(blob, 28, values);
  Wrapped w;
  ASSERT_TRUE(w.plug);
  w.load(blob);
  // 6.0 is the top of kFar's range and not its starting value of 0.0, so the long chunk was really
  // applied.
  EXPECT_EQ(w.client->floatParam(kFar).value(), 6.0);
}

TEST(FLPState, FailingWritesAndNullStreamsAreSurvived) {
  Wrapped w;
  ASSERT_TRUE(w.plug);
  flsim::MemoryStream failing;
  failing.failWrites = true;
  w.plug.transferState(failing.object(), true);
  // One call means that the save stops at the first failed write.
  EXPECT_EQ(failing.writeCalls, 1);
  w.plug.transferState(nullptr, true);
  w.plug.transferState(nullptr, false);
  EXPECT_EQ(w.save().size(), 208u);
}

}  // namespace
}  // namespace vexel::flp::testing
