#pragma once
// The simulator's host object and stream: what a plug-in sees of FL Studio, with every
// call recorded so a test can check what the plug-in said and when.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "vexel/flp/types.h"

namespace flsim {

using vexel::flp::IStream;
using vexel::flp::TFruityPlug;
using vexel::flp::TFruityPlugHost;

constexpr int32_t kStreamFailure = int32_t(0x80004005u);

struct HostCall {
  int32_t opcode;
  intptr_t index;
  intptr_t value;
  uint32_t sseControl;  // the plug-in's floating-point state when it called
};

class SimHost {
 public:
  static constexpr intptr_t kTag = intptr_t(0x5a17a9c0de);

  explicit SimHost(uint32_t version = 0x14000000);
  SimHost(const SimHost&) = delete;
  SimHost& operator=(const SimHost&) = delete;

  TFruityPlugHost* object() { return &object_.base; }

  // What opcode 36 writes; with answerTime false the host leaves the buffer alone.
  bool answerTime = true;
  double timeAnswer[2] = {0.0, 0.0};

  // Everything below is recorded under the lock: the audio thread reports latency and MIDI.
  std::vector<HostCall> calls() const;
  std::vector<HostCall> callsWithOpcode(int32_t opcode) const;
  std::vector<std::pair<int32_t, int32_t>> parameterNotices() const;
  std::vector<uint32_t> midiSent() const;
  // Calls to methods the plug-in has no business calling, and calls with a foreign tag.
  std::vector<std::string> faults() const;
  // Clears the records above, not the counts below.
  void clear();
  // Dispatcher calls made while the SSE control lacked some of these bits.
  int dispatchesWithout(uint32_t sseBits) const;

  // Every method the plug-in must not call records its slot.
  template <int Slot>
  static intptr_t unexpected(TFruityPlugHost* host) {
    of(host).fault("host method " + std::to_string(Slot) + " called");
    return 0;
  }

 private:
  struct Object {
    TFruityPlugHost base;
    SimHost* owner;
  };
  static SimHost& of(TFruityPlugHost* host) { return *reinterpret_cast<Object*>(host)->owner; }
  static intptr_t dispatch(TFruityPlugHost* host, intptr_t tag, int32_t opcode, intptr_t index, intptr_t value);
  static void notifyParameterChanged(TFruityPlugHost* host, intptr_t tag, int32_t index, int32_t bits);
  static void sendMidi(TFruityPlugHost* host, intptr_t tag, uint32_t packed);
  void checkTag(intptr_t tag, const char* method);
  void fault(std::string what);

  static const vexel::flp::TFruityPlugHostMethods kMethods;

  Object object_;
  mutable std::mutex mutex_;
  std::vector<HostCall> calls_;
  std::vector<std::pair<int32_t, int32_t>> notices_;
  std::vector<uint32_t> midi_;
  std::vector<std::string> faults_;
  std::vector<uint32_t> allDispatchSSE_;
};

// A COM-style stream over memory, with faults to inject.
class MemoryStream {
 public:
  MemoryStream();
  explicit MemoryStream(std::vector<uint8_t> bytes);
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  IStream* object() { return &object_.base; }

  std::vector<uint8_t> bytes;  // what has been written, or what reads serve
  size_t readPosition = 0;
  // Fault injection: reads deliver at most this many bytes in all; the n-th read call
  // (counting from 1) fails with a negative result; every write fails.
  size_t readLimit = SIZE_MAX;
  int failReadCall = 0;
  bool failWrites = false;

  int readCalls = 0;
  int writeCalls = 0;
  std::vector<std::string> faults;  // calls to other methods

  template <int Slot>
  static int32_t unexpected(IStream* s) {
    of(s).faults.push_back("stream method " + std::to_string(Slot) + " called");
    return kStreamFailure;
  }

 private:
  struct Object {
    IStream base;
    MemoryStream* owner;
  };
  static MemoryStream& of(IStream* s) { return *reinterpret_cast<Object*>(s)->owner; }
  static int32_t read(IStream* s, void* buffer, uint32_t count, uint32_t* got);
  static int32_t write(IStream* s, const void* buffer, uint32_t count, uint32_t* written);

  static const vexel::flp::IStreamMethods kMethods;
  Object object_;
};

}  // namespace flsim
