/*
 * Receives the host's calls through a table of static functions and carries them out on one client
 * object. Entries recover the wrapper from the plug pointer, and those for messages, names and
 * parameters hold a floating-point guard while the member function works. Block size, sample rate,
 * tempo and transport messages are only stored in atomics, which the render path picks up at its
 * next call. Editor work runs under the editor lock.
 */
#include "vexel/flp/client.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "vexel/client/params.h"
#include "vexel/client/preset.h"
#include "vexel/core/fpcontrol.h"
#include "vexel/core/object.h"

namespace vexel::flp {

using client::Client;
using client::Parameter;
using client::ParameterKind;

// Entries are matched by position alone. Several share a signature, so swapping destroy and
// releaseOwned, for example, would compile and leave the client and the memory unreleased.
constinit const TFruityPlugMethods FLPCLient::kMethods = {
    &FLPCLient::destroy,
    &FLPCLient::dispatchEntry,
    &FLPCLient::idle,
    &FLPCLient::transferStateEntry,
    &FLPCLient::getNameTextEntry,
    &FLPCLient::handleEventEntry,
    &FLPCLient::exchangeParameterEntry,
    &FLPCLient::renderEffectEntry,
    &FLPCLient::renderGeneratorEntry,
    &FLPCLient::triggerVoiceEntry,
    &FLPCLient::releaseVoiceEntry,
    &FLPCLient::killVoiceEntry,
    &FLPCLient::processVoiceEventEntry,
    &FLPCLient::renderVoice,
    &FLPCLient::onTick,
    &FLPCLient::onTick,
    &FLPCLient::receiveMidiEntry,
    &FLPCLient::receiveMessage,
    &FLPCLient::processOutputVoiceEvent,
    &FLPCLient::killOutputVoice,
    &FLPCLient::releaseOwned,
};

namespace {

// "%.*s" with a length that always fits the format's int.
void printText(char* buffer, size_t size, client::Text text) {
  const int length = text.length > 0x7fffffff ? 0x7fffffff : int(text.length);
  // The precision bounds the read, so the text needs no terminating zero; output is cut to size -
  // 1 characters and terminated.
  std::snprintf(buffer, size, "%.*s", length, text.chars);
}

uint32_t capabilityFlags(Client& client) {
  const client::PluginInfo& info = client.info();
  uint32_t flags = kInfoAlways;
  if (info.isSynth) flags |= kInfoIsGenerator;
  if (info.receivesMIDI) flags |= kInfoReceivesMidi;
  if (!info.hasGUI) flags |= kInfoNoEditor;
  if (info.sendsMIDI) flags |= kInfoSendsMidi;
  if (client.tailSizeInSeconds() >= INFINITY) flags |= kInfoEndlessTail;  // a NaN tail leaves it clear
  return flags;
}

// An instrument must offer 0 inputs and 2 outputs, an effect 2 and 2, matching what the two render
// entries pass. An empty list fits nothing.
bool layoutFits(const Client& client) {
  const int32_t inputs = client.info().isSynth ? 0 : 2;
  for (const client::LegalIO& io : client.legalIO())
    if (io.inputs == inputs && io.outputs == 2) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------- lifecycle

TFruityPlug* FLPCLient::create(TFruityPlugHost* host, intptr_t hostTag, Client* client) {
  static_assert(std::is_standard_layout_v<FLPCLient>, "the host view must stay at the start");
  // self() casts the host's pointer straight back to the wrapper, which works only with plug_ at
  // offset 0.
  static_assert(offsetof(FLPCLient, plug_) == 0);
  bool refused = false;
  // Built in malloc memory, so it must end with an explicit destructor call and std::free, not
  // delete.
  FLPCLient* wrapper = ::new (mallocOrDie(sizeof(FLPCLient))) FLPCLient(host, hostTag, client, refused);
  if (refused) {
    // The constructor has already run in full, so everything is undone here: first the client,
    // while the host command it was given still exists, then the wrapper's own parts, then the
    // memory.
    destroyObject(client);
    wrapper->client_ = nullptr;
    TFruityPlug* plug = &wrapper->plug_;
    plug->methods->releaseOwned(plug);
    std::free(wrapper);
    return nullptr;
  }
  return &wrapper->plug_;
}

// Fills the record the host will read. plug_ and info_ point into this same object, so it must
// stay at its address for life.
FLPCLient::FLPCLient(TFruityPlugHost* host, intptr_t hostTag, Client* client, bool& refused)
    : client_(client), host_(host) {
  plug_.methods = &kMethods;
  plug_.hostTag = hostTag;
  plug_.info = &info_;

  printText(longName_, sizeof longName_, client->info().pluginName);
  printText(shortName_, sizeof shortName_, client->info().pluginName);
  longName_[sizeof longName_ - 1] = 0;
  shortName_[sizeof shortName_ - 1] = 0;
  info_.one = 1;
  info_.longName = longName_;
  info_.shortName = shortName_;
  info_.flags = capabilityFlags(*client);
  info_.parameterCount = uint32_t(client->parameterCount());

  hostCommand_ = createObject<FLHostCommand>(host, hostTag);
  client->setHostCommand(hostCommand_);

  if (client->info().isSynth) {
    // The free list is a stack taken from its end: the first voice gets index 99 and so handle
    // 100. An effect keeps a count of 0 and never hands out a voice.
    for (int32_t i = 0; i < kVoiceCount; ++i) freeVoices_[i] = i;
    freeVoiceCount_ = kVoiceCount;
  }
  refused = !layoutFits(*client);

  editorLock_.create();
  midiInLock_.create();
  // The host receives these calls while create is still running, even for a client that is about
  // to be refused.
  if (client->info().receivesMIDI) hostCommand_->requestMidiInput();
  hostCommand_->sendOpeningNotice();
}

// create and destroy both end the client before coming here, because it was handed hostCommand_,
// which is destroyed first.
FLPCLient::~FLPCLient() {
  destroyObject(hostCommand_);
  hostCommand_ = nullptr;
  stateBuffer_.release();
  midiIn_.release();
  midiInLock_.destroy();
  editorLock_.destroy();
  for (ChannelBuffer& b : buffers_) {
    std::free(b.samples);
    b = ChannelBuffer{0, nullptr};
  }
}

void FLPCLient::releaseOwned(TFruityPlug* plug) { self(plug)->~FLPCLient(); }

void FLPCLient::destroy(TFruityPlug* plug) {
  FLPCLient* wrapper = self(plug);
  destroyObject(wrapper->client_);
  wrapper->client_ = nullptr;
  wrapper->~FLPCLient();
  std::free(wrapper);
}

// ---------------------------------------------------------------- messages

intptr_t FLPCLient::dispatchEntry(TFruityPlug* plug, uintptr_t opcode, intptr_t index, intptr_t value) {
  FPControl guard;
  return self(plug)->dispatch(opcode, index, value);
}

// Each message maps to one small action. Unknown opcodes answer 0, the same as messages that have
// no result.
intptr_t FLPCLient::dispatch(uintptr_t opcode, intptr_t index, intptr_t value) {
  switch (opcode) {
    case kMsgShowEditor:
      if (value != 0) {
        showEditor(value);
      } else {
        hideEditor();
      }
      return 0;
    case kMsgProcessStart:
      hostCommand_->announcePresetCount(client_->presetBank().count());
      if (client_->info().sendsMIDI) hostCommand_->enableMidiOutput();
      return 0;
    case kMsgBlockSize:
      // Stored unchecked: resetIfFormatChanged tests the range and resets the client from the
      // render call, so no buffer changes size here.
      announcedBlockSize_.exchange(int64_t(value));
      return 0;
    case kMsgSampleRate:
      announcedSampleRate_.exchange(int64_t(value));
      return 0;
    case kMsgEditorSizeLimits:
      writeEditorSizeLimits(index, value);
      return 0;
    case kMsgSelectPreset:
      client_->presetBank().selectFromHost(int32_t(index));
      return 0;
    case kMsgEnabled:
      // The message says enabled while the flag says bypass, so a value of 0 stores 1.
      bypass_.exchange(value == 0);
      return 0;
    case kMsgPlaying:
      playing_.exchange(value != 0);
      return 0;
    case kMsgHostTime:
      queryHostTime();
      return 0;
    case kMsgTimeScale: {
      // The low 32 bits carry a float's bit pattern, not a number to convert: 0x42000000 is 32.0.
      const uint32_t bits = uint32_t(uintptr_t(value));
      float scale;
      std::memcpy(&scale, &bits, 4);
      timeScale_.exchange(scale);
      return 0;
    }
    case kMsgIsDiscrete:
      return isDiscrete(int32_t(index));
    case kMsgStateSizeHint:
      // Eight bytes for each parameter, so 10 parameters answer 80.
      return intptr_t(client_->parameterCount() * 8);
    case kMsgSupported:
      return 1;
    default:
      return 0;
  }
}

void FLPCLient::showEditor(intptr_t parentWindow) {
  if (!client_->info().hasGUI) return;
  // Stays 0 when there is no graphics object, and the host then sees no editor window.
  intptr_t window = 0;
  {
    LockGuard guard(editorLock_);
    if (client::IGraphics* gui = client_->ensureGraphics()) {
      // A second open without a close moves the editor: its old window goes first.
      if (plug_.editorWindow != 0) gui->closeUI();
      window = gui->openUI(reinterpret_cast<void*>(parentWindow), nullptr, client_, 0);
    }
  }
  plug_.editorWindow = window;
}

void FLPCLient::hideEditor() {
  if (!client_->info().hasGUI) return;
  {
    LockGuard guard(editorLock_);
    // Does not ask for graphics to be created, since with none there is nothing to close.
    if (client::IGraphics* gui = client_->graphics()) gui->closeUI();
  }
  plug_.editorWindow = 0;
}

void FLPCLient::writeEditorSizeLimits(intptr_t limitsOut, intptr_t pairOut) {
  // Without an editor there are no sizes to give; a null pointer receives nothing.
  if (!client_->info().hasGUI) return;
  if (limitsOut != 0) {
    // Holds smallest width and height, then largest width and height. Snapping 1 x 1 and 32768 x
    // 32768 in place turns these extremes into the nearest sizes the editor accepts.
    int32_t limits[4] = {1, 1, 32768, 32768};
    {
      LockGuard guard(editorLock_);
      client::IGraphics* gui = client_->ensureGraphics();
      // Leaves both outputs unwritten, the pair included.
      if (!gui) return;
      gui->getNearestValidSize(limits[0], limits[1]);
      gui->getNearestValidSize(limits[2], limits[3]);
    }
    std::memcpy(reinterpret_cast<void*>(limitsOut), limits, sizeof limits);
  }
  if (pairOut != 0) {
    const int32_t pair[2] = {1, 1};
    std::memcpy(reinterpret_cast<void*>(pairOut), pair, sizeof pair);
  }
}

void FLPCLient::queryHostTime() {
  double first, second;
  hostCommand_->queryHostTime(first, second);
  // The time must be stored before the flag: takeTimeInfo reads it only after swapping the flag
  // from 1 to 0, and the other order could pair a fresh flag with an old time.
  hostTime_.exchange(first);
  timeValid_.exchange(1);
}

intptr_t FLPCLient::isDiscrete(int32_t index) const {
  if (index < 0 || size_t(index) >= client_->parameterCount()) return 0;
  const Parameter* p = client_->parameter(size_t(index));
  return p && p->kind() != ParameterKind::Float ? 1 : 0;
}

// ---------------------------------------------------------------- names and values

void FLPCLient::getNameTextEntry(TFruityPlug* plug, int32_t section, int32_t index, int32_t, char* buffer) {
  FPControl guard;
  self(plug)->getNameText(section, index, buffer);
}

// A bad index, an unknown section or a missing parameter leaves the buffer as the caller had it.
void FLPCLient::getNameText(int32_t section, int32_t index, char* buffer) const {
  if (!buffer || index < 0) return;
  if (section == kNamePreset) {
    client::PresetBank& bank = client_->presetBank();
    if (index < bank.count()) printText(buffer, kNameTextBufferSize, bank.preset(index)->name());
    return;
  }
  if (section != kNameParameter && section != kNameValue) return;
  if (size_t(index) >= client_->parameterCount()) return;
  const Parameter* p = client_->parameter(size_t(index));
  if (!p) return;
  if (section == kNameParameter) {
    printText(buffer, kNameTextBufferSize, p->name());
    return;
  }
  p->toDisplay(buffer, kNameTextBufferSize);
  const client::Text label = p->label();
  const size_t textLength = std::strlen(buffer);
  // The label is appended only when it fits whole, otherwise it is dropped, not cut. No space is
  // added: "3" and "dB" give "3dB".
  if (label.length > 0 && textLength + label.length < kNameTextBufferSize - 2)
    printText(buffer + textLength, kNameTextBufferSize - textLength, label);
}

int32_t FLPCLient::handleEventEntry(TFruityPlug* plug, int32_t event, int32_t data) {
  if (event == kEventTempo) {
    float tempo;
    // The tempo arrives as float bits in an integer: 0x42F00000 is 120.0.
    std::memcpy(&tempo, &data, 4);
    self(plug)->tempo_.exchange(tempo);
  }
  return 0;
}

int32_t FLPCLient::exchangeParameterEntry(TFruityPlug* plug, int32_t index, int32_t value, int32_t flags) {
  FPControl guard;
  return self(plug)->exchangeParameter(index, value, flags);
}

// Works in two steps: decode the incoming value by the parameter's kind, then set, get or, with
// neither flag, just return. Set is tested first and returns, so it wins when both flags are
// given. An unknown index hands the value back unchanged.
int32_t FLPCLient::exchangeParameter(int32_t index, int32_t value, int32_t flags) {
  if (index < 0 || size_t(index) >= client_->parameterCount()) return value;
  Parameter* p = client_->parameter(size_t(index));
  if (!p) return value;

  // Incoming value: r for the discrete kinds, f (a plain value) for the float kinds.
  int32_t r = value;
  float f = 0.0f;
  if (flags & kExchangeFromController) {
    // Controller values are fixed point, and the host version decides the scale: 1.0 is 65536 for
    // older hosts and 1073741824 for newer ones. An older host's 32768 thus gives 0.5, which
    // switches a Bool on.
    const double scale = hostCommand_->hostVersion() < kHostVersionFineControllers ? 0x1p-16 : 0x1p-30;
    const double x = double(value) * scale;
    switch (p->kind()) {
      case ParameterKind::Bool:
        r = x >= 0.5 ? 1 : 0;
        break;
      case ParameterKind::Integer:
      case ParameterKind::Enum:
        r = p->asInteger()->fromNormalized(x);
        break;
      case ParameterKind::Float:
        f = float(p->asFloat()->fromNormalized(x));
        break;
    }
  } else {
    // Copied for every kind, but f is used only for Float; the discrete kinds keep the integer in
    // r.
    std::memcpy(&f, &value, 4);
    // A plain value that is no number (NaN or infinite) changes nothing.
    if ((flags & kExchangeSet) && p->kind() == ParameterKind::Float && !std::isfinite(f)) return value;
  }

  if (flags & kExchangeSet) {
    switch (p->kind()) {
      case ParameterKind::Bool:
        p->setFromHost(r != 0 ? 1.0 : 0.0);
        return r;
      case ParameterKind::Integer:
      case ParameterKind::Enum:
        // setFromHost takes a normalized value, so the plain integer is converted first.
        p->setFromHost(p->asInteger()->toNormalized(r));
        return r;
      case ParameterKind::Float:
        p->setFromHost(p->asFloat()->toNormalized(double(f)));
        return value;
    }
  }
  if (flags & kExchangeGet) {
    switch (p->kind()) {
      case ParameterKind::Bool:
        return p->asBool()->value() ? 1 : 0;
      case ParameterKind::Integer:
      case ParameterKind::Enum:
        return p->asInteger()->value();
      case ParameterKind::Float: {
        const float current = float(p->asFloat()->value());
        int32_t bits;
        // The result is the float's bit pattern, so a value of 0.5 returns 0x3F000000.
        std::memcpy(&bits, &current, 4);
        return bits;
      }
    }
  }
  return p->kind() == ParameterKind::Float ? value : r;
}

}  // namespace vexel::flp
