#include "emblems.h"

#include <algorithm>
#include <cmath>

#include "halverd/lfo.h"
#include "vexel/canvas/canvas.h"

namespace artwork {
namespace {

using vexel::canvas::Canvas;
constexpr float kPi = 3.14159265f;

constexpr uint32_t packed(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

// A ring segment as one closed path: outer arc forward, inner arc back.
void ringSegment(Canvas& c, float cx, float cy, float inner, float outer, float from, float to) {
  c.beginPath();
  // The canvas keeps its last point across paths: start this one explicitly.
  c.moveTo(cx + outer * std::cos(from), cy + outer * std::sin(from));
  c.arc(cx, cy, outer, from, to, false);
  c.arc(cx, cy, inner, to, from, true);
  c.closePath();
  c.fill();
}

// A polyline as filled quads, one per segment, with round joints.
void strokePolyline(Canvas& c, const float* xs, const float* ys, int32_t count, float halfWidth) {
  c.beginPath();
  for (int32_t i = 0; i + 1 < count; ++i) {
    const float dx = xs[i + 1] - xs[i], dy = ys[i + 1] - ys[i];
    const float len = std::hypot(dx, dy);
    if (len <= 0.0f) continue;
    const float nx = -dy / len * halfWidth, ny = dx / len * halfWidth;
    c.moveTo(xs[i] + nx, ys[i] + ny);
    c.lineTo(xs[i + 1] + nx, ys[i + 1] + ny);
    c.lineTo(xs[i + 1] - nx, ys[i + 1] - ny);
    c.lineTo(xs[i] - nx, ys[i] - ny);
    c.closePath();
  }
  c.fill();
  for (int32_t i = 0; i < count; ++i) c.fillCircle(xs[i], ys[i], halfWidth);
}

}  // namespace

// The emblem: the listener under a half-disc of stereo field, three arcs of distance
// and the placed source glowing on the outer one.
void drawLogo(const vexel::graphics::ImageRef<vexel::graphics::RGBA8>& image) {
  Canvas c;
  c.initialize(image);
  const float cx = 43.0f, cy = 60.0f;
  c.setFillColor(packed(226, 222, 214, 255));
  ringSegment(c, cx, cy, 36.0f, 40.0f, kPi, 2.0f * kPi);
  c.setFillColor(packed(226, 222, 214, 180));
  ringSegment(c, cx, cy, 24.0f, 27.0f, kPi * 1.04f, kPi * 1.96f);
  c.setFillColor(packed(226, 222, 214, 120));
  ringSegment(c, cx, cy, 12.5f, 15.0f, kPi * 1.08f, kPi * 1.92f);
  // Base line and listener.
  c.setFillColor(packed(226, 222, 214, 255));
  c.beginPath();
  c.rect(cx - 40.0f, cy + 3.0f, 80.0f, 3.0f);
  c.fill();
  c.fillCircle(cx, cy - 1.0f, 4.0f);
  // The source on the outer arc, with a soft halo.
  const float a = kPi * 1.7f, sx = cx + std::cos(a) * 38.0f, sy = cy + std::sin(a) * 38.0f;
  c.setFillColor(packed(254, 176, 140, 80));
  c.fillCircle(sx, sy, 10.0f);
  c.setFillColor(packed(254, 176, 140, 255));
  c.fillCircle(sx, sy, 6.0f);
  c.destroy();
}

// One band per waveform in value order, each the waveform over one cycle.
void drawWaveMenu(const vexel::graphics::ImageRef<vexel::graphics::RGBA8>& image) {
  halverd::LFO lfo;
  lfo.reset(48000.0f);
  Canvas c;
  c.initialize(image);
  constexpr int32_t kPoints = 161;
  float xs[kPoints], ys[kPoints];
  for (int32_t wave = 0; wave < halverd::kLFOWaveCount; ++wave) {
    const float top = float(wave * kWaveBandHeight);
    const float mid = top + kWaveBandHeight * 0.5f, amplitude = kWaveBandHeight * 0.3f;
    // The centre line, faint.
    c.setFillColor(packed(200, 200, 210, 70));
    c.beginPath();
    c.rect(12.0f, mid - 0.5f, float(kWaveMenuWidth) - 24.0f, 1.0f);
    c.fill();
    // The random waveforms change once per cycle: a few cycles show what they do.
    const bool random = wave == int32_t(halverd::LFOWave::RandomSmooth) || wave == int32_t(halverd::LFOWave::RandomRaw);
    const float cycles = random ? 5.0f : 1.0f;
    for (int32_t i = 0; i < kPoints; ++i) {
      const float t = float(i) / float(kPoints - 1);
      xs[i] = 14.0f + t * (float(kWaveMenuWidth) - 28.0f);
      ys[i] = mid - lfo.valueAt(wave, std::min(t, 0.9999f) * cycles * 2.0f * kPi) * amplitude;
    }
    c.setFillColor(packed(236, 232, 222, 255));
    strokePolyline(c, xs, ys, kPoints, 1.6f);
  }
  c.destroy();
}

}  // namespace artwork
