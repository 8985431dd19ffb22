/*
 * Forwards calls to the plug-in object's method table with a check of the floating-point state
 * around each. A call passes from a Plug method to checked(), where FPCheck sets its odd state,
 * runs the call and compares; a mismatch puts the entry's name in fpFaults. The object comes from
 * create(), may be called only while the Plug tests true, and ends with destroy().
 */
#include "flsim/plug.h"

#include "vexel/core/fpcontrol.h"

namespace flsim {

FPCheck::State FPCheck::enter() {
  State saved{vexel::readSSEControl(), vexel::readX87Control()};
  vexel::writeSSEControl(kOddSSE);
  vexel::clearExceptionsAndWriteX87Control(kOddX87);
  return saved;
}

// Both registers are read before they are restored, or the comparison would see the saved values.
// The restore happens on a mismatch too, so one faulty entry does not disturb the calls after it.
bool FPCheck::leave(State saved) {
  const uint32_t sse = vexel::readSSEControl();
  const uint16_t x87 = vexel::readX87Control();
  vexel::writeSSEControl(saved.sse);
  vexel::clearExceptionsAndWriteX87Control(saved.x87);
  return sse == kOddSSE && x87 == kOddX87;
}

// No Plug exists yet that could record a fault, so it goes to the caller's list.
Plug Plug::create(CreateEntry entry, TFruityPlugHost* host, intptr_t tag, std::vector<std::string>& fpFaults) {
  TFruityPlug* object = nullptr;
  if (!FPCheck::around([&] { object = entry(host, tag); })) fpFaults.push_back("CreatePlugInstance");
  return Plug(object);
}

intptr_t Plug::dispatch(uintptr_t opcode, intptr_t index, intptr_t value) {
  intptr_t result = 0;
  checked("dispatch", [&] { result = object_->methods->dispatch(object_, opcode, index, value); });
  return result;
}

void Plug::transferState(IStream* stream, bool save) {
  checked("transferState", [&] { object_->methods->transferState(object_, stream, save ? 1 : 0); });
}

void Plug::getNameText(int32_t section, int32_t index, char* buffer) {
  checked("getNameText", [&] { object_->methods->getNameText(object_, section, index, 0, buffer); });
}

int32_t Plug::handleEvent(int32_t event, int32_t data) {
  int32_t result = 0;
  checked("handleEvent", [&] { result = object_->methods->handleEvent(object_, event, data); });
  return result;
}

int32_t Plug::exchangeParameter(int32_t index, int32_t value, int32_t flags) {
  int32_t result = 0;
  checked("exchangeParameter", [&] { result = object_->methods->exchangeParameter(object_, index, value, flags); });
  return result;
}

void Plug::renderEffect(const float* input, float* output, int32_t frames) {
  checked("renderEffect", [&] { object_->methods->renderEffect(object_, input, output, frames); });
}

void Plug::receiveMidi(int32_t packed) {
  checked("receiveMidi", [&] { object_->methods->receiveMidi(object_, &packed); });
}

void Plug::idle() {
  checked("idle", [&] { object_->methods->idle(object_); });
}

// Clearing the pointer makes the Plug test false; fpFaults stays readable and includes a fault of
// destroy itself.
void Plug::destroy() {
  checked("destroy", [&] { object_->methods->destroy(object_); });
  object_ = nullptr;
}

}  // namespace flsim
