/*
 * Converts a source's pan and distance to a point on a half-disc and back, and paints both the set
 * position and the one the audio engine reports. pushFeedback queues records on the audio thread;
 * onAnimate moves them into latestFeed_ and marks the changed box dirty; drawRaw paints from that
 * record and the parameters' current values. Mouse handlers go the other way, through
 * screenToParam into parameter edits. Both directions rest on geometry(), whose sizes are NaN
 * until onReflow has run.
 */
#include "halverd/panorama.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vexel/core/convert.h"
#include "vexel/graphics/draw.h"
#include "vexel/gui/context.h"

namespace halverd {

using vexel::saturateCast;
using vexel::client::FloatParameter;
using vexel::gui::ImageRef;
using vexel::gui::IntRect;
using vexel::gui::L16;
using vexel::gui::MouseState;
using vexel::gui::RGBA8;

namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr float kDesignWidth = 408.0f;
// Indexed by zoom level. The disc grows with the zoom factor, so each step is fainter than the
// last.
constexpr float kReferenceDiscOpacity[PanoramaDisplay::kZoomLevelCount] = {0.22f, 0.19f, 0.16f, 0.13f, 0.10f, 0.07f};
constexpr float kScaleBarLength[PanoramaDisplay::kZoomLevelCount] = {13, 8, 7, 6, 5, 4};
constexpr uint32_t kSegmentColour = 0x28FFD2D2u;   // (210, 210, 255, 40)
constexpr uint32_t kScaleBarColour = 0x60C6C3CFu;  // (207, 195, 198, 96)
constexpr RGBA8 kReferenceDiscColour = {192, 180, 198, 0};
constexpr RGBA8 kHoverColour = {255, 250, 230, 255};

float squared(float v) { return v * v; }

// Full strength inside the inner radius, fading linearly in d² to nothing at the outer
// one. The inner radius never goes below 0, so a disc smaller than its rim fades from
// its centre instead of growing a full-strength core.
float rimmedDisc(float d2, float inner, float outer) {
  // Squared radii spare a root per pixel. With inner 1 and outer 3, d2 = 5 gives 1 - (5 - 1) / (9
  // - 1) = 0.5.
  const float i2 = squared(std::max(0.0f, inner)), o2 = squared(outer);
  if (d2 < i2) return 1.0f;
  if (d2 < o2) return 1.0f - (d2 - i2) / (o2 - i2);
  return 0.0f;
}

// Gives 0.75 at half the radius. A radius of 0 fails the comparison, so it never divides.
float glow(float d2, float radius) {
  const float r2 = squared(radius);
  return d2 < r2 ? 1.0f - d2 / r2 : 0.0f;
}

// A glow ends inside the element's pixels: near an edge its radius shrinks to the
// distance from that edge, so the border of the layer never cuts it off flat.
float glowRadiusWithin(float radius, float cx, float cy, float width, float height) {
  // The last pixel is at width - 1. A centre outside the element makes room negative, which the
  // max turns into an empty glow.
  const float room = std::min({cx, cy, width - 1.0f - cx, height - 1.0f - cy});
  return std::max(0.0f, std::min(radius, room));
}

// A 2-pixel-wide band each side of radius c, brightest on c.
float ring(float d2, float c) {
  const float i2 = squared(std::max(0.0f, c - 2.0f)), c2 = squared(c), o2 = squared(c + 2.0f);
  if (d2 < i2 || d2 >= o2) return 0.0f;
  // j is 0 on c and 1 at either limit. With c = 0 the first branch is taken, so the zero c2 - i2
  // divides nothing.
  const float j = d2 >= c2 ? (d2 - c2) / (o2 - c2) : 1.0f - (d2 - i2) / (c2 - i2);
  return 1.0f - j;
}

// The pixels a layer of the given radius around (cx, cy) visits.
IntRect layerBox(float cx, float cy, float radius) {
  return {saturateCast<int32_t>(cx - radius - 1.0f), saturateCast<int32_t>(cy - radius - 1.0f),
          saturateCast<int32_t>(cx + radius + 1.0f), saturateCast<int32_t>(cy + radius + 1.0f)};
}

IntRect unite(const IntRect& a, const IntRect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Blends colour into the area's pixels within the layer's box around (cx, cy), each
// pixel by the opacity fraction of its squared distance from the centre.
template <typename Fraction>
void blendLayer(const ImageRef<RGBA8>& image, const IntRect& area, float cx, float cy, float radius, RGBA8 colour,
                Fraction fraction) {
  const IntRect r = area.intersected(layerBox(cx, cy, radius));
  for (int32_t y = r.y0; y < r.y1; ++y) {
    RGBA8* row = image.row(y);
    const float dy2 = squared(float(y) - cy);
    for (int32_t x = r.x0; x < r.x1; ++x) {
      const float f = fraction(squared(float(x) - cx) + dy2);
      // The test also drops a NaN fraction, leaving the pixel as it was.
      if (f > 0.0f) row[x] = vexel::graphics::blendCoverage(row[x], colour, vexel::graphics::coverageByte(f));
    }
  }
}

}  // namespace

// The zoom level starts as -1, which is no index into the factor table, so setZoomLevel has to run
// before drawing or input reads it.
PanoramaDisplay::PanoramaDisplay(vexel::gui::UIContext* context, FloatParameter* pan, FloatParameter* far,
                                 FloatParameter* tilt, FloatParameter* outputLevel)
    : UIElement(context, vexel::gui::ElementFlags::raw | vexel::gui::ElementFlags::pbr |
                             vexel::gui::ElementFlags::animated),
      paramPan_(pan),
      paramFar_(far),
      paramTilt_(tilt),
      paramOutputLevel_(outputLevel) {
  for (FloatParameter* p : {pan, far, tilt, outputLevel}) listenTo(*p, this);
  feed_.initialize(16, 1);
  setZoomLevel(kDefaultZoomLevel);
  redraw();
}

PanoramaDisplay::~PanoramaDisplay() {
  for (FloatParameter* p : {paramPan_, paramFar_, paramTilt_, paramOutputLevel_}) stopListening(*p, this);
}

void PanoramaDisplay::onReflow() {
  elementWidth_ = float(width());
  elementHeight_ = float(height());
  scale_ = elementWidth_ / kDesignWidth;
}

// At scale 1 (408 pixels wide) the listener is at x = 204, the field's radius is 185 and the dish
// reaches 4 pixels past it.
PanoramaDisplay::Geometry PanoramaDisplay::geometry() const {
  const float s = scale_;
  const float outer = std::max(0.0f, 199.0f * s);
  return {s, elementWidth_ * 0.5f, elementHeight_ - 23.0f * s, outer - 14.0f * s, outer - 10.0f * s};
}

// Distance is linear in dB: 6 dB falls on the listener and, at zoom factor 1, -24 dB on the rim.
// At factor 1.67, -9 dB gives (15 / -30 + 1) x 1.67 = 0.835 of the field. Pan 0 points straight
// up; beyond +-1 it is held on the baseline.
PanoramaDisplay::ScreenPoint PanoramaDisplay::paramToScreen(float pan, float far) const {
  const Geometry g = geometry();
  float r = ((far + 24.0f) / -30.0f + 1.0f) * zoomFactor();
  r = r > 0.0f ? r : 0.0f;  // also NaN
  const float angle = float(double(std::clamp(pan, -1.0f, 1.0f)) * kHalfPi);
  const float distance = g.field * std::min(1.0f, r);
  return {std::sin(angle) * distance + g.cx, g.cy - std::cos(angle) * distance, r < 1.001f};
}

// Inverts paramToScreen, but with pan in degrees. Past the rim far goes on falling;
// setParamsFromScreen clamps it to the parameter's range.
PanoramaDisplay::ParamPoint PanoramaDisplay::screenToParam(float x, float y, bool snap) const {
  const Geometry g = geometry();
  // A display without a field (no size yet) has nowhere but the listener.
  if (!(g.field > 0.0f)) return {0.0f, 6.0f};
  // A pointer below the listener counts as level with it, which keeps the angle within 90 degrees
  // of straight up.
  const float dx = (x - g.cx) / g.field, dy = (std::min(y, g.cy) - g.cy) / g.field;
  const float e = std::sqrt(dx * dx + dy * dy);
  // No direction exists here and e divides below. 6 dB is what the formula yields at e = 0.
  if (e < 1e-7f) return {0.0f, 6.0f};
  const float zoom = zoomFactor();
  float far = (e / zoom - 1.0f) * -30.0f - 24.0f;
  const float deg = float(double(std::atan2(dx / e, -dy / e)) / kHalfPi) * 90.0f;
  float pan = std::clamp(deg, -90.0f, 90.0f);
  if (snap) {
    const float a = deg < -90.0f || deg > 90.0f ? 90.0f : std::fabs(deg);
    // Distance times angle acts as a width on screen: the pull to the centre line covers 2.5
    // degrees at the rim and 5 degrees halfway in.
    if (e * a < 2.5f) pan = 0.0f;
    // 1.1 dB at factor 1 but about 0.22 dB at 5.01, so the snap stays equally wide in pixels.
    if (std::fabs(far) < 1.1f / zoom) far = 0.0f;
  }
  return {pan, far};
}

// 0 dB gives (220, 220, 255). Positive tilt takes up to 80 from red, negative tilt up to 80 from
// blue: +6 dB has v = 40 and red near 180. NaN counts as 0 dB.
RGBA8 PanoramaDisplay::tiltColor(float tiltDb) {
  const float t = std::isnan(tiltDb) ? 0.0f : std::clamp(tiltDb, -12.0f, 12.0f);
  const float v = t * 80.0f / 12.0f;
  if (t >= 0.0f) return {uint8_t(saturateCast<int32_t>(220.5f - v)), 220, 255, 255};
  return {220, 220, uint8_t(saturateCast<int32_t>(v + 255.5f)), 255};
}

// Tests the full circle, so the strip below the listener counts too, down to the element's bottom
// edge. While the sizes are NaN the last comparison is false and nothing is hit.
bool PanoramaDisplay::hitTest(int32_t x, int32_t y, float margin) const {
  if (float(y) >= elementHeight_) return false;
  const Geometry g = geometry();
  const float dx = float(x) - g.cx, dy = float(y) - g.cy;
  return std::sqrt(dx * dx + dy * dy) < g.field + margin;
}

// Call it with an edit open on both parameters, as the click and drag handlers do.
void PanoramaDisplay::setParamsFromScreen(int32_t x, int32_t y, bool snap) {
  const ParamPoint p = screenToParam(float(x), float(y), snap);
  paramPan_->setFromGUI(std::clamp(double(p.panDegrees), paramPan_->minimum(), paramPan_->maximum()));
  paramFar_->setFromGUI(std::clamp(double(p.farDb), paramFar_->minimum(), paramFar_->maximum()));
}

// level indexes the table unchecked, so callers keep it within 0 to kZoomLevelCount - 1. They also
// do the redraw.
void PanoramaDisplay::setZoomLevel(int32_t level) {
  zoomLevel_.exchange(level, std::memory_order_relaxed);
  zoomFactor_.exchange(kZoomFactors[level], std::memory_order_relaxed);
}

void PanoramaDisplay::resetPanAndFar() {
  for (FloatParameter* p : {paramPan_, paramFar_})
    p->setFromGUI(std::clamp(p->defaultValue(), p->minimum(), p->maximum()));
}

// The click is a complete edit of its own, with snapping; the drag it starts opens a second one in
// onBeginDrag. Alt restores the default zoom along with the default Pan and Far.
int32_t PanoramaDisplay::onMouseClick(int32_t x, int32_t y, int32_t, bool, const MouseState& state) {
  if (!hitTest(x, y, kHitMargin)) return vexel::gui::ClickResult::notHandled;
  if (state.alt && zoomLevel() != kDefaultZoomLevel) {
    setZoomLevel(kDefaultZoomLevel);
    redraw();
  }
  paramPan_->beginParamEdit();
  paramFar_->beginParamEdit();
  if (state.alt)
    resetPanAndFar();
  else
    setParamsFromScreen(x, y, true);
  paramPan_->endParamEdit();
  paramFar_->endParamEdit();
  return vexel::gui::ClickResult::startDrag;
}

void PanoramaDisplay::onMouseEnter() {
  paramPan_->beginParamHover();
  paramFar_->beginParamHover();
}

void PanoramaDisplay::onMouseExit() {
  paramFar_->endParamHover();
  paramPan_->endParamHover();
  redraw();
}

void PanoramaDisplay::onBeginDrag() {
  paramPan_->beginParamEdit();
  paramFar_->beginParamEdit();
}

void PanoramaDisplay::onStopDrag() {
  paramFar_->endParamEdit();
  paramPan_->endParamEdit();
}

// Without snapping, so a drag can reach the small angles and levels that a click pulls to 0.
void PanoramaDisplay::onMouseDrag(int32_t x, int32_t y, int32_t, int32_t, const MouseState& state) {
  mouseX_ = x;
  mouseY_ = y;
  if (state.alt)
    resetPanAndFar();
  else
    setParamsFromScreen(x, y, false);
}

void PanoramaDisplay::onMouseMove(int32_t x, int32_t y, int32_t, int32_t, const MouseState&) {
  mouseX_ = x;
  mouseY_ = y;
  redraw();
}

bool PanoramaDisplay::onMouseWheel(int32_t, int32_t, int32_t, int32_t wheelY, const MouseState&) {
  if (wheelY == 0) return false;
  // One level per event, however far the wheel turned, held at both ends of the range.
  const int32_t level = std::clamp(zoomLevel() + (wheelY > 0 ? 1 : -1), 0, kZoomLevelCount - 1);
  if (level != zoomLevel()) {
    setZoomLevel(level);
    redraw();
  }
  return true;
}

void PanoramaDisplay::pushFeedback(float pan, float far, float tilt, float gain, float sampleRate) {
  // One record per chunk, paced as if one came every 512 frames.
  const PanoramaFeed record = {pan, far, tilt, gain};
  // At 48000 Hz this is 93.75 records a second.
  feed_.pushData(&record, 1, sampleRate / 512.0f);
}

void PanoramaDisplay::onAnimate(double dt, double) {
  const PanoramaFeed before = latestFeed_;
  if (feed_.readOldestAndDrop(1, &latestFeed_, dt, 0) == 0) return;
  // Compares bits: the four floats have no padding, and an unchanged NaN doesn't repaint every
  // frame as a float comparison would.
  if (std::memcmp(&before, &latestFeed_, sizeof before) == 0) return;
  // Only the source's own layers move with the feed: what changes on screen lies where
  // they were drawn and where they go. The parameters' layers, whose strength depends on
  // the source being inside the field, are redrawn whole when that changes.
  // One box for both, so that no area's edge crosses the segment: the canvas may round
  // an edge pixel of it differently when it is drawn in pieces.
  const std::optional<IntRect> was = feedFootprint(before), is = feedFootprint(latestFeed_);
  // Both footprints use the current parameters and zoom. That is enough, because a change of those
  // redraws the whole element by itself.
  if (!was || !is) return redraw();
  const IntRect both = unite(*was, *is);
  if (!both.empty()) setDirtyRect(both, vexel::gui::UpdateKind::raw);
}

float PanoramaDisplay::glowRadiusAt(float radius, const ScreenPoint& at) const {
  return glowRadiusWithin(radius, at.x, at.y, elementWidth_, elementHeight_);
}

// Has to cover what drawRaw paints from the feed. A layer added there, or a larger radius, must be
// added here too, or stale pixels stay behind when the source moves.
std::optional<IntRect> PanoramaDisplay::feedFootprint(const PanoramaFeed& feed) const {
  const ScreenPoint at = paramToScreen(feed.pan, feed.far);
  if (!at.inside) return std::nullopt;
  const float radius = feedRadius(feed);
  const float glowRadius = glowRadiusAt(2.0f * radius, at);
  const ScreenPoint param = paramToScreen(float(paramPan_->audioValue() / 90.0), float(paramFar_->audioValue()));
  const float half = geometry().s * 0.5f;  // the segment's half thickness
  const float reach = std::max({radius, glowRadius, 0.0f});
  const float values[] = {at.x, at.y, param.x, param.y, reach, half};
  for (float v : values)
    if (!std::isfinite(v) || std::fabs(v) > 1e6f) return std::nullopt;
  // The segment's corners lie within half its thickness of its ends; a pixel the edge
  // only touches counts.
  const IntRect segment{saturateCast<int32_t>(std::floor(std::min(at.x, param.x) - half)) - 1,
                        saturateCast<int32_t>(std::floor(std::min(at.y, param.y) - half)) - 1,
                        saturateCast<int32_t>(std::ceil(std::max(at.x, param.x) + half)) + 2,
                        saturateCast<int32_t>(std::ceil(std::max(at.y, param.y) + half)) + 2};
  // Near an edge the glow can shrink below the disc's radius, so both boxes are needed.
  const IntRect box = unite(unite(layerBox(at.x, at.y, glowRadius), layerBox(at.x, at.y, radius)), segment);
  return box.intersected({0, 0, width(), height()});
}

// (nx, ny) is half the thickness at right angles to the line: from (0, 0) to (10, 0) with
// thickness 2 the corners are (0, -1), (0, 1), (10, 1) and (10, -1).
void PanoramaDisplay::fillSegment(float x0, float y0, float x1, float y1, float thickness) {
  const float dx = x1 - x0, dy = y1 - y0;
  const float length = std::sqrt(dx * dx + dy * dy);
  // The negated form turns away a NaN length as well as one near zero.
  if (!(length >= 1e-4f)) return;
  const float nx = -dy / length * thickness * 0.5f, ny = dx / length * thickness * 0.5f;
  canvas_.beginPath();
  canvas_.moveTo(x0 - nx, y0 - ny);
  canvas_.lineTo(x0 + nx, y0 + ny);
  canvas_.lineTo(x1 + nx, y1 + ny);
  canvas_.lineTo(x1 - nx, y1 - ny);
  canvas_.closePath();
  canvas_.fill();
}

// Positions, radii and colours are worked out once, so that all areas agree. Layers are blended
// over one another, so their order shows in the result.
void PanoramaDisplay::drawRaw(const ImageRef<RGBA8>& image, int32_t areaCount, const IntRect* areas) {
  if (areaCount <= 0) return;
  const Geometry g = geometry();
  const int32_t level = std::clamp(zoomLevel(), 0, kZoomLevelCount - 1);
  const PanoramaFeed feed = latestFeed_;
  const ScreenPoint feedPos = paramToScreen(feed.pan, feed.far);
  // Plain atomic loads: drawing never takes a parameter's lock.
  const ScreenPoint paramPos =
      paramToScreen(float(paramPan_->audioValue() / 90.0), float(paramFar_->audioValue()));
  const RGBA8 feedColour = tiltColor(feed.tilt);
  const RGBA8 paramColour = tiltColor(float(paramTilt_->audioValue()));
  const float levelDb = float(paramOutputLevel_->audioValue());
  // Beyond the field the source's and parameters' layers dim to half and the segment is left out,
  // which is why feedFootprint returns no box then.
  const float k = feedPos.inside ? 1.0f : 0.5f;
  // The circle on which 0 dB lies: 24 / -30 + 1 = 0.2 of the field at factor 1.
  const float r0 = zoomFactor() * g.field * 0.2f;
  const float b = 1.7f * g.s;
  // Shows the output level: at scale 1 the radius is 8 x 1.7 = 13.6 pixels at 0 dB and a quarter
  // of that, 3.4, from -48 dB down.
  const float ringRadius = 8.0f * b * ((levelDb > -48.0f ? levelDb : -48.0f) / 64.0f + 1.0f);  // also NaN
  const float feedRadius = this->feedRadius(feed);
  const float glowRadius = 20.0f * b;
  const float dotRadius = 3.0f * g.s;

  vexel::gui::UIContext* ui = context();
  const bool hovering = ui->hovered() == this && ui->dragged() != this && hitTest(mouseX_, mouseY_, kHitMargin);
  ScreenPoint hover = {};
  if (hovering) {
    const ParamPoint p = screenToParam(float(mouseX_), float(mouseY_), true);
    hover = paramToScreen(p.panDegrees / 90.0f, p.farDb);
  }
  const float feedGlowRadius = glowRadiusAt(2.0f * feedRadius, feedPos);
  const float paramGlowRadius = glowRadiusAt(glowRadius, paramPos);
  const float hoverGlowRadius = glowRadiusAt(glowRadius, hover);

  const IntRect bounds{0, 0, image.width, image.height};
  for (int32_t i = 0; i < areaCount; ++i) {
    const IntRect area = areas[i].intersected(bounds);
    if (area.empty()) continue;
    const float q = kReferenceDiscOpacity[level];
    blendLayer(image, area, g.cx, g.cy, r0, kReferenceDiscColour,
               [&](float d2) { return rimmedDisc(d2, r0 - 1.0f, r0 + 1.0f) * q; });

    // The canvas covers just this area, so the shift keeps element coordinates valid on it.
    // blendLayer works on the whole image and needs none.
    canvas_.initialize(image.crop(area));
    canvas_.translate(-float(area.x0), -float(area.y0));
    if (feedPos.inside) {
      canvas_.setFillColor(kSegmentColour);
      fillSegment(feedPos.x, feedPos.y, paramPos.x, paramPos.y, g.s);
    }

    blendLayer(image, area, feedPos.x, feedPos.y, feedGlowRadius, feedColour,
               [&](float d2) { return glow(d2, feedGlowRadius) * 0.15f * k; });
    blendLayer(image, area, paramPos.x, paramPos.y, paramGlowRadius, paramColour,
               [&](float d2) { return glow(d2, paramGlowRadius) * 0.1f * k; });
    blendLayer(image, area, feedPos.x, feedPos.y, feedRadius, feedColour,
               [&](float d2) { return rimmedDisc(d2, feedRadius - 2.0f, feedRadius) * 0.6f * k; });
    // The ring reaches 2 pixels beyond its radius: its box does too, or its rim is cut flat.
    blendLayer(image, area, paramPos.x, paramPos.y, ringRadius + 2.0f, paramColour,
               [&](float d2) { return ring(d2, ringRadius) * 0.75f * k; });
    blendLayer(image, area, paramPos.x, paramPos.y, dotRadius, paramColour,
               [&](float d2) { return rimmedDisc(d2, dotRadius - 2.0f, dotRadius) * 0.75f * k; });

    // Where a click would put the source, snapping included.
    if (hovering) {
      blendLayer(image, area, hover.x, hover.y, hoverGlowRadius, kHoverColour,
                 [&](float d2) { return glow(d2, hoverGlowRadius) * 0.035f; });
      blendLayer(image, area, hover.x, hover.y, ringRadius + 2.0f, kHoverColour,
                 [&](float d2) { return ring(d2, ringRadius) * 0.35f; });
      blendLayer(image, area, hover.x, hover.y, dotRadius, kHoverColour,
                 [&](float d2) { return rimmedDisc(d2, dotRadius - 2.0f, dotRadius) * 0.35f; });
    }

    const float L = kScaleBarLength[level];
    const float barX = elementWidth_ - 32.0f * g.s, barY = elementHeight_ - 4.0f * g.s;
    canvas_.setFillColor(kScaleBarColour);
    // At level 1 and scale 1 the bar runs from 7 - 4.5 = 2.5 to 7 + 4 = 11 past barX.
    fillSegment((7.0f - (L + 1.0f) * 0.5f) * g.s + barX, barY, (7.0f + L * 0.5f) * g.s + barX, barY, 1.3f * g.s);
  }
}

// Hollows a bowl by scaling down the depth already there, to 0 at the listener and not at all at
// the dish's rim. The weight is 1 - (d / R)^4, giving a broad floor and a steep wall: at half the
// radius about 1/16 of the depth remains.
void PanoramaDisplay::drawPBR(const ImageRef<RGBA8>&, const ImageRef<L16>& depth, const ImageRef<RGBA8>&,
                              int32_t areaCount, const IntRect* areas) {
  const Geometry g = geometry();
  const float dish2 = squared(g.dish);
  const IntRect bounds{0, 0, depth.width, depth.height};
  for (int32_t i = 0; i < areaCount; ++i) {
    const IntRect area = areas[i].intersected(bounds);
    for (int32_t y = area.y0; y < area.y1; ++y) {
      L16* row = depth.row(y);
      const float dy2 = squared(float(y) - g.cy);
      for (int32_t x = area.x0; x < area.x1; ++x) {
        const float d2 = squared(float(x) - g.cx) + dy2;
        // Also skips every pixel when the dish's radius is 0 or NaN, so the divisor below is
        // positive.
        if (!(d2 < dish2)) continue;
        const float t = d2 / dish2;
        const int64_t weight = std::clamp<int64_t>(saturateCast<int64_t>((1.0f - t * t) * 65535.0f + 0.5f), 0, 65535);
        // The product reaches 65535 squared: 64-bit.
        row[x] = L16((65535 - weight) * int64_t(row[x]) / 65535);
      }
    }
  }
}

}  // namespace halverd
