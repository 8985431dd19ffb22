/*
 * Stands between the host binding and a derived plug-in: it builds the plug-in's data, cuts audio
 * blocks into chunks, orders MIDI by frame and lends the editor to the audio thread. initialize
 * has to run before processing, because it fills the info, frame limit and parameters that the
 * other methods read. Outgoing MIDI from other threads is staged under a lock, moved into the
 * output queue by prepareMidiOutput, and handed over chunk by chunk as processAudioFromHost
 * advances. An atomic flag decides who may hold the editor.
 */
#include "vexel/client/client.h"

#include "vexel/client/params.h"
#include "vexel/client/preset.h"
#include "vexel/core/convert.h"

namespace vexel::client {

namespace {

// Shown nowhere: the plug-in's buildInfo replaces all of it.
constexpr PluginInfo kPlaceholderInfo{
    kEmptyText, {'?', '?', '?', '?'}, kEmptyText, kEmptyText, kEmptyText, {'?', '?', '?', '?'}, {0, 0, 0}, 0, 0, 0, 0, 0,
    {kEmptyText, kEmptyText, kEmptyText, kEmptyText, kEmptyText}};

}  // namespace

Client::Client() : info_(kPlaceholderInfo) {}

void Client::initialize() {
  info_ = buildInfo();
  legalIO_ = buildLegalIO();
  parameters_ = buildParameters();
  for (Parameter* p : parameters_)
    if (p) p->setClient(this);
  maxFramesPerCall_ = maxFramesInProcess();
  midiIn_.clear();
  midiOut_.clear();
  // The lock is created only for plug-ins that send MIDI, so the methods that take it test
  // sendsMIDI first.
  if (info_.sendsMIDI) midiOutLock_.create();
  presetBank_ = createObject<PresetBank>(*this, buildPresets());
}

// Takes the flag from 1 to 0 before the editor is destroyed, so that no borrower still holds it. A
// failed exchange writes the value it saw into expected, so the loop sets it back to 1; left at 0
// it would match a lent-out editor's flag and end the wait too early.
Client::~Client() {
  if (graphics_) {
    // The audio thread may be feeding the editor; it gives the flag back without waiting.
    uint8_t expected = 1;
    while (!guiFlag_.compare_exchange_weak(expected, 0, std::memory_order_acq_rel)) expected = 1;
    destroyObject(graphics_);
    graphics_ = nullptr;
  }
  destroyObject(presetBank_);
  for (Parameter* p : parameters_) destroyObject(p);
  parameters_.release();
  legalIO_.release();
  midiForBuffer_.release();
  midiStaged_.release();
  midiOutLock_.destroy();
}

// ---------------------------------------------------------------- processing

void Client::moveDueMidi(int32_t frames) {
  const int32_t base = midiOut_.frameBase();
  const int32_t due = wrappingAdd(base, frames);
  // With a base of 512 and 256 frames, a message at 600 leaves with offset 88, while one at 768
  // waits for the next chunk.
  while (!midiOut_.empty() && midiOut_.peek().offset < due) {
    MidiMessage m = midiOut_.pop();
    m.offset = wrappingSub(m.offset, base);
    midiForBuffer_.push(m);
  }
  midiOut_.advanceFrameBase(frames);
}

void Client::processAudioFromHost(int32_t inputCount, const float** inputs, int32_t outputCount, float** outputs,
                                  int32_t frames, TimeInfo& time, bool doNotSplit) {
  if (maxFramesPerCall_ == 0 || doNotSplit) {
    processAudio(inputCount, inputs, outputCount, outputs, frames, time);
    if (info_.sendsMIDI) moveDueMidi(frames);
    return;
  }
  // 1000 frames under a limit of 512 run as 512 and then 488; a block of 0 frames makes no
  // processAudio call on this path.
  int32_t remaining = frames;
  while (remaining > 0) {
    const int32_t chunk = remaining < maxFramesPerCall_ ? remaining : maxFramesPerCall_;
    processAudio(inputCount, inputs, outputCount, outputs, chunk, time);
    if (info_.sendsMIDI) moveDueMidi(chunk);
    for (int32_t i = 0; i < inputCount; ++i) inputs[i] += chunk;
    for (int32_t i = 0; i < outputCount; ++i) outputs[i] += chunk;
    time.timeInSamples = wrappingAdd(time.timeInSamples, int64_t(chunk));  // a host may place the transport anywhere
    remaining -= chunk;
  }
}

void Client::resetFromHost(double sampleRate, int32_t maxFrames, int32_t inputs, int32_t outputs) {
  midiIn_.clear();
  midiOut_.clear();
  // The plug-in hears the smaller of the two maxima: a limit of 512 turns a host maximum of 2048
  // into 512.
  if (maxFramesPerCall_ != 0 && maxFramesPerCall_ < maxFrames) maxFrames = maxFramesPerCall_;
  reset(sampleRate, maxFrames, inputs, outputs);
}

// ---------------------------------------------------------------- MIDI

void Client::enqueueMidiFromHost(const MidiMessage& message) {
  MidiMessage m = message;
  m.offset = wrappingAdd(m.offset, midiIn_.frameBase());
  midiIn_.push(m);
}

void Client::sendMidiFromAudioThread(const MidiMessage& message) {
  MidiMessage m = message;
  m.offset = wrappingAdd(m.offset, midiOut_.frameBase());
  midiOut_.push(m);
}

void Client::sendMidiFromOtherThread(size_t count, const MidiMessage* messages) {
  if (!info_.sendsMIDI) return;
  LockGuard guard(midiOutLock_);
  for (size_t i = 0; i < count; ++i) midiStaged_.push(messages[i]);
}

void Client::prepareMidiOutput() {
  midiForBuffer_.clear();
  if (!info_.sendsMIDI) return;
  LockGuard guard(midiOutLock_);
  // Staged offsets count from the frame base at this moment, not from the time they were staged.
  for (const MidiMessage& m : midiStaged_) sendMidiFromAudioThread(m);
  midiStaged_.clear();
}

// ---------------------------------------------------------------- parameters, editor, host

void Client::setParameterFromHost(int32_t index, float normalized) {
  if (index < 0 || size_t(index) >= parameters_.size() || !parameters_[size_t(index)]) return;
  parameters_[size_t(index)]->setFromHost(double(normalized));
}

IGraphics* Client::ensureGraphics() {
  if (!graphics_) {
    graphics_ = createGraphics();
    // Published before the flag lets the audio thread see it.
    if (graphics_) guiFlag_.exchange(1, std::memory_order_acq_rel);
  }
  return graphics_;
}

IGraphics* Client::tryAcquireGraphics() {
  // The strong exchange cannot fail spuriously, so a single try is enough: failure means the flag
  // was not 1.
  uint8_t expected = 1;
  if (!guiFlag_.compare_exchange_strong(expected, 0, std::memory_order_acq_rel)) return nullptr;
  return graphics_;
}

void Client::releaseGraphics() { guiFlag_.exchange(1, std::memory_order_acq_rel); }

bool Client::requestResize(int32_t width, int32_t height) {
  return hostCommand_ ? hostCommand_->requestResize(width, height) : false;
}

bool Client::notifyResized() { return hostCommand_ ? hostCommand_->notifyResized() : false; }

// The host binding sets its command before anything can ask; 0 answers a caller that
// comes earlier instead of following a null reference.
DAW Client::getDAW() { return hostCommand_ ? hostCommand_->getDAW() : DAW{}; }

PluginFormat Client::getPluginFormat() { return hostCommand_ ? hostCommand_->getPluginFormat() : PluginFormat{}; }

}  // namespace vexel::client
