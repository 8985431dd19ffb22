/*
 * Passes notices, parameter changes, MIDI and the time query to the host's method table, each call
 * carrying the host tag given at construction.
 */
#include "vexel/flp/hostcommand.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "vexel/core/platform.h"

namespace vexel::flp {

intptr_t FLHostCommand::send(int32_t opcode, intptr_t index, intptr_t value) {
  return host_->methods->dispatch(host_, hostTag_, opcode, index, value);
}

void FLHostCommand::paramAutomate(int32_t index, float normalized) {
  int32_t bits;
  // The float travels as its bit pattern: 0.5 is sent as 0x3F000000.
  std::memcpy(&bits, &normalized, 4);
  host_->methods->notifyParameterChanged(host_, hostTag_, index, bits);
}

bool FLHostCommand::notifyResized() {
  send(kHostEditorResized, 0, 0);
  return true;
}

void FLHostCommand::sendMidiToHost(uint32_t packed) { host_->methods->sendMidi(host_, hostTag_, packed); }

void FLHostCommand::queryHostTime(double& first, double& second) {
  // Cleared first, or a host that ignores the query would leave the previous answer to be read
  // again.
  timeBuffer_[0] = timeBuffer_[1] = 0.0;
  send(kHostQueryTime, kHostQueryTimeIndex, reinterpret_cast<intptr_t>(timeBuffer_));
  first = timeBuffer_[0];
  second = timeBuffer_[1];
}

void debugLog(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return;
  platform::debugText(text);
}

}  // namespace vexel::flp
