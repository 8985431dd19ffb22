/*
 * Drives the plug-in client the way a host does: construction, audio blocks, parameters, resizing,
 * MIDI and the editor. ClientHolder runs its callback on the TestClient before the build steps, so
 * limits and flags set there take effect, and the tests then read what the client recorded. MIDI
 * output depends on call order: prepareMidiOutput starts a buffer, processAudioFromHost fills it,
 * and midiOutputForBuffer shows the result.
 */
#include "vexel/client/client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "vexel/client/test_client.h"

namespace vexel::client::testing {
namespace {

TEST(ClientConstruction, BuildStepsRunInOrderOnTheCompleteObject) {
  EventLog log;
  ClientHolder client([&](TestClient& c) {
    c.log = &log;
    c.infoToBuild.sendsMIDI = 1;
    c.layouts = {{1, 2}, {2, 2}};
  });
  // Virtual calls made in a base constructor do not reach a derived class's overrides, so these
  // steps have to run once the whole object exists.
  EXPECT_EQ(log, (EventLog{"buildInfo", "buildLegalIO", "buildParameters", "maxFramesInProcess", "buildPresets"}));
  EXPECT_EQ(std::string(client->info().pluginName.chars, client->info().pluginName.length), "Test Plug");
  EXPECT_EQ(client->info().publicVersion.major, 2);
  ASSERT_EQ(client->legalIO().size(), 2u);
  EXPECT_EQ(client->legalIO()[0].inputs, 1);
  EXPECT_EQ(client->legalIO()[1].inputs, 2);
  EXPECT_EQ(client->maxFramesPerCall(), 128);
  ASSERT_EQ(client->parameterCount(), size_t(kTestParamCount));
  for (size_t i = 0; i < client->parameterCount(); ++i) {
    EXPECT_EQ(client->parameter(i)->client(), client.client);
    // The host addresses a parameter by number, so the stored index has to equal its place in the
    // array.
    EXPECT_EQ(client->parameter(i)->index(), int32_t(i));
  }
  EXPECT_EQ(client->presetBank().count(), 2);
  EXPECT_EQ(client->presetBank().currentIndex(), 0);
}

// One host block and the process calls it should turn into, in order. A maxFrames of 0 means no
// limit, and doNotSplit passes the block on whole even when it exceeds the limit.
struct ChunkCase {
  int32_t maxFrames;
  int32_t frames;
  bool doNotSplit;
  std::vector<int32_t> chunks;
};

TEST(ClientProcessing, HostBlocksAreCutIntoChunks) {
  // With a limit of 128, 300 frames give two full chunks and the remaining 300 - 256 = 44. Zero or
  // negative frame counts make no process call at all.
  const ChunkCase cases[] = {
      {128, 300, false, {128, 128, 44}},
      {128, 128, false, {128}},
      {128, 129, false, {128, 1}},
      {100, 250, false, {100, 100, 50}},
      {0, 300, false, {300}},
      {128, 300, true, {300}},
      {128, 0, false, {}},
      {128, -5, false, {}},
  };
  for (const ChunkCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.maxFrames) + "/" + std::to_string(c.frames) + (c.doNotSplit ? " whole" : ""));
    ClientHolder client([&](TestClient& t) { t.maxFrames = c.maxFrames; });
    std::vector<float> in0(512), in1(512), out0(512), out1(512);
    const float* inputs[2] = {in0.data(), in1.data()};
    float* outputs[2] = {out0.data(), out1.data()};
    // A start position other than zero shows that chunks add to the host's position: for 300
    // frames cut at 128, the third chunk starts at 1000 + 256 = 1256.
    TimeInfo time{120.0, 1000, 1};
    client->processAudioFromHost(2, inputs, 2, outputs, c.frames, time, c.doNotSplit);

    ASSERT_EQ(client->processCalls.size(), c.chunks.size());
    int32_t done = 0;
    for (size_t i = 0; i < c.chunks.size(); ++i) {
      const ProcessCall& call = client->processCalls[i];
      EXPECT_EQ(call.frames, c.chunks[i]);
      EXPECT_EQ(call.input0, in0.data() + done);
      EXPECT_EQ(call.output0, out0.data() + done);
      EXPECT_EQ(call.timeInSamples, 1000 + done);
      done += c.chunks[i];
    }
    // A split block leaves the caller's pointers and position after it; a whole one does not.
    const bool split = c.maxFrames != 0 && !c.doNotSplit;
    // The client moves the caller's own pointer array and TimeInfo, so a caller that reuses them
    // after a split block has to set the pointers again. For 0 or -5 frames done stays 0 and
    // nothing moves.
    const int32_t advanced = split ? done : 0;
    EXPECT_EQ(inputs[0], in0.data() + advanced);
    EXPECT_EQ(inputs[1], in1.data() + advanced);
    EXPECT_EQ(outputs[0], out0.data() + advanced);
    EXPECT_EQ(outputs[1], out1.data() + advanced);
    EXPECT_EQ(time.timeInSamples, 1000 + advanced);
  }
}

TEST(ClientProcessing, ResetNeverAsksForMoreFramesThanACallTakes) {
  struct Case {
    int32_t maxPerCall, given, expected;
  } cases[] = {{128, 512, 128}, {128, 100, 100}, {0, 512, 512}};
  for (const Case& c : cases) {
    ClientHolder client([&](TestClient& t) { t.maxFrames = c.maxPerCall; });
    client->resetFromHost(48000.0, c.given, 2, 2);
    ASSERT_EQ(client->resetMaxFrames.size(), 1u);
    // The plug-in is given the smaller of the two figures, 128 for a host asking 512, while a
    // limit of 0 lets the host's 512 through.
    EXPECT_EQ(client->resetMaxFrames[0], c.expected);
  }
}

TEST(ClientParameters, HostSetIgnoresIndicesOutsideTheArray) {
  ClientHolder client;
  client->setParameterFromHost(-1, 0.0f);
  client->setParameterFromHost(kTestParamCount, 0.0f);
  // The host value 0.0 means -24 for this parameter, so a stray write that landed here would
  // change the 0.0 it starts with. The valid call below shows that change.
  EXPECT_EQ(client->floatParam(kFar).value(), 0.0);
  client->setParameterFromHost(kFar, 0.0f);
  EXPECT_EQ(client->floatParam(kFar).value(), -24.0);
}

TEST(ClientHost, IClientForwardsToTheHostCommand) {
  EventLog log;
  RecordingHostCommand host(log);
  ClientHolder client;
  // Calls go through the interface, which is the view of the client an editor is given.
  IClient& view = *client.client;
  // With no host command set, both requests answer false instead of failing, and nothing is
  // logged.
  EXPECT_FALSE(view.requestResize(800, 600));
  EXPECT_FALSE(view.notifyResized());
  EXPECT_TRUE(log.empty());
  // The client goes on using this pointer in later calls. host is declared before client, so it is
  // destroyed after it.
  client->setHostCommand(&host);
  host.resizeAnswer = true;
  EXPECT_TRUE(view.requestResize(800, 600));
  EXPECT_TRUE(view.notifyResized());
  EXPECT_EQ(view.getDAW(), DAW::FLStudio);
  EXPECT_EQ(view.getPluginFormat(), PluginFormat::FLStudio);
  EXPECT_EQ(log, (EventLog{"host resize 800x600", "host resized"}));
}

// ---------------------------------------------------------------- MIDI

MidiMessage note(int32_t offset, uint8_t data1) { return MidiMessage{offset, 0x90, data1, 100, 0}; }

TEST(MidiQueue, OrdersByOffsetThenInsertion) {
  MidiQueue q;
  EXPECT_TRUE(q.empty());
  q.push(note(5, 'A'));
  q.push(note(2, 'B'));
  q.push(note(5, 'C'));
  q.push(note(2, 'D'));
  std::string order;
  while (!q.empty()) order += char(q.pop().data1);
  // Offset 2 comes out first as B then D, and offset 5 as A then C. Keeping the push order matters
  // for messages on the same frame, where a note-off and a note-on must not change places.
  EXPECT_EQ(order, "BDAC");
}

TEST(MidiQueue, MatchesAStableSortOfRandomOffsets) {
  // The fixed seed gives the same rounds in each run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    MidiQueue q;
    std::vector<MidiMessage> pushed;
    const int n = 1 + int(rng() % 200);
    for (int i = 0; i < n; ++i) {
      // Offsets run from -4 to 11, so negative ones are covered and long rounds hold many ties.
      // The cast to signed comes before the subtraction, which would otherwise wrap. data1 carries
      // the push index, at most 199, and so tells tied messages apart.
      MidiMessage m{int32_t(rng() % 16) - 4, 0x80, uint8_t(i), uint8_t(i >> 8), 0};
      pushed.push_back(m);
      q.push(m);
    }
    std::stable_sort(pushed.begin(), pushed.end(),
                     [](const MidiMessage& a, const MidiMessage& b) { return a.offset < b.offset; });
    ASSERT_EQ(q.size(), pushed.size());
    for (const MidiMessage& expected : pushed) {
      const MidiMessage got = q.pop();
      EXPECT_EQ(got.offset, expected.offset);
      EXPECT_EQ(got.data1, expected.data1);
      EXPECT_EQ(got.data2, expected.data2);
    }
    EXPECT_TRUE(q.empty());
  }
}

TEST(MidiQueue, ClearRestartsFrameBaseAndOrder) {
  MidiQueue q;
  q.push(note(1, 'a'));
  q.advanceFrameBase(64);
  q.clear();
  EXPECT_TRUE(q.empty());
  EXPECT_EQ(q.frameBase(), 0);
  // Two equal offsets after the clear show that ties are still resolved by push order in the
  // emptied queue.
  q.push(note(3, 'x'));
  q.push(note(3, 'y'));
  EXPECT_EQ(q.pop().data1, 'x');
}

TEST(ClientMidi, MessagesSentDuringAChunkFallDueInTheirChunk) {
  ClientHolder client([](TestClient& t) {
    t.infoToBuild.sendsMIDI = 1;
    // The hook runs inside each process call with its index from zero. The 300 frames are cut at
    // 128, so the chunks start at 0, 128 and 256, and an offset counts from the start of the chunk
    // that sends it.
    t.duringProcess = [](TestClient& c, size_t call) {
      if (call == 0) c.sendMidiFromAudioThread(note(200, 'L'));  // position 200: the second chunk
      if (call == 1) c.sendMidiFromAudioThread(note(10, 'S'));   // position 138
      if (call == 2) c.sendMidiFromAudioThread(note(50, 'N'));   // position 306: the next buffer
    };
  });
  std::vector<float> buffer(300);
  const float* inputs[1] = {buffer.data()};
  float* outputs[1] = {buffer.data()};
  TimeInfo time{120.0, 0, 1};
  client->prepareMidiOutput();
  client->processAudioFromHost(1, inputs, 1, outputs, 300, time, false);
  const Vec<MidiMessage>& due = client->midiOutputForBuffer();
  ASSERT_EQ(due.size(), 2u);
  // Offsets are relative to the start of the chunk they fell due in.
  EXPECT_EQ(due[0].data1, 'S');
  EXPECT_EQ(due[0].offset, 10);
  EXPECT_EQ(due[1].data1, 'L');
  // Sent at position 200, it falls in the chunk that starts at 128, and 200 - 128 = 72.
  EXPECT_EQ(due[1].offset, 72);

  // Preparing empties the list of the previous buffer but keeps messages that are not yet due, so
  // N is still waiting.
  client->prepareMidiOutput();
  EXPECT_EQ(client->midiOutputForBuffer().size(), 0u);
  // With the hook off, whatever appears in the next buffer was carried over.
  client->duringProcess = nullptr;
  inputs[0] = buffer.data();
  outputs[0] = buffer.data();
  client->processAudioFromHost(1, inputs, 1, outputs, 100, time, false);
  ASSERT_EQ(client->midiOutputForBuffer().size(), 1u);
  EXPECT_EQ(client->midiOutputForBuffer()[0].data1, 'N');
  // Position 306 lies 6 frames past the end of the 300-frame buffer.
  EXPECT_EQ(client->midiOutputForBuffer()[0].offset, 6);
}

TEST(ClientMidi, StagedMessagesJoinAtTheNextBuffer) {
  ClientHolder client([](TestClient& t) { t.infoToBuild.sendsMIDI = 1; });
  const MidiMessage staged[] = {note(3, 'a'), note(1, 'b')};
  // Messages from other threads wait in a staging area until prepareMidiOutput moves them to the
  // output queue, which then sorts them: b at offset 1 goes ahead of a at offset 3.
  client->sendMidiFromOtherThread(2, staged);
  std::vector<float> buffer(64);
  const float* inputs[1] = {buffer.data()};
  float* outputs[1] = {buffer.data()};
  TimeInfo time{120.0, 0, 0};
  client->processAudioFromHost(1, inputs, 1, outputs, 64, time, true);
  EXPECT_EQ(client->midiOutputForBuffer().size(), 0u);  // not prepared yet
  client->prepareMidiOutput();
  inputs[0] = buffer.data();
  outputs[0] = buffer.data();
  client->processAudioFromHost(1, inputs, 1, outputs, 64, time, true);
  ASSERT_EQ(client->midiOutputForBuffer().size(), 2u);
  EXPECT_EQ(client->midiOutputForBuffer()[0].data1, 'b');
  EXPECT_EQ(client->midiOutputForBuffer()[1].data1, 'a');
  EXPECT_EQ(client->midiOutputForBuffer()[1].offset, 3);
}

TEST(ClientMidi, PluginWithoutMidiOutputDropsStagedMessages) {
  ClientHolder client;
  const MidiMessage staged[] = {note(3, 'a')};
  client->sendMidiFromOtherThread(1, staged);
  // Prepared ahead of processing, unlike the first block in the test above, so the sendsMIDI flag
  // left unset is what keeps the message out.
  client->prepareMidiOutput();
  std::vector<float> buffer(64);
  const float* inputs[1] = {buffer.data()};
  float* outputs[1] = {buffer.data()};
  TimeInfo time{120.0, 0, 0};
  client->processAudioFromHost(1, inputs, 1, outputs, 64, time, false);
  EXPECT_EQ(client->midiOutputForBuffer().size(), 0u);
}

TEST(ClientMidi, HostInputIsQueuedAndClearedByReset) {
  ClientHolder client([](TestClient& t) { t.infoToBuild.receivesMIDI = 1; });
  client->enqueueMidiFromHost(note(4, 'x'));
  client->enqueueMidiFromHost(note(0, 'y'));
  ASSERT_EQ(client->midiInput().size(), 2u);
  // The message at offset 0 is first although it was queued second.
  EXPECT_EQ(client->midiInput().peek().data1, 'y');
  // A reset drops pending input, so notes queued before it do not sound in the stream that
  // follows.
  client->resetFromHost(44100.0, 256, 2, 2);
  EXPECT_TRUE(client->midiInput().empty());
}

// ---------------------------------------------------------------- GUI flag

TEST(ClientGraphics, FlagHandshake) {
  // Declared outside the block because the client's destruction at the end of the block writes to
  // it.
  bool destroyed = false;
  {
    ClientHolder client([&](TestClient& t) { t.onGraphicsDestroyed = [&] { destroyed = true; }; });
    EXPECT_EQ(client->tryAcquireGraphics(), nullptr);  // no editor yet
    IGraphics* g = client->ensureGraphics();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(client->ensureGraphics(), g);  // created once
    EXPECT_EQ(client->graphics(), g);
    EXPECT_EQ(client->tryAcquireGraphics(), g);
    // A second acquire gives nullptr at once instead of waiting, so only a caller that got a
    // pointer may release.
    EXPECT_EQ(client->tryAcquireGraphics(), nullptr);  // in use
    client->releaseGraphics();
    EXPECT_EQ(client->tryAcquireGraphics(), g);
    // The editor has to be given back before the block ends, since destroying the client waits for
    // that.
    client->releaseGraphics();

    EXPECT_EQ(g->openUI(nullptr, nullptr, client.client, 0), 42);
    EXPECT_EQ(static_cast<FakeGraphics*>(g)->client_, static_cast<IClient*>(client.client));
    int32_t w = 1, h = 1;
    g->getNearestValidSize(w, h);
    EXPECT_EQ(w, 400);
    g->closeUI();
    // Closing the window keeps the editor object, which goes only with the client.
    EXPECT_FALSE(destroyed);
  }
  EXPECT_TRUE(destroyed);
}

}  // namespace
}  // namespace vexel::client::testing
