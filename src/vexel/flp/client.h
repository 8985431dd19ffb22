#pragma once
// The FL Studio wrapper around a plug-in client: the object the host drives. Its first
// 164 bytes are the host-visible TFruityPlug; every host call arrives through the
// method table and becomes one operation on the client.
#include <atomic>
#include <cstdint>

#include "vexel/client/client.h"
#include "vexel/client/midi.h"
#include "vexel/core/sync.h"
#include "vexel/core/vec.h"
#include "vexel/flp/hostcommand.h"
#include "vexel/flp/types.h"

namespace vexel::flp {

class FLPCLient {
 public:
  // Takes ownership of the client. Returns null when none of the client's channel
  // layouts fits the host; the client and the wrapper are then released.
  static TFruityPlug* create(TFruityPlugHost* host, intptr_t hostTag, client::Client* client);

  // A state blob longer than this is foreign or corrupt: no plug-in state comes near it.
  static constexpr uint32_t kMaxStatePayload = 1u << 20;
  static constexpr int32_t kVoiceCount = 100;
  // The supported sample rates, both ends included. The client, which sizes its delays
  // and designs its filters by the rate, is never reset outside them: audio passes through.
  static constexpr int64_t kMinSampleRate = 8000;
  static constexpr int64_t kMaxSampleRate = 384000;
  // The channel buffers hold at most this many frames whatever block size the host
  // announces; longer blocks are processed in passes.
  static constexpr int32_t kMaxBufferFrames = 65536;

  FLPCLient(const FLPCLient&) = delete;
  FLPCLient& operator=(const FLPCLient&) = delete;

 private:
  struct ChannelBuffer {
    int64_t length;
    float* samples;
  };
  struct Voice {
    uint32_t state;  // 0 free, 1 active
    const FLVoiceParams* params;
    intptr_t hostTag;
    int32_t note;
  };

  FLPCLient(TFruityPlugHost* host, intptr_t hostTag, client::Client* client, bool& refused);
  ~FLPCLient();  // releases everything except the client and the object's memory

  static FLPCLient* self(TFruityPlug* plug) { return reinterpret_cast<FLPCLient*>(plug); }

  // Method table entries.
  static void destroy(TFruityPlug* plug);
  static intptr_t dispatchEntry(TFruityPlug* plug, uintptr_t opcode, intptr_t index, intptr_t value);
  static void idle(TFruityPlug*) {}
  static void transferStateEntry(TFruityPlug* plug, IStream* stream, int32_t save);
  static void getNameTextEntry(TFruityPlug* plug, int32_t section, int32_t index, int32_t value, char* buffer);
  static int32_t handleEventEntry(TFruityPlug* plug, int32_t event, int32_t data);
  static int32_t exchangeParameterEntry(TFruityPlug* plug, int32_t index, int32_t value, int32_t flags);
  static void renderEffectEntry(TFruityPlug* plug, const float* input, float* output, int32_t frames);
  static void renderGeneratorEntry(TFruityPlug* plug, float* output, int32_t* frames);
  static intptr_t triggerVoiceEntry(TFruityPlug* plug, const FLVoiceParams* params, intptr_t voiceTag);
  static void releaseVoiceEntry(TFruityPlug* plug, intptr_t handle);
  static void killVoiceEntry(TFruityPlug* plug, intptr_t handle);
  static intptr_t processVoiceEventEntry(TFruityPlug* plug, intptr_t handle, intptr_t event, intptr_t data);
  static int32_t renderVoice(TFruityPlug*, intptr_t, float*, int32_t*) { return 0; }
  static void onTick(TFruityPlug*) {}
  static void receiveMidiEntry(TFruityPlug* plug, const int32_t* packed);
  static void receiveMessage(TFruityPlug*, intptr_t) {}
  static int32_t processOutputVoiceEvent(TFruityPlug*, intptr_t, intptr_t, intptr_t) { return 0; }
  static void killOutputVoice(TFruityPlug*, intptr_t) {}
  static void releaseOwned(TFruityPlug* plug);

  static const TFruityPlugMethods kMethods;

  // Messages (client.cpp).
  intptr_t dispatch(uintptr_t opcode, intptr_t index, intptr_t value);
  void showEditor(intptr_t parentWindow);
  void hideEditor();
  void writeEditorSizeLimits(intptr_t limitsOut, intptr_t pairOut);
  void queryHostTime();
  intptr_t isDiscrete(int32_t index) const;
  void getNameText(int32_t section, int32_t index, char* buffer) const;
  int32_t exchangeParameter(int32_t index, int32_t value, int32_t flags);

  // Audio (render.cpp).
  // inputs: 2 for the effect render, 0 (and no input) for the generator render.
  void render(int32_t inputs, const float* input, float* output, int32_t frames);
  void processInPasses(const float* input, float* output, int32_t frames, client::TimeInfo time);
  int64_t channelCapacity() const;
  // False while the announced format cannot be used: the client is then not processed.
  bool resetIfFormatChanged(int32_t inputs, int32_t outputs);
  void sizeChannelBuffers(int32_t frames);
  void deliverQueuedMidi();
  client::TimeInfo takeTimeInfo();
  void sendDueMidi();
  void receiveMidi(const int32_t* packed);
  intptr_t triggerVoice(const FLVoiceParams* params, intptr_t voiceTag);
  void releaseVoice(intptr_t handle);

  // State (state.cpp).
  void transferState(IStream* stream, bool save);
  void saveState(IStream* stream);
  void loadState(IStream* stream);

  TFruityPlug plug_{};  // first: the host's view of this object
  client::Client* client_;
  TFruityPlugHost* host_;
  FLInfoRecord info_{};
  FLHostCommand* hostCommand_;
  LazyMutex editorLock_;
  char longName_[128]{};
  char shortName_[32]{};
  std::atomic<int64_t> announcedBlockSize_{512};
  int32_t resetBlockSize_ = 0;
  std::atomic<int64_t> announcedSampleRate_{44100};
  int32_t resetSampleRate_ = 0;
  std::atomic<float> tempo_{120.0f};
  std::atomic<uint8_t> playing_{0};
  std::atomic<uint8_t> bypass_{0};
  ChannelBuffer buffers_[4]{};  // input left, input right, output left, output right
  int64_t position_ = 0;
  std::atomic<double> hostTime_{0.0};
  std::atomic<uint8_t> timeValid_{0};
  std::atomic<float> timeScale_{32.0f};
  Vec<client::MidiMessage> midiIn_;
  LazyMutex midiInLock_;
  Vec<uint8_t> stateBuffer_;
  Voice voices_[kVoiceCount]{};
  int32_t freeVoices_[kVoiceCount]{};
  int32_t freeVoiceCount_ = 0;
};

}  // namespace vexel::flp
