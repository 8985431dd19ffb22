#pragma once
// The FL Studio native plug-in interface as this library and its simulator use it:
// plain C records and function-pointer tables, every offset the other side reads
// pinned below. The same header serves the plug-in and the host simulator.
//
// x86-64 only. On Windows x64 there is a single calling convention, the one the host
// uses for its method tables (the object comes first, as `this` would), so plain
// function pointers match it; natively both sides are built with the same compiler.
// Only fixed-width integers and pointers cross the boundary: no `long`, no `bool`.
#include <cstddef>
#include <cstdint>

static_assert(sizeof(void*) == 8, "the host interface is 64-bit only");

namespace vexel::flp {

struct TFruityPlug;
struct TFruityPlugHost;
struct IStream;

// ---------------------------------------------------------------- the plug-in's side

// Capability flags of the info record.
enum : uint32_t {
  kInfoIsGenerator = 0x1,
  kInfoReceivesMidi = 0x10,
  kInfoNoEditor = 0x400,
  kInfoSendsMidi = 0x4000,
  kInfoAlways = 0x200000,
  kInfoEndlessTail = 0x800000,
};

#pragma pack(push, 4)

// What the host reads to learn the plug-in's names and capabilities; packed, so the
// name pointers follow the first word without a gap.
struct FLInfoRecord {
  uint32_t one;        // always 1
  char* longName;      // 128-byte buffer, at most 127 characters
  char* shortName;     // 32-byte buffer, at most 31 characters
  uint32_t flags;
  uint32_t parameterCount;
  uint32_t zero[33];
};

// The plug-in object as the host sees it: the first 164 bytes of the wrapper.
struct TFruityPlug {
  const struct TFruityPlugMethods* methods;
  intptr_t hostTag;     // exactly as given to CreatePlugInstance
  FLInfoRecord* info;   // points into the same object
  intptr_t editorWindow;  // native handle of the open editor, 0 while closed
  uint8_t reserved[132];  // zero, never written
};

#pragma pack(pop)

static_assert(offsetof(FLInfoRecord, one) == 0);
static_assert(offsetof(FLInfoRecord, longName) == 4);
static_assert(offsetof(FLInfoRecord, shortName) == 12);
static_assert(offsetof(FLInfoRecord, flags) == 20);
static_assert(offsetof(FLInfoRecord, parameterCount) == 24);
static_assert(offsetof(FLInfoRecord, zero) == 28);
static_assert(sizeof(FLInfoRecord) == 160);

static_assert(offsetof(TFruityPlug, methods) == 0);
static_assert(offsetof(TFruityPlug, hostTag) == 8);
static_assert(offsetof(TFruityPlug, info) == 16);
static_assert(offsetof(TFruityPlug, editorWindow) == 24);
static_assert(offsetof(TFruityPlug, reserved) == 32);
static_assert(sizeof(TFruityPlug) == 164);

// The host's voice parameters as the voice trigger reads them.
struct FLVoiceParams {
  uint32_t unused;
  float velocity;  // 0 to 1
  float pitch;     // hundredths of a note number
};
static_assert(offsetof(FLVoiceParams, velocity) == 4);
static_assert(offsetof(FLVoiceParams, pitch) == 8);

// The plug-in's method table, in the host's slot order; the last slot is the
// wrapper's own and the host never calls it.
struct TFruityPlugMethods {
  void (*destroy)(TFruityPlug* self);
  intptr_t (*dispatch)(TFruityPlug* self, uintptr_t opcode, intptr_t index, intptr_t value);
  void (*idle)(TFruityPlug* self);
  void (*transferState)(TFruityPlug* self, IStream* stream, int32_t save);
  void (*getNameText)(TFruityPlug* self, int32_t section, int32_t index, int32_t value, char* buffer);
  int32_t (*handleEvent)(TFruityPlug* self, int32_t event, int32_t data);
  int32_t (*exchangeParameter)(TFruityPlug* self, int32_t index, int32_t value, int32_t flags);
  void (*renderEffect)(TFruityPlug* self, const float* input, float* output, int32_t frames);
  void (*renderGenerator)(TFruityPlug* self, float* output, int32_t* frames);
  intptr_t (*triggerVoice)(TFruityPlug* self, const FLVoiceParams* params, intptr_t voiceTag);
  void (*releaseVoice)(TFruityPlug* self, intptr_t handle);
  void (*killVoice)(TFruityPlug* self, intptr_t handle);
  intptr_t (*processVoiceEvent)(TFruityPlug* self, intptr_t handle, intptr_t event, intptr_t data);
  int32_t (*renderVoice)(TFruityPlug* self, intptr_t handle, float* output, int32_t* frames);
  void (*onTick)(TFruityPlug* self);
  void (*onMidiTick)(TFruityPlug* self);
  void (*receiveMidi)(TFruityPlug* self, const int32_t* packed);
  void (*receiveMessage)(TFruityPlug* self, intptr_t message);
  int32_t (*processOutputVoiceEvent)(TFruityPlug* self, intptr_t handle, intptr_t event, intptr_t data);
  void (*killOutputVoice)(TFruityPlug* self, intptr_t handle);
  void (*releaseOwned)(TFruityPlug* self);
};
static_assert(offsetof(TFruityPlugMethods, destroy) == 0 * 8);
static_assert(offsetof(TFruityPlugMethods, dispatch) == 1 * 8);
static_assert(offsetof(TFruityPlugMethods, idle) == 2 * 8);
static_assert(offsetof(TFruityPlugMethods, transferState) == 3 * 8);
static_assert(offsetof(TFruityPlugMethods, getNameText) == 4 * 8);
static_assert(offsetof(TFruityPlugMethods, handleEvent) == 5 * 8);
static_assert(offsetof(TFruityPlugMethods, exchangeParameter) == 6 * 8);
static_assert(offsetof(TFruityPlugMethods, renderEffect) == 7 * 8);
static_assert(offsetof(TFruityPlugMethods, renderGenerator) == 8 * 8);
static_assert(offsetof(TFruityPlugMethods, triggerVoice) == 9 * 8);
static_assert(offsetof(TFruityPlugMethods, releaseVoice) == 10 * 8);
static_assert(offsetof(TFruityPlugMethods, killVoice) == 11 * 8);
static_assert(offsetof(TFruityPlugMethods, processVoiceEvent) == 12 * 8);
static_assert(offsetof(TFruityPlugMethods, renderVoice) == 13 * 8);
static_assert(offsetof(TFruityPlugMethods, onTick) == 14 * 8);
static_assert(offsetof(TFruityPlugMethods, onMidiTick) == 15 * 8);
static_assert(offsetof(TFruityPlugMethods, receiveMidi) == 16 * 8);
static_assert(offsetof(TFruityPlugMethods, receiveMessage) == 17 * 8);
static_assert(offsetof(TFruityPlugMethods, processOutputVoiceEvent) == 18 * 8);
static_assert(offsetof(TFruityPlugMethods, killOutputVoice) == 19 * 8);
static_assert(offsetof(TFruityPlugMethods, releaseOwned) == 20 * 8);
static_assert(sizeof(TFruityPlugMethods) == 21 * 8);

// Message codes of the plug-in's dispatcher.
enum : uintptr_t {
  kMsgShowEditor = 0,
  kMsgProcessStart = 1,
  kMsgBlockSize = 3,
  kMsgSampleRate = 4,
  kMsgEditorSizeLimits = 5,
  kMsgSelectPreset = 9,
  kMsgEnabled = 11,
  kMsgPlaying = 12,
  kMsgHostTime = 13,
  kMsgTimeScale = 20,
  kMsgIsDiscrete = 26,
  kMsgStateSizeHint = 49,
  kMsgSupported = 50,
  kMsgLastCode = 52,
};

// Sections of the name-text entry.
enum : int32_t { kNameParameter = 0, kNameValue = 1, kNamePreset = 6 };
constexpr size_t kNameTextBufferSize = 256;

// Flags of the parameter exchange.
enum : int32_t { kExchangeSet = 1, kExchangeGet = 2, kExchangeFromController = 0x20 };

// Events of the event entry.
enum : int32_t { kEventTempo = 0 };

// ---------------------------------------------------------------- the host's side

// The 45 methods of the host object; the plug-in calls three of them.
using HostMethodUnused = intptr_t (*)(TFruityPlugHost* self);

struct TFruityPlugHostMethods {
  intptr_t (*dispatch)(TFruityPlugHost* self, intptr_t hostTag, int32_t opcode, intptr_t index, intptr_t value);
  void (*notifyParameterChanged)(TFruityPlugHost* self, intptr_t hostTag, int32_t index, int32_t valueBits);
  HostMethodUnused slots2to8[7];
  void (*sendMidi)(TFruityPlugHost* self, intptr_t hostTag, uint32_t packed);
  HostMethodUnused slots10to44[35];
};
static_assert(offsetof(TFruityPlugHostMethods, dispatch) == 0 * 8);
static_assert(offsetof(TFruityPlugHostMethods, notifyParameterChanged) == 1 * 8);
static_assert(offsetof(TFruityPlugHostMethods, slots2to8) == 2 * 8);
static_assert(offsetof(TFruityPlugHostMethods, sendMidi) == 9 * 8);
static_assert(offsetof(TFruityPlugHostMethods, slots10to44) == 10 * 8);
static_assert(sizeof(TFruityPlugHostMethods) == 45 * 8);

// The beginning of the host object: its method table and its version.
struct TFruityPlugHost {
  const TFruityPlugHostMethods* methods;
  uint32_t version;
};
static_assert(offsetof(TFruityPlugHost, methods) == 0);
static_assert(offsetof(TFruityPlugHost, version) == 8);

// From this host version on, controller values carry 30 fraction bits instead of 16.
constexpr uint32_t kHostVersionFineControllers = 0x14000000;

// Opcodes of the host's dispatcher that the plug-in sends.
enum : int32_t {
  kHostEditorResized = 2,
  kHostEnableMidiOutput = 4,
  kHostWantMidiInput = 5,
  kHostPresetCount = 9,
  kHostOpeningNotice = 13,
  kHostLatency = 30,
  kHostQueryTime = 36,
};
// Index of the time query: the 32-bit value 0x80000004, sign-extended.
constexpr intptr_t kHostQueryTimeIndex = intptr_t(int32_t(0x80000004u));

// ---------------------------------------------------------------- the host's stream

// A COM stream; the state transfer reads and writes through slots 3 and 4. Results
// are HRESULTs: negative on failure.
using StreamMethodUnused = int32_t (*)(IStream* self);

struct IStreamMethods {
  StreamMethodUnused queryInterface;
  StreamMethodUnused addRef;
  StreamMethodUnused release;
  int32_t (*read)(IStream* self, void* buffer, uint32_t count, uint32_t* bytesRead);
  int32_t (*write)(IStream* self, const void* buffer, uint32_t count, uint32_t* bytesWritten);
  StreamMethodUnused slots5to13[9];  // Seek, SetSize, CopyTo, Commit, Revert, LockRegion, UnlockRegion, Stat, Clone
};
static_assert(offsetof(IStreamMethods, read) == 3 * 8);
static_assert(offsetof(IStreamMethods, write) == 4 * 8);
static_assert(sizeof(IStreamMethods) == 14 * 8);

struct IStream {
  const IStreamMethods* methods;
};
static_assert(offsetof(IStream, methods) == 0);

}  // namespace vexel::flp
