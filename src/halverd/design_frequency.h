#pragma once
// Filters designed from a fixed frequency (head shadow, shelves, high-pass, crossovers)
// would put their corner at or above Nyquist at low sample rates, where the designs turn
// unstable. The corner is held at a safe fraction of the rate instead.
namespace halverd {

constexpr double kHighestDesignFraction = 0.45;  // of the sample rate, below Nyquist

// The design's normalised angular frequency w = 2 pi f / rate, for f given in radians
// per second; exactly radiansPerSecond / sampleRate wherever the corner is safe.
constexpr double designOmega(double radiansPerSecond, double sampleRate) {
  const double highest = 2.0 * 3.141592653589793 * kHighestDesignFraction * sampleRate;
  return (radiansPerSecond < highest ? radiansPerSecond : highest) / sampleRate;
}

}  // namespace halverd
