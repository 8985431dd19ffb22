#pragma once
// Scoped floating-point environment for host entry points: flush-to-zero,
// denormals-are-zero, all exceptions masked, round to nearest. The caller's SSE and
// x87 control values come back exactly on every return path.
#include <cstdint>

namespace vexel {

uint32_t readSSEControl();
void writeSSEControl(uint32_t value);
uint16_t readX87Control();
// Clears pending x87 exceptions first, so that unmasking one cannot fire it.
void clearExceptionsAndWriteX87Control(uint16_t value);

class FPControl {
 public:
  static constexpr uint32_t kSSEControl = 0x9fff;
  static constexpr uint16_t kX87Control = 0x37f;

  FPControl() {
    savedSSE_ = readSSEControl();
    writeSSEControl(kSSEControl);
    savedX87_ = readX87Control();
    clearExceptionsAndWriteX87Control(kX87Control);
  }
  ~FPControl() {
    writeSSEControl(savedSSE_);
    clearExceptionsAndWriteX87Control(savedX87_);
  }
  FPControl(const FPControl&) = delete;
  FPControl& operator=(const FPControl&) = delete;

 private:
  uint32_t savedSSE_;
  uint16_t savedX87_;
};

}  // namespace vexel
