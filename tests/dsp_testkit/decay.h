#pragma once
// Reverberation time by octave band: a brick-wall octave filter done with an FFT of the
// whole impulse response, Schroeder's backward integration of the band's energy, and a
// least squares line through the chosen part of the decay curve.
#include <cmath>
#include <algorithm>
#include <complex>
#include <cstddef>
#include <vector>

namespace dsp_testkit {

// In-place radix-2 FFT; inverse without the 1/N scale. size must be a power of two.
inline void fft(std::vector<std::complex<double>>& a, bool inverse) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    double angle = 2.0 * 3.14159265358979323846 / double(len) * (inverse ? 1.0 : -1.0);
    std::complex<double> step(std::cos(angle), std::sin(angle));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w(1.0, 0.0);
      for (size_t k = 0; k < len / 2; ++k) {
        std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= step;
      }
    }
  }
}

// The spectrum of x zero-padded to twice its length (so that band filtering by masking
// does not wrap the tail onto the start).
inline std::vector<std::complex<double>> paddedSpectrum(const std::vector<float>& x) {
  size_t n = 1;
  while (n < 2 * x.size()) n <<= 1;
  std::vector<std::complex<double>> a(n);
  for (size_t i = 0; i < x.size(); ++i) a[i] = x[i];
  fft(a, false);
  return a;
}

// Energy envelope of the part of the signal between centreHz / sqrt 2 and
// centreHz x sqrt 2, from a spectrum of paddedSpectrum over the first `length` samples.
// Only the band's bins are transformed back, as a complex (analytic) signal sampled just
// fast enough for the band's width: far less work than filtering at the full rate.
struct BandEnergy {
  std::vector<double> energy;  // |analytic band signal|^2
  double rate;                 // energy samples per second
};

inline BandEnergy octaveEnergy(const std::vector<std::complex<double>>& spectrum, size_t length, double centreHz,
                               double sampleRate) {
  const size_t n = spectrum.size();
  const double lo = centreHz / std::sqrt(2.0), hi = centreHz * std::sqrt(2.0);
  const size_t first = size_t(std::ceil(lo * double(n) / sampleRate));
  const size_t end = std::min(n / 2, size_t(std::ceil(hi * double(n) / sampleRate)));
  size_t m = 1;
  while (m < end - first) m <<= 1;
  std::vector<std::complex<double>> a(m);
  for (size_t k = first; k < end; ++k) a[k - first] = spectrum[k];
  fft(a, true);
  const size_t step = n / m;  // input samples per band sample
  BandEnergy band{{}, sampleRate / double(step)};
  for (size_t i = 0; i * step < length; ++i) band.energy.push_back(std::norm(a[i]));
  return band;
}

// Schroeder curve: remaining energy from each sample on, in dB relative to the total.
inline std::vector<double> schroederCurveDb(const std::vector<double>& energy) {
  std::vector<double> curve(energy.size());
  long double remaining = 0;
  for (size_t i = energy.size(); i-- > 0;) {
    remaining += energy[i];
    curve[i] = double(remaining);
  }
  const double total = curve.empty() ? 0.0 : curve[0];
  for (double& c : curve) c = 10.0 * std::log10(c / total);
  return curve;
}

// Time to fall 60 dB, from the straight line fitted to the curve between fromDb and
// toDb (for example -5 and -25: T20). NaN when the curve never reaches toDb.
inline double reverberationTime(const std::vector<double>& curveDb, double sampleRate, double fromDb = -5.0,
                                double toDb = -25.0) {
  size_t first = 0;
  while (first < curveDb.size() && curveDb[first] > fromDb) ++first;
  size_t last = first;
  while (last < curveDb.size() && curveDb[last] > toDb) ++last;
  if (last >= curveDb.size() || last - first < 2) return std::nan("");
  long double st = 0, sy = 0, stt = 0, sty = 0;
  const long double count = (long double)(last - first);
  for (size_t i = first; i < last; ++i) {
    long double t = (long double)i / sampleRate, y = curveDb[i];
    st += t;
    sy += y;
    stt += t * t;
    sty += t * y;
  }
  long double slope = (count * sty - st * sy) / (count * stt - st * st);  // dB per second
  return double(-60.0L / slope);
}

}  // namespace dsp_testkit
