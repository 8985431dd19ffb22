#pragma once
// A plug-in object as the simulator drives it: every call goes through the method
// table with an unusual floating-point state set around it, and a state that does not
// come back unchanged is recorded.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "vexel/flp/types.h"

namespace flsim {

using vexel::flp::IStream;
using vexel::flp::TFruityPlug;
using vexel::flp::TFruityPlugHost;
using CreateEntry = TFruityPlug* (*)(TFruityPlugHost* host, intptr_t tag);

// Runs the call with an odd SSE and x87 state and reports whether it came back.
class FPCheck {
 public:
  // Round up, no flush-to-zero, no denormals-are-zero; x87 rounding up at 53 bits.
  static constexpr uint32_t kOddSSE = 0x5f80;
  static constexpr uint16_t kOddX87 = 0x0a7f;

  template <typename F>
  static bool around(F&& call) {
    const State saved = enter();
    call();
    return leave(saved);
  }

 private:
  struct State {
    uint32_t sse;
    uint16_t x87;
  };
  static State enter();
  static bool leave(State saved);
};

class Plug {
 public:
  Plug() = default;
  explicit Plug(TFruityPlug* object) : object_(object) {}
  // Creation is checked like any other call.
  static Plug create(CreateEntry entry, TFruityPlugHost* host, intptr_t tag, std::vector<std::string>& fpFaults);

  TFruityPlug* object() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

  intptr_t dispatch(uintptr_t opcode, intptr_t index = 0, intptr_t value = 0);
  void transferState(IStream* stream, bool save);
  void getNameText(int32_t section, int32_t index, char* buffer);
  int32_t handleEvent(int32_t event, int32_t data);
  int32_t exchangeParameter(int32_t index, int32_t value, int32_t flags);
  void renderEffect(const float* input, float* output, int32_t frames);
  void receiveMidi(int32_t packed);
  void idle();
  // Through slot 0; the object is gone afterwards.
  void destroy();

  // Entries (each named once) after which the floating-point state was not the caller's.
  std::vector<std::string> fpFaults;

 private:
  template <typename F>
  void checked(const char* what, F&& call) {
    if (!FPCheck::around(call) && std::find(fpFaults.begin(), fpFaults.end(), what) == fpFaults.end())
      fpFaults.push_back(what);
  }

  TFruityPlug* object_ = nullptr;
};

}  // namespace flsim
