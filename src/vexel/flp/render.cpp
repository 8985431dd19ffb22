// The audio entries: format changes, transport, de-interleaving into the wrapper's
// channel buffers, MIDI between host and client, and the instrument voices.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "vexel/core/convert.h"
#include "vexel/core/fpcontrol.h"
#include "vexel/flp/client.h"

namespace vexel::flp {

using client::MidiMessage;

namespace {

// The answer of a render entry the plug-in's kind does not have: silence, nothing run.
void silence(float* output, int32_t frames) {
  if (output && frames > 0) std::memset(output, 0, size_t(frames) * 2 * sizeof(float));
}

// The host's interleaved frames into the input buffers and, so that a client that leaves
// an output alone passes its input through, the output buffers. The wrapper's buffers are
// its own, apart from the host's, so the loop needs no overlap test.
void deinterleave(const float* __restrict in, float* __restrict inL, float* __restrict inR, float* __restrict outL,
                  float* __restrict outR, int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) {
    outL[i] = inL[i] = in[2 * i];
    outR[i] = inR[i] = in[2 * i + 1];
  }
}

void interleave(const float* __restrict left, const float* __restrict right, float* __restrict out, int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) {
    out[2 * i] = left[i];
    out[2 * i + 1] = right[i];
  }
}

}  // namespace

void FLPCLient::renderEffectEntry(TFruityPlug* plug, const float* input, float* output, int32_t frames) {
  FPControl guard;
  FLPCLient* wrapper = self(plug);
  if (wrapper->client_->info().isSynth) return silence(output, frames);
  wrapper->render(2, input, output, frames);
}

void FLPCLient::renderGeneratorEntry(TFruityPlug* plug, float* output, int32_t* frames) {
  FPControl guard;
  if (!frames) return;
  FLPCLient* wrapper = self(plug);
  if (!wrapper->client_->info().isSynth) return silence(output, *frames);
  wrapper->render(0, nullptr, output, *frames);
}

void FLPCLient::render(int32_t inputs, const float* input, float* output, int32_t frames) {
  const bool ready = resetIfFormatChanged(inputs, 2);
  if (client_->info().receivesMIDI) deliverQueuedMidi();
  const bool bypass = bypass_.load() != 0;
  client::TimeInfo time = takeTimeInfo();
  if (client_->info().sendsMIDI) client_->prepareMidiOutput();

  if (frames > 0 && output && (input || inputs == 0)) {
    // Until the host announces a usable format the client is never run: an effect
    // passes its input, a generator is silent.
    if (bypass || !ready) {
      if (input) {
        std::memmove(output, input, size_t(frames) * 2 * sizeof(float));
      } else {
        std::memset(output, 0, size_t(frames) * 2 * sizeof(float));
      }
    } else {
      processInPasses(input, output, frames, time);
    }
  }
  if (client_->info().sendsMIDI) sendDueMidi();
  position_ = wrappingAdd(position_, int64_t(frames));
}

// A host block longer than the announced block size is served in passes that fit the
// channel buffers, each at its own place in the transport.
void FLPCLient::processInPasses(const float* input, float* output, int32_t frames, client::TimeInfo time) {
  float* inL = buffers_[0].samples;
  float* inR = buffers_[1].samples;
  float* outL = buffers_[2].samples;
  float* outR = buffers_[3].samples;
  const int64_t capacity = channelCapacity();
  const int64_t start = time.timeInSamples;
  for (int32_t done = 0; done < frames;) {
    const int32_t n = int32_t(frames - done < capacity ? frames - done : capacity);
    float* out = output + 2 * size_t(done);
    client::TimeInfo passTime = time;
    passTime.timeInSamples = wrappingAdd(start, int64_t(done));
    if (input) {
      deinterleave(input + 2 * size_t(done), inL, inR, outL, outR, n);
      const float* inputs[2] = {inL, inR};
      float* outputs[2] = {outL, outR};
      client_->processAudioFromHost(2, inputs, 2, outputs, n, passTime, false);
    } else {
      float* outputs[2] = {outL, outR};
      client_->processAudioFromHost(0, nullptr, 2, outputs, n, passTime, false);
    }
    interleave(outL, outR, out, n);
    done += n;
  }
}

int64_t FLPCLient::channelCapacity() const {
  int64_t capacity = buffers_[0].length;
  for (const ChannelBuffer& b : buffers_)
    if (b.length < capacity) capacity = b.length;
  return capacity;
}

bool FLPCLient::resetIfFormatChanged(int32_t inputs, int32_t outputs) {
  const int64_t blockSize = announcedBlockSize_.load();
  const int64_t sampleRate = announcedSampleRate_.load();
  if (blockSize <= 0 || blockSize > INT32_MAX || sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate)
    return false;
  if (int32_t(blockSize) != resetBlockSize_ || int32_t(sampleRate) != resetSampleRate_) {
    const int32_t bufferFrames = blockSize < kMaxBufferFrames ? int32_t(blockSize) : kMaxBufferFrames;
    client_->resetFromHost(double(sampleRate), bufferFrames, inputs, outputs);
    resetBlockSize_ = int32_t(blockSize);
    resetSampleRate_ = int32_t(sampleRate);
    sizeChannelBuffers(bufferFrames);
    hostCommand_->reportLatency(client_->latencySamples(double(resetSampleRate_)));
  }
  return channelCapacity() > 0;
}

void FLPCLient::sizeChannelBuffers(int32_t frames) {
  for (ChannelBuffer& b : buffers_) {
    void* grown = std::realloc(b.samples, size_t(frames) * sizeof(float));
    if (grown) {
      b = ChannelBuffer{frames, static_cast<float*>(grown)};
    } else {
      std::free(b.samples);  // a failed allocation leaves the buffer empty, and the client idle
      b = ChannelBuffer{0, nullptr};
    }
  }
}

client::TimeInfo FLPCLient::takeTimeInfo() {
  uint8_t expected = 1;
  if (timeValid_.compare_exchange_strong(expected, 0)) {
    // A host time or scale that is not a number leaves the transport where it was.
    const double samples = double(timeScale_.load()) * hostTime_.load();
    if (std::isfinite(samples)) position_ = saturateToInt64(samples);
  }
  return client::TimeInfo{double(tempo_.load()), position_, playing_.load()};
}

// ---------------------------------------------------------------- MIDI

void FLPCLient::receiveMidiEntry(TFruityPlug* plug, const int32_t* packed) { self(plug)->receiveMidi(packed); }

void FLPCLient::receiveMidi(const int32_t* packed) {
  // Only a plug-in that receives MIDI ever drains the queue.
  if (!packed || !client_->info().receivesMIDI) return;
  const uint32_t bits = uint32_t(*packed);
  LockGuard guard(midiInLock_);
  midiIn_.push(MidiMessage{0, uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), 0});
}

void FLPCLient::deliverQueuedMidi() {
  LockGuard guard(midiInLock_);
  for (const MidiMessage& m : midiIn_) client_->enqueueMidiFromHost(m);
  midiIn_.clear();
}

void FLPCLient::sendDueMidi() {
  for (const MidiMessage& m : client_->midiOutputForBuffer()) {
    const uint32_t head = uint32_t(m.status) | uint32_t(m.data1) << 8;
    switch (m.status >> 4) {
      case 0x8:
      case 0x9:
      case 0xA:
      case 0xB:
      case 0xE:
        hostCommand_->sendMidiToHost(head | uint32_t(m.data2) << 16);
        break;
      case 0xC:
      case 0xD:
        hostCommand_->sendMidiToHost(head);
        break;
      default:  // system messages and running data
        break;
    }
  }
}

// ---------------------------------------------------------------- voices (instruments only)

intptr_t FLPCLient::triggerVoiceEntry(TFruityPlug* plug, const FLVoiceParams* params, intptr_t voiceTag) {
  return self(plug)->triggerVoice(params, voiceTag);
}

void FLPCLient::releaseVoiceEntry(TFruityPlug* plug, intptr_t handle) { self(plug)->releaseVoice(handle); }
void FLPCLient::killVoiceEntry(TFruityPlug* plug, intptr_t handle) { self(plug)->releaseVoice(handle); }

intptr_t FLPCLient::processVoiceEventEntry(TFruityPlug*, intptr_t handle, intptr_t event, intptr_t) {
  if (handle != 0) debugLog("TODO Voice_ProcessEvent %d\n", int(event));
  return 0;
}

intptr_t FLPCLient::triggerVoice(const FLVoiceParams* params, intptr_t voiceTag) {
  if (!client_->info().isSynth || !params) return 0;
  const double pitch = double(params->pitch) / 100.0;
  if (!(pitch > -0.5 && pitch < 127.5)) return 0;  // outside 0..127 after rounding, or NaN
  const int32_t note = int32_t(pitch + 0.5);
  if (freeVoiceCount_ == 0) return 0;
  const int32_t index = freeVoices_[--freeVoiceCount_];
  voices_[index] = Voice{1, params, voiceTag, note};
  int32_t velocity = saturateToInt32(params->velocity * 128.0f);
  velocity = velocity < 1 ? 1 : velocity > 127 ? 127 : velocity;
  client_->enqueueMidiFromHost(MidiMessage{0, 0x90, uint8_t(note), uint8_t(velocity), 0});
  return index + 1;
}

void FLPCLient::releaseVoice(intptr_t handle) {
  if (handle < 1 || handle > kVoiceCount) return;
  const int32_t index = int32_t(handle - 1);
  Voice& voice = voices_[index];
  if (voice.state != 1) return;
  client_->enqueueMidiFromHost(MidiMessage{0, 0x80, uint8_t(voice.note), 0, 0});
  voice.state = 0;
  freeVoices_[freeVoiceCount_++] = index;
}

}  // namespace vexel::flp
