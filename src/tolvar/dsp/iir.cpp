/*
 * Designs recursive filters as poles and zeros, then runs them on float blocks as a cascade of
 * second-order sections. A design passes from analogPrototype to designDigital to setSections,
 * which joins neighbouring roots into coefficients, so conjugates must stay adjacent and a lone
 * real root must come last. Setting sections leaves the history alone; clearHistory zeroes it, and
 * prime fills it with a steady state computed from the coefficients, so it has to follow them.
 * Processing carries the history from one block to the next.
 */
#include "tolvar/dsp/iir.h"

#include <cmath>

#include "tolvar/dsp/ieeemath.h"
#include "vexel/core/alloc.h"

namespace ieee = tolvar::dsp::ieee;

namespace tolvar::dsp {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLn10 = 2.302585092994046;
constexpr double kInf = __builtin_inf();
constexpr double kNaN = __builtin_nan("");

Complex add(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }
Complex mul(Complex a, Complex b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
Complex scale(Complex a, double k) { return {a.re * k, a.im * k}; }

// Division scaled by the larger part of the divisor, so that neither part overflows.
Complex divide(Complex a, Complex b) {
  // For 1 / (3 + 4i) the second form applies: r = 0.75 and d = 6.25, giving 0.12 - 0.16i.
  if (std::fabs(b.re) >= std::fabs(b.im)) {
    double r = b.im / b.re;
    double d = b.re + b.im * r;
    return {(a.re + a.im * r) / d, (a.im - a.re * r) / d};
  }
  double r = b.re / b.im;
  double d = b.im + b.re * r;
  return {(a.re * r + a.im) / d, (a.im * r - a.re) / d};
}

void appendPole(ZeroPoleGain& z, Complex p) {
  if (z.poleCount >= kMaxIIROrder) vexel::fatalTrap("IIR: pole beyond the record's capacity");
  z.poles[z.poleCount++] = p;
}

void appendZero(ZeroPoleGain& z, Complex q) {
  if (z.zeroCount >= kMaxIIROrder) vexel::fatalTrap("IIR: zero beyond the record's capacity");
  z.zeros[z.zeroCount++] = q;
}

// Keeps the conjugates side by side: setSections takes a complex pair's quadratic from the first
// root and ignores the second.
void appendConjugatePair(ZeroPoleGain& z, Complex p) {
  appendPole(z, p);
  appendPole(z, {p.re, -p.im});
}

// Only the real part marks such a zero. designDigital replaces it instead of mapping it, since the
// arithmetic on infinity would give NaN.
bool isZeroAtInfinity(Complex q) { return q.re == kInf; }

// Delay-normalised Bessel poles of order 2; the higher orders do not fit the records.
constexpr Complex kBessel2 = {-1.5, 0.866};

// Points on the left half of the unit circle: order 2 gives theta = 3 pi / 4 and poles -0.707 +-
// 0.707i. No zeros are added; designDigital pads them.
void butterworth(ZeroPoleGain& z, int32_t n) {
  for (int32_t k = 0; k < n / 2; ++k) {
    double theta = kPi * double(n + 2 * k + 1) / double(2 * n);
    appendConjugatePair(z, {ieee::cos(theta), ieee::sin(theta)});
  }
  if (n % 2 == 1) appendPole(z, {-1.0, 0.0});
}

void chebyshevI(ZeroPoleGain& z, int32_t n, float ripple) {
  // e is 10^(-ripple / 10), so a ripple of 3 gives e = 0.501 and eps2 = 0.995. A negative ripple
  // makes eps2 negative, and the NaN spreads to the poles.
  double e = ieee::exp(-0.1 * double(ripple) * kLn10);
  double eps2 = 1.0 / e - 1.0;
  double mu = eps2 < 0.0 ? kNaN : ieee::asinh(1.0 / std::sqrt(eps2)) / double(n);
  for (int32_t k = 0; k < n / 2; ++k) {
    double theta = kPi * double(2 * k + 1 - n) / double(2 * n);
    appendConjugatePair(z, {-ieee::sinh(mu) * ieee::cos(theta), ieee::cosh(mu) * ieee::sin(theta)});
    appendZero(z, {kInf, 0.0});
    appendZero(z, {kInf, 0.0});
  }
  if (n % 2 == 1) {
    appendPole(z, {-ieee::sinh(mu), 0.0});
    appendZero(z, {kInf, 0.0});
  }
}

void chebyshevII(ZeroPoleGain& z, int32_t n, float stopband) {
  double e = 1.0 / (ieee::exp(0.1 * double(stopband) * kLn10) - 1.0);
  double mu = e < 0.0 ? kNaN : ieee::asinh(1.0 / std::sqrt(e)) / double(n);
  for (int32_t k = 0; k < n / 2; ++k) {
    double theta = kPi * double(2 * k + 1 - n) / double(2 * n);
    Complex q = {-ieee::sinh(mu) * ieee::cos(theta), ieee::cosh(mu) * ieee::sin(theta)};
    appendConjugatePair(z, scale(q, 1.0 / (q.re * q.re + q.im * q.im)));
    // Order 2 gives c = 0.707 and zeros at +-1.414i. As k stays below n / 2, c never reaches 0; an
    // odd order's remaining zero is the one at infinity.
    double c = ieee::cos(kPi * double(2 * k + 1) / double(2 * n));
    appendZero(z, {0.0, 1.0 / c});
    appendZero(z, {0.0, -1.0 / c});
  }
  if (n % 2 == 1) {
    appendPole(z, {-1.0 / ieee::sinh(mu), 0.0});
    appendZero(z, {kInf, 0.0});
  }
}

void checkCounts(const ZeroPoleGain& z) {
  if (z.poleCount < 0 || z.poleCount > kMaxIIROrder || z.zeroCount < 0 || z.zeroCount > kMaxIIROrder)
    vexel::fatalTrap("IIR: root count beyond the record's capacity");
}

}  // namespace

ZeroPoleGain analogPrototype(IIRFamily family, int32_t order, float ripple, float stopband) {
  ZeroPoleGain z;
  if (family == IIRFamily::Bessel && (order < 2 || order > 8)) vexel::fatalTrap("IIR: Bessel order outside 2 to 8");
  if (order > kMaxIIROrder) vexel::fatalTrap("IIR: order beyond the record's capacity");
  switch (family) {
    case IIRFamily::Butterworth:
      butterworth(z, order);
      break;
    case IIRFamily::Bessel:
      appendConjugatePair(z, kBessel2);
      break;
    case IIRFamily::ChebyshevI:
      chebyshevI(z, order, ripple);
      break;
    case IIRFamily::ChebyshevII:
      chebyshevII(z, order, stopband);
      break;
  }
  return z;
}

ZeroPoleGain designDigital(const ZeroPoleGain& analog, const IIRDesign& design, double sampleRate) {
  if (design.kind != IIRKind::LowPass && design.kind != IIRKind::HighPass) vexel::fatalTrap("IIR: unknown kind");
  checkCounts(analog);
  const bool lowPass = design.kind == IIRKind::LowPass;
  const bool bessel = design.family == IIRFamily::Bessel;
  // In cycles per sample: 12000 Hz at a rate of 48000 gives x = 0.25 and t = 1.
  const double x = double(design.frequency) / sampleRate;
  const Complex one = {1.0, 0.0};
  // Where a zero at infinity lands: Nyquist (-1) for a low-pass, DC (+1) for a high-pass.
  const Complex padZero = {lowPass ? -1.0 : 1.0, 0.0};
  // The tangent prewarps the cutoff, so that the bilinear map puts s = i exactly at the angle 2 pi
  // x.
  const double t = ieee::tan(kPi * x);
  const double o = 1.0 / t;

  auto map = [&](Complex s) -> Complex {
    if (bessel) {
      // Matched z. The high-pass maps the prototype through s -> 1/s first, so its
      // poles are exp(2 pi x / s) and its zeros at the origin land on +1.
      Complex arg = lowPass ? scale(s, 2.0 * kPi * x) : scale(divide(one, s), 2.0 * kPi * x);
      const double magnitude = ieee::exp(arg.re);
      return {magnitude * ieee::cos(arg.im), magnitude * ieee::sin(arg.im)};
    }
    if (lowPass) {
      // z = (1 + s t) / (1 - s t): with t = 1 the order 2 Butterworth pole -0.707 + 0.707i goes to
      // 0.414i.
      Complex st = scale(s, t);
      return divide(add(one, st), {1.0 - st.re, -st.im});
    }
    // The same map after s -> 1/s: (1 + t/s) / (1 - t/s) equals -(1 + s/t) / (1 - s/t), hence the
    // negation.
    Complex so = scale(s, o);
    Complex q = divide(add(one, so), {1.0 - so.re, -so.im});
    return {-q.re, -q.im};
  };

  ZeroPoleGain d = analog;
  // Mapping in place keeps the order of the roots, and with it the conjugate pairs.
  for (int32_t i = 0; i < d.poleCount; ++i) d.poles[i] = map(d.poles[i]);
  for (int32_t i = 0; i < d.zeroCount; ++i) d.zeros[i] = isZeroAtInfinity(d.zeros[i]) ? padZero : map(d.zeros[i]);
  // The frequency where the gain is set is mirrored, in radians per sample: 0 (DC) would become pi
  // (Nyquist).
  if (!lowPass) d.normalisationFrequency = kPi - analog.normalisationFrequency;
  while (d.zeroCount < d.poleCount) appendZero(d, padZero);
  return d;
}

// Needs a zero for each pole, which designDigital's padding provides; zeros past the pole count
// are ignored.
void BiquadCascade::setSections(const ZeroPoleGain& digital) {
  checkCounts(digital);
  // a1, a2 (or b1, b2) of the quadratic with roots p and q; a complex p implies q = conj(p).
  auto quadratic = [](Complex p, Complex q, double& c1, double& c2) {
    // Roots +-0.414i give c1 = 0 and c2 = 0.172; a double root at -1 takes the real branch and
    // gives c1 = 2, c2 = 1.
    if (p.im != 0.0) {
      c1 = -2.0 * p.re;
      c2 = p.re * p.re + p.im * p.im;
    } else {
      c1 = -(p.re + q.re);
      c2 = p.re * q.re;
    }
  };
  sectionCount_ = 0;
  for (int32_t i = 0; i + 1 < digital.poleCount; i += 2) {
    BiquadSection& s = sections_[sectionCount_++];
    s.b0 = 1.0;
    quadratic(digital.zeros[i], digital.zeros[i + 1], s.b1, s.b2);
    quadratic(digital.poles[i], digital.poles[i + 1], s.a1, s.a2);
  }
  // The real root left over by an odd count becomes a first-order section, with b2 = a2 = 0.
  if (digital.poleCount % 2 == 1) {
    int32_t last = digital.poleCount - 1;
    sections_[sectionCount_++] = {1.0, -digital.zeros[last].re, 0.0, -digital.poles[last].re, 0.0};
  }
  if (sectionCount_ > 0) {
    // Measured on the sections just written, still unscaled. For poles +-0.414i and a double zero
    // at -1, h at DC is 4 / 1.172 = 3.414, so a gain of 1 gives a factor of 0.293. Scaling one
    // section scales the whole cascade.
    Complex h = gainAtFrequency(*this, digital.normalisationFrequency / (2.0 * kPi));
    // Far from overflow when squared, and sqrt rounds the same with every C runtime.
    double factor = digital.gain / std::sqrt(h.re * h.re + h.im * h.im);
    sections_[0].b0 *= factor;
    sections_[0].b1 *= factor;
    sections_[0].b2 *= factor;
  }
}

// f is in cycles per sample. Numerators and denominators are multiplied up separately and divided
// once; an empty cascade gives 1.
Complex gainAtFrequency(const BiquadCascade& cascade, double f) {
  double w = 2.0 * kPi * f;
  Complex z1 = {ieee::cos(w), -ieee::sin(w)};
  Complex z2 = {ieee::cos(2.0 * w), -ieee::sin(2.0 * w)};
  Complex num = {1.0, 0.0};
  Complex den = {1.0, 0.0};
  for (int32_t i = 0; i < cascade.sectionCount(); ++i) {
    const BiquadSection& s = cascade.section(i);
    num = mul(num, add(add({s.b0, 0.0}, scale(z1, s.b1)), scale(z2, s.b2)));
    den = mul(den, add(add({1.0, 0.0}, scale(z1, s.a1)), scale(z2, s.a2)));
  }
  return divide(num, den);
}

void BiquadCascade::initialize(const IIRDesign& design, float sampleRate, float initialValue) {
  ZeroPoleGain analog = analogPrototype(design.family, design.order, design.ripple, design.stopband);
  setSections(designDigital(analog, design, double(sampleRate)));
  // Cleared first because prime writes the history of the sections in use only.
  clearHistory();
  prime(initialValue);
}

void BiquadCascade::clearHistory() {
  for (BiquadHistory& h : history_) h = {0.0, 0.0, 0.0, 0.0};
}

// Walks from last section to first: the wanted output is known, and each section's input is the
// output of the one before. At a constant level y (1 + a1 + a2) = x (b0 + b1 + b2), solved here
// for x, so the b sum must not be 0.
void BiquadCascade::prime(float target) {
  double y = double(target);
  for (int32_t i = sectionCount_ - 1; i >= 0; --i) {
    const BiquadSection& s = sections_[i];
    double x = y * (1.0 + s.a1 + s.a2) / (s.b0 + s.b1 + s.b2);
    history_[i] = {x, x, y, y};
    y = x;
  }
  primed_ = true;
}

// The first section reads the constant, so out needs no initial contents; later sections then work
// on out in place.
void BiquadCascade::processConstant(float value, float* out, int32_t frames) {
  if (frames <= 0) return;
  if (sectionCount_ == 0) {
    // No filter: the constant passes unchanged.
    for (int32_t i = 0; i < frames; ++i) out[i] = value;
    return;
  }
  const BiquadSection s = sections_[0];
  BiquadHistory h = history_[0];
  const double x = double(value);
  for (int32_t i = 0; i < frames; ++i) {
    // The terms are added in another order than in runSection, so the two can differ in the last
    // bits; reordering either can change the output.
    double y = s.b0 * x + s.b1 * h.x1 + s.b2 * h.x2 - s.a1 * h.y1 - s.a2 * h.y2;
    out[i] = float(y);
    // The braces are evaluated before the assignment, so h.x1 and h.y1 still hold the older
    // values.
    h = {x, h.x1, y, h.y1};
  }
  history_[0] = h;
  for (int32_t i = 1; i < sectionCount_; ++i) runSection(i, out, frames);
}

// Each section finishes the whole block before the next one starts; with no sections the buffer
// stays as it is.
void BiquadCascade::processBuffer(float* buffer, int32_t frames) {
  if (frames <= 0) return;
  for (int32_t i = 0; i < sectionCount_; ++i) runSection(i, buffer, frames);
}

void BiquadCascade::runSection(int32_t index, float* buffer, int32_t frames) {
  const BiquadSection s = sections_[index];
  BiquadHistory h = history_[index];
  for (int32_t i = 0; i < frames; ++i) {
    double x = double(buffer[i]);
    double y = ((s.b1 * h.x1 + s.b0 * x) - s.a1 * h.y1) + (s.b2 * h.x2 - s.a2 * h.y2);
    // The next section receives the value rounded to float, while the history keeps the double, so
    // this rounding does not feed back into the recursion.
    buffer[i] = float(y);
    h = {x, h.x1, y, h.y1};
  }
  history_[index] = h;
}

}  // namespace tolvar::dsp
