#pragma once
// The reverb's eight octave bands, 125 Hz to 16 kHz.

namespace halverd {

inline constexpr int kBandCount = 8;

// Centre of band j: 125 x 2^j Hz.
constexpr float bandCentreHz(int band) { return 125.0f * float(1 << band); }

}  // namespace halverd
