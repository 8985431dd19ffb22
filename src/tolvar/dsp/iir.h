#pragma once
// IIR filters designed from analog prototypes (Butterworth, Bessel, Chebyshev I and II,
// low-pass or high-pass) and run as a cascade of second-order sections, all in 64 bits.
// The records are sized for order 2 at most; larger orders are refused, never truncated.
#include <cstdint>

#include "tolvar/dsp/biquadsection.h"

namespace tolvar::dsp {

enum class IIRKind : int32_t { LowPass = 0, HighPass = 1 };
enum class IIRFamily : int32_t { Butterworth = 0, Bessel = 1, ChebyshevI = 2, ChebyshevII = 3 };

struct IIRDesign {
  IIRKind kind;
  IIRFamily family;
  int32_t order;
  float frequency;  // Hz; for Bessel, scales the delay-normalised prototype
  float ripple;     // dB, Chebyshev I only
  float stopband;   // dB, Chebyshev II only
};

struct Complex {
  double re = 0.0;
  double im = 0.0;
};

constexpr int32_t kMaxIIROrder = 2;
constexpr int32_t kMaxBiquadSections = (kMaxIIROrder + 1) / 2;

// Roots and gain. A zero at infinity has real part +infinity.
struct ZeroPoleGain {
  int32_t zeroCount = 0;
  int32_t poleCount = 0;
  double gain = 1.0;
  double normalisationFrequency = 0.0;  // radians per sample where the gain is met
  Complex poles[kMaxIIROrder] = {};
  Complex zeros[kMaxIIROrder] = {};
};

// Normalised analog prototype. An unknown family gives an empty record; a Bessel order
// outside 2..8 or any order above kMaxIIROrder is a fatal trap.
ZeroPoleGain analogPrototype(IIRFamily family, int32_t order, float ripple, float stopband);

// Maps the prototype to the z-plane (bilinear with prewarping, matched z for Bessel) and
// pads the zeros at -1 (low-pass) or +1 (high-pass). A kind other than the two is fatal.
ZeroPoleGain designDigital(const ZeroPoleGain& analog, const IIRDesign& design, double sampleRate);

class BiquadCascade {
 public:
  // Designs, clears the history and primes to initialValue.
  void initialize(const IIRDesign& design, float sampleRate, float initialValue);

  // Replaces the sections by the digital filter's, gain-normalised at its normalisation
  // frequency. Leaves the histories and the primed flag alone.
  void setSections(const ZeroPoleGain& digital);
  void clearHistory();

  // Steady state whose output is target for a constant input target.
  void prime(float target);
  bool primed() const { return primed_; }

  // Runs the cascade on a constant input, one output per frame.
  void processConstant(float value, float* out, int32_t frames);
  // Runs the cascade over buffer in place.
  void processBuffer(float* buffer, int32_t frames);

  int32_t sectionCount() const { return sectionCount_; }
  const BiquadSection& section(int32_t i) const { return sections_[i]; }
  const BiquadHistory& history(int32_t i) const { return history_[i]; }

 private:
  void runSection(int32_t s, float* buffer, int32_t frames);

  int32_t sectionCount_ = 0;
  BiquadSection sections_[kMaxBiquadSections] = {};
  BiquadHistory history_[kMaxBiquadSections] = {};
  bool primed_ = false;
};

// Complex response of the cascade at f cycles per sample.
Complex gainAtFrequency(const BiquadCascade& cascade, double f);

}  // namespace tolvar::dsp
