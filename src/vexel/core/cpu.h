#pragma once
// Which instruction sets the code paths may use, decided once per process. SSE2 is the
// baseline every x86-64 processor has; AVX2 paths run only where the processor and the
// operating system both support it, and never when HALVERD_SIMD=sse2 is set, so that
// tests can run the baseline path on any machine.

namespace vexel::cpu {

enum class SimdLevel { Sse2, Avx2 };

// The level the dispatching code uses. Cheap: read once, then a relaxed atomic load.
SimdLevel simdLevel();

// What the processor and operating system allow, before the environment switch.
SimdLevel supportedSimdLevel();

}  // namespace vexel::cpu
