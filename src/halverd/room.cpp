#include "halverd/room.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "halverd/design_frequency.h"
#include "tolvar/dsp/ieeemath.h"
#include "vexel/core/alloc.h"
#include "vexel/core/guard.h"

namespace ieee = tolvar::dsp::ieee;

namespace halverd {
namespace {

constexpr float kDbToLn = 0.115129255f;  // ln 10 / 20
constexpr double kInvSqrt2 = 0.7071067811865476;
constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kShelfRadiansTimesRate = 1068.1415022205297;  // 2 pi x 170 Hz

// RBJ cookbook sections, designed in 64-bit and rounded to 32-bit coefficients.
SosCoefficients highPass(double cornerHz, double sampleRate) {
  double w = designOmega(cornerHz * 2.0 * std::numbers::pi, sampleRate);
  double alpha = ieee::sin(w) / kSqrt2;  // Q = 1 / sqrt 2
  double c = ieee::cos(w);
  return normalizedToFloat((1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

SosCoefficients lowShelf(double gainDb, double sampleRate) {
  double A = ieee::pow(10.0, gainDb / 40.0);
  double w = designOmega(kShelfRadiansTimesRate, sampleRate);
  double alpha = ieee::sin(w) / kSqrt2;  // shelf slope 1
  double c = ieee::cos(w);
  double root = 2.0 * std::sqrt(A) * alpha;
  return normalizedToFloat(A * ((A + 1.0) - (A - 1.0) * c + root), 2.0 * A * ((A - 1.0) - (A + 1.0) * c),
                           A * ((A + 1.0) - (A - 1.0) * c - root), (A + 1.0) + (A - 1.0) * c + root,
                           -2.0 * ((A - 1.0) + (A + 1.0) * c), (A + 1.0) + (A - 1.0) * c - root);
}

// One section over N channels in one loop, two channels to an SSE2 register (an odd one
// out beside an unused lane), so that their recursions overlap; each channel gets runSos's
// arithmetic in runSos's order. in and out of a channel may be the same. The histories are
// kept as the registers hold them, one SosPair per register.
// then(i) runs once frame i's outputs are stored, so a per-frame step that follows the
// filters (and has a recursion of its own) overlaps them too.
template <int N, typename Then>
void runSosTogether(const SosCoefficients& c, RoomReverb::SosPair (&h)[(N + 1) / 2], const float* const (&in)[N],
                    float* const (&out)[N], int32_t frames, Then then) {
  constexpr int kRegisters = (N + 1) / 2;
  // Register r holds channels 2r and, where there is one, 2r + 1.
  auto hasPartner = [](int r) { return 2 * r + 1 < N; };
  auto partner = [](int r) { return std::min(2 * r + 1, N - 1); };
  const __m128d b0 = _mm_set1_pd(c.b0), b1 = _mm_set1_pd(c.b1), b2 = _mm_set1_pd(c.b2);
  const __m128d a1 = _mm_set1_pd(c.a1), a2 = _mm_set1_pd(c.a2);
  __m128d x1[kRegisters], x2[kRegisters], y1[kRegisters], y2[kRegisters];
  for (int r = 0; r < kRegisters; ++r) {
    x1[r] = _mm_loadu_pd(h[r].x1);
    x2[r] = _mm_loadu_pd(h[r].x2);
    y1[r] = _mm_loadu_pd(h[r].y1);
    y2[r] = _mm_loadu_pd(h[r].y2);
  }
  for (int32_t i = 0; i < frames; ++i) {
    for (int r = 0; r < kRegisters; ++r) {
      const __m128 other = hasPartner(r) ? _mm_load_ss(in[partner(r)] + i) : _mm_setzero_ps();
      const __m128d x = _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(in[2 * r] + i), other));
      __m128d y = _mm_add_pd(_mm_mul_pd(b0, x), _mm_mul_pd(b1, x1[r]));
      y = _mm_add_pd(y, _mm_mul_pd(b2, x2[r]));
      y = _mm_sub_pd(y, _mm_mul_pd(a1, y1[r]));
      y = _mm_sub_pd(y, _mm_mul_pd(a2, y2[r]));
      x2[r] = x1[r];
      x1[r] = x;
      y2[r] = y1[r];
      y1[r] = y;
      const __m128 rounded = _mm_cvtpd_ps(y);
      _mm_store_ss(out[2 * r] + i, rounded);
      if (hasPartner(r)) _mm_store_ss(out[partner(r)] + i, _mm_shuffle_ps(rounded, rounded, 1));
    }
    then(i);
  }
  for (int r = 0; r < kRegisters; ++r) {
    _mm_storeu_pd(h[r].x1, x1[r]);
    _mm_storeu_pd(h[r].x2, x2[r]);
    _mm_storeu_pd(h[r].y1, y1[r]);
    _mm_storeu_pd(h[r].y2, y2[r]);
  }
}

void fillZero(float* x, int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) x[i] = 0.0f;
}

}  // namespace

const RoomRow& RoomTable::row(int32_t room) {
  return kRooms[vexel::guardRange(room, 0, kRoomCount - 1, "reverb: room index out of range")].row;
}

float RoomTable::pressureKPa(const RoomRow& row) {
  // Barometric formula with g, the molar mass of air and R T0.
  return float(101325.0 * ieee::exp(double(row.altitude) * 9.80665 * -0.02896968 / 2396.2063885664998) * 0.001);
}

float RoomReverb::width(const RoomControls& c, float far) {
  return (c.stereoWidth * 0.01f) * (1.0f + 0.6f * (far / 24.0f) * (1.0f + c.farWidth * 0.01f));
}

float RoomReverb::widthGain(float width) { return float(kInvSqrt2 / std::sqrt(double(width * width + 1.0f))); }
float RoomReverb::bassGain(float bass) { return ieee::exp(bass * -0.9f * kDbToLn); }
float RoomReverb::decayGain(float decay) { return ieee::exp(ieee::log10(decay) * 3.2f * kDbToLn); }

float RoomReverb::reverbGain(float width, float bass, float decay) {
  return widthGain(width) * bassGain(bass) * decayGain(decay);
}

float RoomReverb::sendHighPassHz(float bass) {
  constexpr float kSpan = ieee::log(11.25f);
  return 40.0f * ieee::exp(kSpan * (0.5f - 0.5f * bass));
}

SosCoefficients RoomReverb::sendHighPass(float bass, double sampleRate) {
  return highPass(double(sendHighPassHz(bass)), sampleRate);
}

SosCoefficients RoomReverb::bassShelf(float bass, double sampleRate) { return lowShelf(4.92 * double(bass), sampleRate); }

TankSettings RoomReverb::tankSettings(int32_t room, const BandValues& bands, float decay, float roomSize, float tail) {
  const RoomRow& row = RoomTable::row(room);
  TankSettings tank;
  tank.bands = bands;
  tank.decay = decay;
  tank.roomSize = roomSize;
  tank.diffusionSize =
      ((0.30811307f * roomSize - 0.7597792f) * roomSize + 0.86322695f) * roomSize + 0.0882292f + row.sizeOffset;
  tank.tail = tail;
  tank.modRate = row.modRate;
  tank.modDepth = row.modDepth;
  tank.temperatureC = row.temperature;
  tank.pressureKPa = RoomTable::pressureKPa(row);
  tank.humidity = row.humidity;
  tank.tankCutoffHz = row.tankCutoff;
  tank.room = room;
  return tank;
}

void RoomReverb::reset(double sampleRate, int32_t maxFrames) {
  float rate = float(sampleRate);
  sampleRate_ = double(rate);
  crossFeed_.reset(rate);
  lateWidth_.reset(rate);
  gate_.reset(sampleRate);
  input_.reset(rate, maxFrames, kInputMaxSize);
  tank_.reset(rate, maxFrames, kMaxRoomSize);
  for (SosPair& h : highPasses_) h = {};
  shelves_[0] = {};
  early_.reset(rate, kMaxRoomSize, maxFrames);
  wallRoom_.forget();
  bass_.forget();
  tankInputs_.forget();
  levelInputs_.forget();
  widthInput_.forget();
}

void RoomReverb::release() {
  early_.release();
  tank_.release();
  input_.release();
}

float RoomReverb::process(const RoomBuffers& io, int32_t frames, float far, float roomSize, const RoomControls& c) {
  if (gate_.skipChunk(io.sendL, io.sendR, frames)) {
    // Silent for the gate's whole length: the engines freeze until sound returns.
    fillZero(io.earlyL, frames);
    fillZero(io.earlyR, frames);
    fillZero(io.lateL, frames);
    fillZero(io.lateR, frames);
    return 1.0f;
  }
  const RoomRow& row = RoomTable::row(c.room);
  const float bass = c.bass * 0.01f;
  const float decay = c.decay * 0.01f;
  const float tail = c.tail * 0.01f * 2.4f;

  // Every design but the width's reads some of these five: while they repeat, so do the designs.
  if (tankInputs_.changed({float(c.room), bass, decay, roomSize, tail})) {
    if (wallRoom_.changed({float(c.room)})) walls_ = absorption::roomAbsorption(c.room, 1.0f);
    if (bass_.changed({bass})) {
      highPass_ = sendHighPass(bass, sampleRate_);
      shelf_ = bassShelf(bass, sampleRate_);
    }
    BandValues bands = walls_;
    if (bass >= 0.0f) bands[0] = (1.0f - bass) * bands[0] + 0.99f * bass;  // walls keep more bass
    tankSettings_ = tankSettings(c.room, bands, decay, roomSize, tail);
    inputGain_ = row.inputGain * 0.788f * ieee::log10(1.0f + 7.2f * roomSize);
    // The gain's bass and decay factors.
    if (levelInputs_.changed({bass, decay})) {
      bassGain_ = bassGain(bass);
      decayGain_ = decayGain(decay);
    }
  }

  for (int32_t i = 0; i < frames; ++i) io.monoSend[i] = (io.sendL[i] + io.sendR[i]) * 0.26881722f;

  const float E = width(c, far);
  const float crossTarget = 0.3f * E;
  // The early pair's cross-feed follows each frame's high-pass.
  runSosTogether<3>(highPass_, highPasses_, {io.monoSend, io.sendL, io.sendR},
                    {io.monoSend, io.earlyL, io.earlyR}, frames, [&](int32_t i) {
                      float own = crossFeed_.next(crossTarget) + 0.7f;
                      float L = io.earlyL[i], R = io.earlyR[i];
                      io.earlyL[i] = L * own + R * (1.0f - own);
                      io.earlyR[i] = R * own + L * (1.0f - own);
                    });

  early_.process(io.earlyL, io.earlyR, frames, roomSize, row.earlyGain);
  input_.process(io.monoSend, io.tankInput, frames, 0.8518f * roomSize, inputGain_, row.inputCutoff);

  tank_.process(io.tankInput, io.lateL, io.lateR, frames, tankSettings_);

  // The late pair's mid/side width follows each frame's shelf.
  runSosTogether<2>(shelf_, shelves_, {io.lateL, io.lateR}, {io.lateL, io.lateR}, frames,
                    [&](int32_t i) {
                      float v = lateWidth_.next(E);
                      float L = io.lateL[i], R = io.lateR[i];
                      io.lateL[i] = (L + R) + v * (L - R);
                      io.lateR[i] = (L + R) - v * (L - R);
                    });

  // reverbGain's products in its order, each factor kept while its inputs repeat.
  if (widthInput_.changed({E})) widthGain_ = widthGain(E);
  const float gain = widthGain_ * bassGain_ * decayGain_;
  // A sum of magnitudes is finite exactly when every term is (or it overflowed, which
  // is as bad).
  float magnitudes = 0.0f;
  for (int32_t i = 0; i < frames; ++i)
    magnitudes += std::fabs(io.earlyL[i]) + std::fabs(io.earlyR[i]) + std::fabs(io.lateL[i]) + std::fabs(io.lateR[i]);
  if (!std::isfinite(magnitudes)) clearAfterOverflow(io, frames);
  return gain;
}

void RoomReverb::clearAfterOverflow(const RoomBuffers& io, int32_t frames) {
  for (SosPair& h : highPasses_) h = {};
  shelves_[0] = {};
  early_.clear();
  input_.clear();
  tank_.clear();
  fillZero(io.earlyL, frames);
  fillZero(io.earlyR, frames);
  fillZero(io.lateL, frames);
  fillZero(io.lateR, frames);
}

}  // namespace halverd
