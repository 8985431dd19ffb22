/*
 * Exercises the plugin wrapper from the host's side. Messages set the block size and sample rate,
 * the next render resets the client if needed, and interleaved stereo audio is then handed to the
 * client in passes it can take. A test client records its resets and process calls, and a
 * simulated host records what the wrapper reports back, so both ends can be compared. A format
 * message takes effect at a render, so the tests render before they look at the resets. Later
 * cases cover host time, MIDI and voices.
 */
#include <cmath>
#include <cstring>
#include <thread>

#include "vexel/flp/wrapper_fixture.h"

namespace vexel::flp::testing {
namespace {

using namespace client::testing;

// The frame counts in call order show how a render was split.
std::vector<int32_t> framesOf(const PlugTestClient& c) {
  std::vector<int32_t> out;
  for (const ProcessCall& p : c.processCalls) out.push_back(p.frames);
  return out;
}

size_t latencyReports(const flsim::SimHost& host) { return host.callsWithOpcode(kHostLatency).size(); }

TEST(FLPRender, ResetsOncePerFormatAndReportsLatency) {
  Wrapped w;
  ASSERT_TRUE(w.plug);
  w.plug.dispatch(kMsgBlockSize, 0, 256);
  w.plug.dispatch(kMsgSampleRate, 0, 48000);
  // Drops what the setup logged, so that the calls counted below come from the render.
  w.host.clear();
  const std::vector<float> in = ramp(256);
  // Renders away from the thread that sent the messages; the join makes the records readable here
  // without a race.
  std::thread([&] { w.render(in, 256); }).join();
  // The client's limit of 128 wins over the host's block of 256, so the reset announces 128 and
  // the render becomes two passes of 128.
  EXPECT_EQ(w.client->resetMaxFrames, std::vector<int32_t>{128});
  auto latency = w.host.callsWithOpcode(kHostLatency);
  ASSERT_EQ(latency.size(), 1u);
  EXPECT_EQ(latency[0].value, 3);
  EXPECT_EQ(framesOf(*w.client), (std::vector<int32_t>{128, 128}));

  // An unchanged format brings no second report. Below, two messages arrive before the next
  // render, yet they add just one.
  w.render(in, 256);
  EXPECT_EQ(latencyReports(w.host), 1u);
  w.plug.dispatch(kMsgBlockSize, 0, 256);
  w.plug.dispatch(kMsgSampleRate, 0, 44100);
  w.render(in, 256);
  EXPECT_EQ(latencyReports(w.host), 2u);
}

TEST(FLPRender, FirstRenderUsesTheDefaultFormat) {
  Wrapped w;
  ASSERT_TRUE(w.plug);
  w.render(ramp(64), 64);
  EXPECT_EQ(w.client->resetMaxFrames, std::vector<int32_t>{128});
  EXPECT_EQ(latencyReports(w.host), 1u);
}

TEST(FLPRender, ProcessesDeinterleavedAndReinterleaves) {
  Wrapped w;
  ASSERT_TRUE(w.plug);
  const std::vector<float> in = ramp(100);
  const std::vector<float> out = w.render(in, 100);
  for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(out[i], in[i] * 0.5f) << i;
}

TEST(FLPRender, BypassCopiesAndStillAdvances) {
  Wrapped w;
  ASSERT_TRUE(w.plug);
  w.render(ramp(64), 64);
  w.plug.dispatch(kMsgEnabled, 0, 0);
  const std::vector<float> in = ramp(64);
  EXPECT_EQ(w.render(in, 64), in);
  w.plug.dispatch(kMsgEnabled, 0, 1);
  w.render(in, 64);
  // The bypassed render makes no process call, but its 64 frames still count, so the second call
  // starts at 64 + 64 = 128.
  ASSERT_EQ(w.client->processCalls.size(), 2u);
  EXPECT_EQ(w.client->processCalls[1].timeInSamples, 128);
}

TEST(FLPRender, OversizeBlocksRunInPassesThatFitTheBuffers) {
  Wrapped w;
  ASSERT_TRUE(w.plug);
  w.plug.dispatch(kMsgBlockSize, 0, 200);
  const std::vector<float> in = ramp(500);
  const std::vector<float> out = w.render(in, 500);
  // Two limits nest here: the block size of 200 bounds what is taken at once, and the client's 128
  // bounds a process call. So 500 splits into 200 + 200 + 100, and each 200 into 128 + 72.
  EXPECT_EQ(framesOf(*w.client), (std::vector<int32_t>{128, 72, 128, 72, 100}));
  int64_t expected = 0;
  for (const ProcessCall& p : w.client->processCalls) {
    EXPECT_EQ(p.timeInSamples, expected);
    expected += p.frames;
  }
  for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(out[i], in[i] * 0.5f) << i;
  // A render longer than the announced block is no change of format, so it causes no further
  // report.
  EXPECT_EQ(latencyReports(w.host), 1u);
}

TEST(FLPRender, HugeBlockSizesKeepTheBuffersBounded) {
  Wrapped w([](PlugTestClient& t) { t.maxFrames = 0; });  // no limit of its own
  ASSERT_TRUE(w.plug);
  w.plug.dispatch(kMsgBlockSize, 0, INT32_MAX);
  // Ten frames more than the buffers hold force a second pass, although the announced block size
  // would have allowed one.
  const int32_t frames = FLPCLient::kMaxBufferFrames + 10;
  const std::vector<float> in = ramp(frames);
  const std::vector<float> out = w.render(in, frames);
  EXPECT_EQ(w.client->resetMaxFrames, std::vector<int32_t>{FLPCLient::kMaxBufferFrames});
  EXPECT_EQ(framesOf(*w.client), (std::vector<int32_t>{FLPCLient::kMaxBufferFrames, 10}));
  // The last sample of the last frame, which the short second pass produced.
  EXPECT_EQ(out[2 * size_t(frames) - 1], in[2 * size_t(frames) - 1] * 0.5f);
}

TEST(FLPRender, UnusableFormatsPassAudioWithoutTheClient) {
  struct Case {
    intptr_t blockSize, sampleRate;
  };
  // Covers zero, negative values, values beyond 32 bits and rates one step outside each end of the
  // range.
  for (Case c : {Case{0, 44100}, Case{-64, 44100}, Case{64, 0}, Case{64, -1}, Case{intptr_t(1) << 33, 44100},
                 Case{64, intptr_t(1) << 33}, Case{64, FLPCLient::kMaxSampleRate + 1}, Case{64, INT32_MAX},
                 Case{64, FLPCLient::kMinSampleRate - 1}, Case{64, 1536000}}) {
    Wrapped w;
    ASSERT_TRUE(w.plug);
    w.plug.dispatch(kMsgBlockSize, 0, c.blockSize);
    w.plug.dispatch(kMsgSampleRate, 0, c.sampleRate);
    const std::vector<float> in = ramp(64);
    EXPECT_EQ(w.render(in, 64), in);
    EXPECT_TRUE(w.client->resetMaxFrames.empty());
    EXPECT_TRUE(w.client->processCalls.empty());
    // A refused format does not stick: a usable one resets the client at the next render.
    w.plug.dispatch(kMsgBlockSize, 0, 64);
    w.plug.dispatch(kMsgSampleRate, 0, 44100);
    w.render(in, 64);
    EXPECT_EQ(w.client->resetMaxFrames.size(), 1u);
  }
}

TEST(FLPRender, BothEndsOfTheRateRangeAreUsable) {
  // The range is inclusive; the test above refuses the values one step outside it.
  for (int64_t rate : {FLPCLient::kMinSampleRate, FLPCLient::kMaxSampleRate}) {
    Wrapped w;
    ASSERT_TRUE(w.plug);
    w.plug.dispatch(kMsgSampleRate, 0, intptr_t(rate));
    w.render(ramp(64), 64);
    EXPECT_EQ(w.client->resetMaxFrames.size(), 1u) << rate;
  }
}

// A host that calls the render entry of the other kind gets silence and runs nothing.
TEST(FLPRender, TheOtherKindsRenderEntryAnswersSilence) {
  for (bool synth : {false, true}) {
    Wrapped w([&](PlugTestClient& t) {
      t.infoToBuild.isSynth = synth;
      t.layouts = {{synth ? 0 : 2, 2}};
    });
    ASSERT_TRUE(w.plug);
    TFruityPlug* p = w.plug.object();
    const std::vector<float> in = ramp(32);
    // The 3 marks the buffer, so zeros prove that the call wrote silence and did not merely
    // return.
    std::vector<float> out(64, 3.0f);
    int32_t frames = 32;
    if (synth) {
      p->methods->renderEffect(p, in.data(), out.data(), frames);
    } else {
      p->methods->renderGenerator(p, out.data(), &frames);
      // Without a frame count there is no length to go by, and the call must still return without
      // running the client.
      p->methods->renderGenerator(p, out.data(), nullptr);
    }
    EXPECT_EQ(out, std::vector<float>(64, 0.0f)) << synth;
    EXPECT_TRUE(w.client->resetMaxFrames.empty()) << synth;
    EXPECT_TRUE(w.client->processCalls.empty()) << synth;
  }
}

TEST(FLPRender, EmptyAndNegativeRendersCopyNothing) {
  Wrapped w;
  ASSERT_TRUE(w.plug);
  const std::vector<float> in = ramp(8);
  for (int32_t frames : {0, -3}) {
    // The 9 marks the buffer, so that any write would show.
    std::vector<float> out(16, 9.0f);
    w.plug.renderEffect(in.data(), out.data(), frames);
    EXPECT_EQ(out, std::vector<float>(16, 9.0f));
  }
  EXPECT_TRUE(w.client->processCalls.empty());
  EXPECT_EQ(w.client->resetMaxFrames.size(), 1u);  // the reset check still ran
}

TEST(FLPTransport, HostTimeAnchorsThePosition) {
  struct Case {
    double hostTime;
    float scale;
    bool answered;
    int64_t expectedStart;
  };
  // The start is host time times scale, so 1000 * 32 = 32000. The 64 in the later cases is the
  // position reached by the first render.
  const Case cases[] = {
      {1000.0, 32.0f, true, 32000},
      {10.7, 1.0f, true, 10},  // truncated toward zero
      {0.0, 32.0f, false, 0},  // a host that ignores the query gives time 0
      {NAN, 32.0f, true, 64},  // not a number: the position stays where it was
      {INFINITY, 32.0f, true, 64},
      {1000.0, NAN, true, 64},
  };
  for (const Case& c : cases) {
    Wrapped w;
    ASSERT_TRUE(w.plug);
    w.render(ramp(64), 64);
    w.host.timeAnswer[0] = c.hostTime;
    w.host.timeAnswer[1] = 5.0;
    w.host.answerTime = c.answered;
    float scale = c.scale;
    uint32_t bits;
    // The float travels as its raw bits inside an integer argument; a numeric conversion would
    // send 32 instead of the bit pattern of 32.0f.
    std::memcpy(&bits, &scale, 4);
    w.plug.dispatch(kMsgTimeScale, 0, intptr_t(bits));
    // Prompts the wrapper to ask the host for its time. The answer sets where the next render
    // starts, and the one after it simply goes on 64 frames later.
    w.plug.dispatch(kMsgHostTime);
    w.render(ramp(64), 64);
    w.render(ramp(64), 64);
    ASSERT_EQ(w.client->processCalls.size(), 3u);
    EXPECT_EQ(w.client->processCalls[1].timeInSamples, c.expectedStart) << c.hostTime;
    EXPECT_EQ(w.client->processCalls[2].timeInSamples, c.expectedStart + 64);
  }
}

TEST(FLPMidi, EffectsDropMidiAndReceiversGetIt) {
  Wrapped effect;
  ASSERT_TRUE(effect.plug);
  for (int i = 0; i < 1000; ++i) effect.plug.receiveMidi(0x7f403c90);
  effect.render(ramp(16), 16);
  EXPECT_TRUE(effect.client->midiInput().empty());

  Wrapped receiver([](PlugTestClient& t) { t.infoToBuild.receivesMIDI = 1; });
  ASSERT_TRUE(receiver.plug);
  EXPECT_EQ(receiver.host.callsWithOpcode(kHostWantMidiInput).size(), 1u);
  receiver.render(ramp(16), 16);  // the first render's reset clears the queues
  // The status sits in the lowest byte: 0x90, then 0x3C = 60 and 0x40 = 64. The top byte, 0x7F, is
  // not passed on, so reserved is 0.
  receiver.plug.receiveMidi(0x7f403c90);
  receiver.render(ramp(16), 16);
  ASSERT_EQ(receiver.client->midiInput().size(), 1u);
  const client::MidiMessage m = receiver.client->midiInput().peek();
  EXPECT_EQ(m.status, 0x90);
  EXPECT_EQ(m.data1, 60);
  EXPECT_EQ(m.data2, 64);
  EXPECT_EQ(m.reserved, 0);
}

TEST(FLPMidi, SendersReachTheHostWithTheirBytes) {
  Wrapped w([](PlugTestClient& t) {
    t.infoToBuild.sendsMIDI = 1;
    t.duringProcess = [](TestClient& c, size_t call) {
      if (call != 1) return;
      c.sendMidiFromAudioThread({0, 0xC3, 5, 100, 0});
      c.sendMidiFromAudioThread({1, 0x90, 60, 100, 0});
      c.sendMidiFromAudioThread({2, 0xF8, 1, 2, 0});
    };
  });
  ASSERT_TRUE(w.plug);
  w.plug.dispatch(kMsgProcessStart);
  EXPECT_EQ(w.host.callsWithOpcode(kHostEnableMidiOutput).size(), 1u);
  w.render(ramp(16), 16);
  w.render(ramp(16), 16);
  // Words are packed with the status lowest. A program change has one data byte, so the 100 is
  // dropped and 0x05C3 remains; the note becomes 0x643C90, and the 0xF8 message is not forwarded.
  EXPECT_EQ(w.host.midiSent(), (std::vector<uint32_t>{0x05C3, 0x643C90}));
}

TEST(FLPVoices, GeneratorVoicesAndHandles) {
  Wrapped w([](PlugTestClient& t) {
    t.infoToBuild.isSynth = 1;
    t.layouts = {{0, 2}};
  });
  ASSERT_TRUE(w.plug);
  TFruityPlug* p = w.plug.object();
  const FLVoiceParams note{0, 0.5f, 6000.0f};
  std::vector<intptr_t> handles;
  for (int i = 0; i < 100; ++i) handles.push_back(p->methods->triggerVoice(p, &note, i));
  // All 100 voices are taken, and 0 is the answer for a refused one, which is why valid handles
  // must be positive.
  EXPECT_EQ(p->methods->triggerVoice(p, &note, 100), 0);
  for (intptr_t h : handles) EXPECT_GT(h, 0);
  p->methods->releaseVoice(p, handles[0]);
  // A repeated release must not free a second slot: voice 101 gets the one that became free, and
  // 102 finds none.
  p->methods->releaseVoice(p, handles[0]);
  EXPECT_NE(p->methods->triggerVoice(p, &note, 101), 0);
  EXPECT_EQ(p->methods->triggerVoice(p, &note, 102), 0);  // released once, freed once
  const FLVoiceParams outside{0, 0.5f, 12800.0f};
  // Frees a slot first, so that the refusals below come from the pitch and the null pointer, not
  // from a full set of voices.
  p->methods->killVoice(p, handles[1]);
  EXPECT_EQ(p->methods->triggerVoice(p, &outside, 103), 0);
  EXPECT_EQ(p->methods->triggerVoice(p, nullptr, 104), 0);

  std::vector<float> out(64, 3.0f);
  int32_t frames = 32;
  p->methods->renderGenerator(p, out.data(), &frames);
  for (float x : out) EXPECT_EQ(x, 0.0f);  // the test client's silence times its gain
}

}  // namespace
}  // namespace vexel::flp::testing
