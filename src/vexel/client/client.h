#pragma once
// The plug-in's processing object, independent of the host format. A plug-in derives
// from Client and supplies its identity, layouts, parameters, presets, reset,
// processing and editor; the host binding drives it and gives it its IHostCommand.
#include <atomic>
#include <cstdint>

#include "vexel/client/daw.h"
#include "vexel/client/graphics.h"
#include "vexel/client/midi.h"
#include "vexel/client/text.h"
#include "vexel/core/object.h"
#include "vexel/core/sync.h"
#include "vexel/core/vec.h"

namespace vexel::client {

class Parameter;
class Preset;
class PresetBank;

struct PluginVersion {
  int32_t major;
  int32_t minor;
  int32_t patch;
};

struct PluginInfo {
  Text vendorName;
  char vendorUniqueID[4];
  Text vendorSupportEmail;
  Text pluginName;
  Text pluginHomepage;
  char pluginUniqueID[4];
  PluginVersion publicVersion;
  uint8_t hasGUI;
  uint8_t isSynth;
  uint8_t receivesMIDI;
  uint8_t sendsMIDI;
  int32_t category;
  Text bundleIdentifiers[5];
};

// One supported channel layout.
struct LegalIO {
  int32_t inputs;
  int32_t outputs;
};

// Host transport for one processing call.
struct TimeInfo {
  double tempo;            // beats per minute
  int64_t timeInSamples;   // position of the call's first frame
  uint8_t hostIsPlaying;   // 0 or 1
};

// How the client and its parameters talk to the host; the host binding implements it.
class IHostCommand {
 public:
  virtual void beginParamEdit(int32_t index) = 0;
  virtual void paramAutomate(int32_t index, float normalized) = 0;
  virtual void endParamEdit(int32_t index) = 0;
  virtual bool requestResize(int32_t width, int32_t height) = 0;
  virtual bool notifyResized() = 0;
  virtual DAW getDAW() = 0;
  virtual PluginFormat getPluginFormat() = 0;

 protected:
  ~IHostCommand() = default;
};

// What the editor may ask of the client.
class IClient {
 public:
  virtual bool requestResize(int32_t width, int32_t height) = 0;
  virtual bool notifyResized() = 0;
  virtual DAW getDAW() = 0;
  virtual PluginFormat getPluginFormat() = 0;

 protected:
  ~IClient() = default;
};

class Client : public IClient {
 public:
  Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  virtual ~Client();

  // Second construction phase: runs the plug-in's build operations on the complete
  // object (a base constructor cannot reach them). createClient does both phases.
  void initialize();

  // ---- The plug-in supplies these.
  virtual PluginInfo buildInfo() = 0;
  virtual Vec<LegalIO> buildLegalIO() = 0;
  virtual Vec<Parameter*> buildParameters() = 0;
  // Runs after the parameters exist; the bank takes ownership of the presets.
  virtual Vec<Preset*> buildPresets() = 0;
  // Most frames per processAudio call; 0 means no limit.
  virtual int32_t maxFramesInProcess() = 0;
  virtual void reset(double sampleRate, int32_t maxFrames, int32_t inputs, int32_t outputs) = 0;
  virtual void processAudio(int32_t inputCount, const float* const* inputs, int32_t outputCount,
                            float* const* outputs, int32_t frames, TimeInfo time) = 0;
  virtual int32_t latencySamples(double sampleRate) = 0;
  virtual float tailSizeInSeconds() = 0;  // +infinity for an endless tail
  // Allocates the editor with createObject; the client owns it from then on.
  virtual IGraphics* createGraphics() = 0;

  // ---- Host binding: audio thread.
  // Cuts the block into chunks of at most maxFramesInProcess frames, advancing the
  // caller's channel pointers and time.timeInSamples as it goes.
  void processAudioFromHost(int32_t inputCount, const float** inputs, int32_t outputCount, float** outputs,
                            int32_t frames, TimeInfo& time, bool doNotSplit);
  void resetFromHost(double sampleRate, int32_t maxFrames, int32_t inputs, int32_t outputs);
  void enqueueMidiFromHost(const MidiMessage& message);
  // Empties the per-buffer output list and moves staged messages into the output queue.
  void prepareMidiOutput();
  // MIDI that fell due during the current host buffer (offsets relative to their chunk).
  const Vec<MidiMessage>& midiOutputForBuffer() const { return midiForBuffer_; }

  // ---- Host binding: any thread.
  void setParameterFromHost(int32_t index, float normalized);
  void setHostCommand(IHostCommand* hostCommand) { hostCommand_ = hostCommand; }
  IHostCommand* hostCommand() const { return hostCommand_; }

  // ---- Host binding: UI thread, under its editor lock.
  // Creates the editor on first use and publishes it to the audio thread.
  IGraphics* ensureGraphics();
  IGraphics* graphics() const { return graphics_; }

  // ---- The plug-in's audio thread: borrow the editor without ever waiting.
  // Null when there is no editor or it is busy; give it back with releaseGraphics.
  IGraphics* tryAcquireGraphics();
  void releaseGraphics();

  // ---- The plug-in sends MIDI.
  void sendMidiFromAudioThread(const MidiMessage& message);
  void sendMidiFromOtherThread(size_t count, const MidiMessage* messages);

  // ---- IClient
  bool requestResize(int32_t width, int32_t height) override;
  bool notifyResized() override;
  DAW getDAW() override;
  PluginFormat getPluginFormat() override;

  const PluginInfo& info() const { return info_; }
  size_t parameterCount() const { return parameters_.size(); }
  Parameter* parameter(size_t index) const { return parameters_[index]; }
  PresetBank& presetBank() const { return *presetBank_; }
  const Vec<LegalIO>& legalIO() const { return legalIO_; }
  int32_t maxFramesPerCall() const { return maxFramesPerCall_; }
  const MidiQueue& midiInput() const { return midiIn_; }

 private:
  void moveDueMidi(int32_t frames);

  IGraphics* graphics_ = nullptr;
  std::atomic<uint8_t> guiFlag_{0};  // 1: an editor exists and the audio thread may take it
  IHostCommand* hostCommand_ = nullptr;
  PluginInfo info_;
  Vec<Parameter*> parameters_;
  PresetBank* presetBank_ = nullptr;
  Vec<LegalIO> legalIO_;
  int32_t maxFramesPerCall_ = 0;
  MidiQueue midiIn_;
  MidiQueue midiOut_;
  LazyMutex midiOutLock_;  // only for plug-ins that send MIDI
  Vec<MidiMessage> midiStaged_;
  Vec<MidiMessage> midiForBuffer_;
};

// Both construction phases of a plug-in client.
template <typename T, typename... Args>
T* createClient(Args&&... args) {
  T* client = createObject<T>(static_cast<Args&&>(args)...);
  client->initialize();
  return client;
}

}  // namespace vexel::client
