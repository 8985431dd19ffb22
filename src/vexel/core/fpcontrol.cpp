#include "vexel/core/fpcontrol.h"

// The same x86-64 code on Windows and Linux; out of line so that the compiler never
// moves arithmetic across a register change.
namespace vexel {

__attribute__((noinline)) uint32_t readSSEControl() {
  uint32_t v;
  __asm__ __volatile__("stmxcsr %0" : "=m"(v) : : "memory");
  return v;
}

__attribute__((noinline)) void writeSSEControl(uint32_t value) {
  __asm__ __volatile__("ldmxcsr %0" : : "m"(value) : "memory");
}

__attribute__((noinline)) uint16_t readX87Control() {
  uint16_t v;
  __asm__ __volatile__("fnstcw %0" : "=m"(v) : : "memory");
  return v;
}

__attribute__((noinline)) void clearExceptionsAndWriteX87Control(uint16_t value) {
  __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(value) : "memory");
}

}  // namespace vexel
