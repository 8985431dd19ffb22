/*
 * Paints the editor's background into a Surface as material and height: brushed metal first, then
 * plates, wells, recesses, button caps, tick marks and screens, placed from the editor's layout or
 * from fixed design coordinates. The shapes share one scheme: a signed distance, negative inside,
 * becomes a coverage that weights a Finish and a change of elevation. Text takes a detour: it
 * gathers in three coverage layers while the shapes are drawn and is cut into the surface at the
 * end. Later steps read the tone and elevation left by earlier ones, so the order in draw() is
 * part of the result.
 */
#include "panel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "halverd/editor_layout.h"
#include "vexel/graphics/image.h"

namespace artwork {
namespace {

using halverd::layout::DesignRect;
namespace L = halverd::layout;
using enum halverd::HalverdParam;
using vexel::graphics::OwnedImage;
using vexel::graphics::RGBA8;

constexpr float kPi = 3.14159265f;

// Heights in map pixels; the lowest stays well above what a pressed button subtracts.
constexpr float kPanelHeight = 4.0f;
// Plates stand 1.2 above the panel. Seams, caps, the phase screen and the dish are set from these
// two heights, while wells and recesses cut down from whatever height they find.
constexpr float kPlateHeight = 5.2f;

// The editor grades its frame (red and blue lifted, green lowered), so the greys are drawn
// with a little less red and blue to come out neutral.
constexpr Finish kPanel{0.285f, 0.31f, 0.24f, 0.58f, 0.3f, 0.32f};
constexpr Finish kPlate{0.325f, 0.35f, 0.275f, 0.55f, 0.35f, 0.34f};
constexpr Finish kGroove{0.10f, 0.11f, 0.05f, 0.7f, 0.2f, 0.15f};
constexpr Finish kWell{0.11f, 0.12f, 0.05f, 0.38f, 0.1f, 0.45f};
constexpr Finish kDish{0.085f, 0.09f, 0.035f, 0.22f, 0.15f, 0.55f};
constexpr Finish kCap{0.64f, 0.68f, 0.58f, 0.5f, 0.05f, 0.35f};
constexpr Finish kScreen{0.87f, 0.91f, 0.85f, 0.92f, 0.0f, 0.05f};
constexpr Finish kSlot{0.06f, 0.065f, 0.02f, 0.6f, 0.0f, 0.2f};
constexpr Finish kLightInk{0.84f, 0.88f, 0.76f, 0.75f, 0.0f, 0.15f};
constexpr Finish kDarkInk{0.12f, 0.13f, 0.06f, 0.75f, 0.0f, 0.1f};
constexpr Finish kAccentInk{0.93f, 0.66f, 0.50f, 0.75f, 0.0f, 0.15f};

// Text is drawn white on black into coverage layers with the interface font, then engraved.
struct Ink {
  OwnedImage<RGBA8> layer;
  Finish finish;
  float depth;  // map pixels the letters are cut into the surface
};

// Holds references to the surface and the font, so both must outlive it. The ink layers are
// cleared only in the constructor: text from one draw() would still be there in a second.
class PanelPainter {
 public:
  PanelPainter(Surface& s, vexel::graphics::Font& font) : s_(s), font_(font) {
    // Each layer matches the surface in size because engrave() walks both with the same x and y.
    // It must start at zero, since leftover bytes would be read as glyph coverage.
    for (Ink* ink : {&light_, &dark_, &accent_}) {
      ink->layer.setSize(s.width(), s.height());
      std::memset(ink->layer.pixels, 0, size_t(ink->layer.pitch) * size_t(s.height()));
    }
    light_.finish = kLightInk;
    light_.depth = 0.35f;
    dark_.finish = kDarkInk;
    dark_.depth = 0.25f;
    accent_.finish = kAccentInk;
    accent_.depth = 0.35f;
  }

  // base() has to come first because it overwrites colour and height everywhere. Plates come
  // before wells and recesses, which measure their depth from the plate's top. The inks come last,
  // so that no later shape covers the letters.
  void draw() {
    base();
    sections();
    controlWells();
    topRow();
    reverb();
    lfo();
    delay();
    placement();
    scales();
    labels();
    engrave(light_);
    engrave(dark_);
    engrave(accent_);
  }

 private:
  // Brushed metal: streaks along x, varying from row to row.
  void base() {
    for (int32_t y = 0; y < s_.height(); ++y) {
      // Half of the tone changes with every row and half with every third row, which gives fine
      // lines inside broader bands.
      const float rowTone = hashNoise(0, y, 11) * 0.5f + hashNoise(0, y / 3, 12) * 0.5f;
      for (int32_t x = 0; x < s_.width(); ++x) {
        const float t = float(x) / 96.0f;
        // Noise is fixed at every 96th pixel and interpolated between: x = 144 gives t = 1.5, so
        // the streak is the mean of cells 1 and 2. The cells are map pixels, so their length does
        // not follow the surface's scale.
        const int32_t cell = int32_t(t);
        const float f = t - float(cell);
        const float streak = hashNoise(cell, y, 13) * (1.0f - f) + hashNoise(cell + 1, y, 13) * f;
        const float grain = 0.012f * rowTone + 0.010f * streak;
        const size_t i = s_.index(x, y);
        s_.red[i] = kPanel.r + grain;
        s_.green[i] = kPanel.g + grain;
        s_.blue[i] = kPanel.b + grain;
        s_.roughness[i] = kPanel.roughness + 0.08f * streak;
        s_.metalness[i] = kPanel.metalness;
        s_.specular[i] = kPanel.specular;
        s_.elevation[i] = kPanelHeight;
      }
    }
  }

  // A raised plate with a chamfered edge and a dark seam around it.
  void plate(float x0, float y0, float x1, float y1, float radius) {
    const float px = s_.scale;
    s_.forBox(x0 - 2, y0 - 2, x1 + 2, y1 + 2, [&](int32_t x, int32_t y, float fx, float fy) {
      const float d = roundedRectDistance(fx, fy, x0, y0, x1, y1, radius);
      // The seam covers distances from -0.85 to 0.35, so it straddles the plate's edge and lies
      // mostly inside it.
      const float seam = coverageAt(std::fabs(d + 0.25f) - 0.6f, px);
      const float inside = coverageAt(d, px);
      const size_t i = s_.index(x, y);
      // base() added the same grain to all three colours, so red alone is enough to recover it.
      // Adding it to the plate's finish lets the brushing run on across the plate; this must be
      // read before the first paint below.
      const float tone = s_.red[i] - kPanel.r;
      Finish f = kPlate;
      f.r += tone;
      f.g += tone;
      f.b += tone;
      s_.paint(x, y, f, inside);
      // The chamfer climbs from 4.0 at the edge to 5.2 at 1.2 units inside. The seam is applied
      // afterwards, so its height of 3.4 wins along the edge.
      s_.setHeight(x, y, kPanelHeight + (kPlateHeight - kPanelHeight) * smoothstep(0.0f, 1.2f, -d), inside);
      s_.paint(x, y, kGroove, seam * 0.9f);
      s_.setHeight(x, y, kPanelHeight - 0.6f, seam);
    });
  }

  void sections() {
    plate(4, 4, 820, 168, 7);      // width, phase, mono, tilt, output
    plate(4, 172, 278, 530, 7);    // reverb
    plate(284, 172, 542, 304, 7);  // LFO
    plate(548, 172, 820, 300, 7);  // delay
    plate(636, 310, 820, 530, 7);  // amount, bends
  }

  // A round recess under a knob, with a bevelled rim and a polished floor.
  void knobWell(const DesignRect& r, float margin, float floorDepth) {
    const float cx = r.centreX(), cy = r.centreY(), radius = float(r.width()) * 0.5f + margin;
    const float px = s_.scale;
    // The box is 3 units wider than the well so that the soft edge is not cut off.
    s_.forBox(cx - radius - 3, cy - radius - 3, cx + radius + 3, cy + radius + 3,
              [&](int32_t x, int32_t y, float fx, float fy) {
                const float d = circleDistance(fx, fy, cx, cy, radius);
                const float inside = coverageAt(d, px);
                // A band from the edge to 1.8 units inside, painted over the floor's finish as the
                // bevel.
                const float rim = coverageAt(std::fabs(d + 0.9f) - 0.9f, px);
                const size_t i = s_.index(x, y);
                // The height is read per pixel before it is changed, so the depth counts from the
                // local surface: on a plate at 5.2 a depth of 2.4 puts the floor at 2.8.
                const float top = s_.elevation[i];
                s_.paint(x, y, kWell, inside);
                s_.setHeight(x, y, top - floorDepth * smoothstep(0.0f, 1.4f, -d), inside);
                Finish bevel = kWell;
                bevel.r = bevel.g = bevel.b = 0.16f;
                bevel.metalness = 0.4f;
                s_.paint(x, y, bevel, rim * 0.6f);
              });
  }

  // Tick marks around a knob from angleMin to angleMax (0 up, clockwise).
  // Under every knob a well that fits its body, under every switch a recess.
  void controlWells() {
    // Walks the layout's control table, so a control added there with one of these widgets gets
    // its well without a change here. Other widgets get nothing here; drop-downs, the pad, the
    // phase screen and the slider are drawn by later steps.
    for (const L::Control& c : L::kControls) {
      switch (c.widget) {
        case L::Widget::knob:
          if (c.look->style == vexel::pbrwidgets::KnobStyle::crater)
            knobWell(c.rect, 2.0f, 2.4f);
          else
            knobWell(c.rect, 1.5f, c.look->style == vexel::pbrwidgets::KnobStyle::cylinder ? 2.0f : 1.8f);
          break;
        case L::Widget::monoSwitch:
        case L::Widget::enableSwitch:
          recess(c.rect, 1.5f, 3.0f, kSlot, 1.0f);
          break;
        case L::Widget::bendSwitch:
          recess(c.rect, 1.0f, 2.0f, kSlot, 0.8f);
          break;
        default:
          break;
      }
    }
  }

  // Draws count marks spread evenly over the angles, both ends included, so count must be at least
  // 2. With 11 marks from -0.68 pi to 0.68 pi the step is 0.136 pi and mark 5 points straight up.
  void knobTicks(const DesignRect& r, float angleMin, float angleMax, int32_t count, float inner, float outer) {
    const float cx = r.centreX(), cy = r.centreY();
    const float px = s_.scale;
    for (int32_t k = 0; k < count; ++k) {
      const float a = angleMin + (angleMax - angleMin) * float(k) / float(count - 1);
      // The map's y grows downwards, hence the minus: angle 0 gives (0, -1), and a growing angle
      // turns clockwise.
      const float dx = std::sin(a), dy = -std::cos(a);
      // The two ends and the middle are longer and thicker. count / 2 is the true middle only for
      // an odd count, such as mark 10 of 21.
      const bool major = k == 0 || k == count - 1 || k == count / 2;
      const float o = major ? outer + 1.5f : outer;
      const float halfWidth = major ? 0.75f : 0.55f;
      const float x0 = cx + dx * inner, y0 = cy + dy * inner;
      s_.forBox(std::min(x0, cx + dx * o) - 2, std::min(y0, cy + dy * o) - 2, std::max(x0, cx + dx * o) + 2,
                std::max(y0, cy + dy * o) + 2, [&](int32_t x, int32_t y, float fx, float fy) {
                  // Splits the pixel's offset into a part along the spoke and a part across it, so
                  // that a slanted mark can be measured as an upright rectangle.
                  const float along = (fx - cx) * dx + (fy - cy) * dy;
                  const float across = std::fabs((fx - cx) * -dy + (fy - cy) * dx);
                  const float d = std::max(across - halfWidth, std::max(inner - along, along - o));
                  const float c = coverageAt(d, px);
                  s_.paint(x, y, kLightInk, c * 0.85f);
                  // The cut is relative, so a mark lies 0.3 below whatever surface it crosses.
                  s_.addHeight(x, y, -0.3f * c);
                });
    }
  }

  // A rounded recess: switches, the slider slot, the XY pad, drop-down frames.
  void recess(float x0, float y0, float x1, float y1, float radius, const Finish& floor, float depth) {
    const float px = s_.scale;
    s_.forBox(x0 - 2, y0 - 2, x1 + 2, y1 + 2, [&](int32_t x, int32_t y, float fx, float fy) {
      const float d = roundedRectDistance(fx, fy, x0, y0, x1, y1, radius);
      const float inside = coverageAt(d, px);
      // As in knobWell(), the depth counts from the height already there. A recess inside a recess
      // therefore goes deeper, and anything standing in it, such as a cap, must be drawn after it.
      const float top = s_.elevation[s_.index(x, y)];
      s_.paint(x, y, floor, inside);
      s_.setHeight(x, y, top - depth * smoothstep(0.0f, 1.4f, -d), inside);
    });
  }

  // Moves each side outwards by grow, so a rectangle 40 wide with grow 2 makes a recess 44 wide.
  void recess(const DesignRect& r, float grow, float radius, const Finish& floor, float depth) {
    recess(float(r.x0) - grow, float(r.y0) - grow, float(r.x1) + grow, float(r.y1) + grow, radius, floor, depth);
  }

  // A raised push-button cap with its label.
  void cap(const DesignRect& row, const L::PushButton& b, float textSize) {
    // The button's rectangle is relative to its row. The inset of 1.2 on each side leaves 2.4
    // units between caps whose rectangles touch, room for the dark gap around each.
    const float x0 = float(row.x0 + b.rect.x0) + 1.2f, y0 = float(row.y0 + b.rect.y0) + 1.2f;
    const float x1 = float(row.x0 + b.rect.x1) - 1.2f, y1 = float(row.y0 + b.rect.y1) - 1.2f;
    const float px = s_.scale;
    s_.forBox(x0 - 2, y0 - 2, x1 + 2, y1 + 2, [&](int32_t x, int32_t y, float fx, float fy) {
      const float d = roundedRectDistance(fx, fy, x0, y0, x1, y1, 2.5f);
      const float inside = coverageAt(d, px);
      // The cap widened by 1 unit, less the cap itself, leaves a ring around it.
      const float gap = coverageAt(d - 1.0f, px) - inside;
      Finish f = kCap;
      // A slight vertical gradient: shade runs from -0.02 at the top edge to 0.02 at the bottom,
      // so the top comes out lighter.
      const float shade = 0.04f * (fy - (y0 + y1) * 0.5f) / (y1 - y0);
      f.r -= shade;
      f.g -= shade;
      f.b -= shade;
      s_.paint(x, y, kGroove, gap);
      s_.setHeight(x, y, kPanelHeight - 0.8f, gap);
      s_.paint(x, y, f, inside);
      // An absolute height, from 5.2 at the edge to 7.8 two units inside, so the caps stand
      // equally high whatever recess lies under them.
      s_.setHeight(x, y, kPlateHeight + 2.6f * smoothstep(0.0f, 2.0f, -d), inside);
    });
    // This only reaches the ink layer; the label is cut into the cap when draw() engraves.
    text(dark_, b.label, (x0 + x1) * 0.5f, (y0 + y1) * 0.5f, textSize);
  }

  void topRow() {
    knobTicks(L::rectOf(kStereoWidth), -0.68f * kPi, 0.68f * kPi, 21, 61.0f, 64.0f);
    knobTicks(L::rectOf(kTiltFilter), -0.68f * kPi, 0.68f * kPi, 25, 61.0f, 64.0f);
    // The phase display's screen: a light, slightly glowing surface in a dark bezel.
    recess(L::rectOf(L::Widget::phase), 4.0f, 4.0f, kSlot, 1.2f);
    const DesignRect& p = L::rectOf(L::Widget::phase);
    const float px = s_.scale;
    s_.forBox(float(p.x0) - 1, float(p.y0) - 1, float(p.x1) + 1, float(p.y1) + 1, [&](int32_t x, int32_t y, float fx,
                                                                                  float fy) {
      // The screen is 1 unit larger than the display on each side and the recess 4, which leaves a
      // bezel of 3 units.
      const float d = roundedRectDistance(fx, fy, float(p.x0) - 1, float(p.y0) - 1, float(p.x1) + 1, float(p.y1) + 1,
                                          2.0f);
      const float c = coverageAt(d, px);
      // Adding 1000 keeps fmod's argument positive and shifts the lines by half a step, as 1000
      // leaves 8 when divided by 16. At 8 units right of the centre the remainder is 0, gx is 8
      // and 7.6 - gx is negative, so a line is drawn; lines follow every 16 units, with the axis
      // midway between two.
      const float gx = std::fabs(std::fmod(fx - p.centreX() + 1000.0f, 16.0f) - 8.0f);
      const float gy = std::fabs(std::fmod(fy - p.centreY() + 1000.0f, 16.0f) - 8.0f);
      const float grid = std::max(coverageAt(7.6f - gx, px), coverageAt(7.6f - gy, px));
      const float axis = std::max(coverageAt(std::fabs(fx - p.centreX()) - 0.4f, px),
                                  coverageAt(std::fabs(fy - p.centreY()) - 0.4f, px));
      Finish f = kScreen;
      const float line = std::max(grid * 0.05f, axis * 0.1f);
      f.r -= line;
      f.g -= line;
      f.b -= line * 0.8f;
      s_.paint(x, y, f, c);
      s_.setEmission(x, y, 0.16f, c);
      s_.setHeight(x, y, kPanelHeight - 1.4f, c);
    });
    // The output slider's slot and its scale.
    const DesignRect& o = L::rectOf(kOutputLevel);
    // The slot is 6 units wide and stops 4 units short of each end; the scale beside it stops 8
    // units short.
    recess(o.centreX() - 3.0f, float(o.y0) + 4.0f, o.centreX() + 3.0f, float(o.y1) - 4.0f, 3.0f, kSlot, 1.6f);
    for (int32_t k = 0; k <= 10; ++k) {
      const float y = float(o.y0) + 8.0f + (float(o.height()) - 16.0f) * float(k) / 10.0f;
      // Marks 0, 5 and 10 are longer. Both columns start 1 unit outside the slider's rectangle and
      // grow towards the slot.
      const float w = (k % 5 == 0) ? 5.0f : 3.0f;
      line(float(o.x0) - 1.0f, y, float(o.x0) - 1.0f + w, y, 0.5f);
      line(float(o.x1) + 1.0f - w, y, float(o.x1) + 1.0f, y, 0.5f);
    }
  }

  void reverb() {
    knobTicks(L::rectOf(kReverbDecay), -0.68f * kPi, 0.68f * kPi, 11, 53.0f, 56.0f);
    // The recess goes first: drawn after the caps it would paint over them and lower them.
    recess(L::rectOf(kRoomAlgorithm), 2.0f, 4.0f, kSlot, 0.8f);
    for (const auto& b : L::kRoomAlgorithmButtons) cap(L::rectOf(kRoomAlgorithm), b, 15.0f);
    recess(L::rectOf(kPredelayMode), 2.0f, 3.0f, kSlot, 0.8f);
    for (const auto& b : L::kPredelayModeButtons) cap(L::rectOf(kPredelayMode), b, 12.5f);
  }

  void lfo() {
    dropdownFrame(L::rectOf(kLfoTempo), 14);
    dropdownFrame(L::rectOf(kLfoWave), 10);
  }

  void dropdownFrame(const DesignRect& r, int32_t values) {
    // The rectangle spans all the values, but only its first row gets a frame. The row height is
    // cut to a whole number: 200 units over 14 values gives 14, not 14.29.
    const float rowHeight = float(int32_t(float(r.height()) / float(values)));
    recess(float(r.x0) - 1.5f, float(r.y0) - 1.5f, float(r.x1) + 1.5f, float(r.y0) + rowHeight + 1.5f, 2.5f, kSlot,
           0.9f);
  }

  void delay() {
    dropdownFrame(L::rectOf(kDelaySync), 11);
    // The XY pad: a smooth recessed field with a fine grid.
    const DesignRect& p = L::rectOf(L::Widget::xyPad);
    recess(p, 2.0f, 3.0f, kWell, 1.2f);
    const float px = s_.scale;
    s_.forBox(float(p.x0), float(p.y0), float(p.x1), float(p.y1), [&](int32_t x, int32_t y, float fx, float fy) {
      // u and v count fifths of the pad, and the distance to the nearest whole number is turned
      // back into design units, so lines stay equally thin on a pad that is not square.
      const float u = (fx - float(p.x0)) / float(p.width()) * 5.0f, v = (fy - float(p.y0)) / float(p.height()) * 5.0f;
      const float du = std::fabs(u - std::round(u)) * float(p.width()) / 5.0f;
      const float dv = std::fabs(v - std::round(v)) * float(p.height()) / 5.0f;
      const float c = std::max(coverageAt(du - 0.3f, px), coverageAt(dv - 0.3f, px));
      // Clipping 2 units inside the pad drops the lines at its borders, which leaves four each
      // way.
      const float inside = coverageAt(roundedRectDistance(fx, fy, float(p.x0) + 2, float(p.y0) + 2,
                                                          float(p.x1) - 2, float(p.y1) - 2, 2.0f), px);
      Finish f = kWell;
      f.r = f.g = f.b = 0.2f;
      s_.paint(x, y, f, c * inside * 0.7f);
    });
  }

  void placement() {
    // The panorama's dish: dark and smooth where the stereo field is drawn.
    const DesignRect& p = L::rectOf(L::Widget::panorama);
    // The dish is a circle centred 23 units above the rectangle's lower edge; the larger of the
    // two distances below cuts it off flat, 1 unit above that edge.
    const float cx = p.centreX(), cy = float(p.y1) - 23.0f, radius = 194.0f;
    const float px = s_.scale;
    s_.forBox(cx - radius - 4, cy - radius - 4, cx + radius + 4, float(p.y1) + 2,
              [&](int32_t x, int32_t y, float fx, float fy) {
                const float disc = circleDistance(fx, fy, cx, cy, radius);
                const float d = std::max(disc, fy - float(p.y1) + 1.0f);
                const float inside = coverageAt(d, px);
                const float rim = coverageAt(std::fabs(d + 1.0f) - 1.0f, px);
                // Brightest at the centre and gone at the rim, with more blue than red or green.
                const float glow = 0.02f * (1.0f - std::min(1.0f, std::hypot(fx - cx, fy - cy) / radius));
                Finish f = kDish;
                f.r += glow;
                f.g += glow;
                f.b += glow * 1.4f;
                s_.paint(x, y, f, inside);
                // The floor lies at one height, whatever plates it covers.
                s_.setHeight(x, y, kPanelHeight - 1.2f * smoothstep(0.0f, 3.0f, -d), inside);
                Finish edge = kPlate;
                edge.r = edge.g = edge.b = 0.34f;
                edge.metalness = 0.7f;
                s_.paint(x, y, edge, rim * 0.7f);
              });
    knobTicks(L::rectOf(kGlobalAmount), -0.68f * kPi, 0.68f * kPi, 11, 53.0f, 56.0f);
    // The hint line reads best on a dark strip.
    recess(L::kHintLine, 0.0f, 4.0f, kSlot, 0.8f);
  }

  // An engraved line of the given half width, in design units.
  void line(float x0, float y0, float x1, float y1, float halfWidth) {
    // The two ends must differ, since the direction is divided by the length.
    const float px = s_.scale;
    const float lx = x1 - x0, ly = y1 - y0, len = std::hypot(lx, ly);
    const float ux = lx / len, uy = ly / len;
    s_.forBox(std::min(x0, x1) - 2, std::min(y0, y1) - 2, std::max(x0, x1) + 2, std::max(y0, y1) + 2,
              [&](int32_t x, int32_t y, float fx, float fy) {
                const float along = (fx - x0) * ux + (fy - y0) * uy;
                const float across = std::fabs((fx - x0) * -uy + (fy - y0) * ux);
                const float d = std::max(across - halfWidth, std::max(-along, along - len));
                const float c = coverageAt(d, px);
                s_.paint(x, y, kLightInk, c * 0.8f);
                s_.addHeight(x, y, -0.3f * c);
              });
  }

  // The numbers of the clickable values, outside each dot as seen from its knob.
  void scales() {
    struct Scale {
      // An index into L::kClickableValues, so the table below depends on that array's order.
      int32_t spot;
      const char* text;
      // Also tells the loop which knob it has: addresses are compared, not contents, so rectOf
      // must return the same object for the same parameter on each call.
      const DesignRect* knob;
    };
    const Scale scales[] = {
        {0, "100", &L::rectOf(kReverbDecay)}, {1, "0", &L::rectOf(kGlobalAmount)}, {2, "100", &L::rectOf(kGlobalAmount)},
        {3, "0", &L::rectOf(kStereoWidth)}, {4, "100", &L::rectOf(kStereoWidth)}, {5, "200", &L::rectOf(kStereoWidth)},
        {6, "-6", &L::rectOf(kTiltFilter)},    {7, "0", &L::rectOf(kTiltFilter)},    {8, "+6", &L::rectOf(kTiltFilter)},
        {9, "20", &L::rectOf(kRoomSize)},      {10, "31", &L::rectOf(kRoomSize)},    {11, "55", &L::rectOf(kRoomSize)},
        {12, "97", &L::rectOf(kRoomSize)},     {13, "150", &L::rectOf(kRoomSize)},
    };
    for (const Scale& sc : scales) {
      const DesignRect& dot = L::kClickableValues[sc.spot].rect;
      // The decay's only value sits under the room buttons' title: its number goes beside it.
      if (sc.knob == &L::rectOf(kReverbDecay)) {
        text(light_, sc.text, dot.centreX() + 14.0f, dot.centreY(), 15.0f);
        continue;
      }
      // The room size's second value would touch the tail knob's well: its number goes below.
      if (sc.spot == 10) {
        text(light_, sc.text, dot.centreX(), dot.centreY() + 10.0f, 15.0f);
        continue;
      }
      // Pushes the number away from the knob along the line through the dot. For a dot 30 right of
      // and 40 below the centre the length is 50, and a reach of 10 moves the number 6 right and 8
      // down. A dot on the centre itself would divide by zero.
      const float dx = dot.centreX() - sc.knob->centreX(), dy = dot.centreY() - sc.knob->centreY();
      const float len = std::hypot(dx, dy);
      const float reach = sc.knob->width() > 80 ? 13.0f : 10.0f;
      text(light_, sc.text, dot.centreX() + dx / len * reach, dot.centreY() + dy / len * reach, 15.0f);
    }
    // Every dot sits in a small engraved cup.
    for (const auto& spot : L::kClickableValues) recess(spot.rect, 0.5f, 3.0f, kGroove, 0.4f);
  }

  void labels() {
    struct Label {
      const char* text;
      float x, y;
    };
    // These are fixed design coordinates, not taken from the layout: when a control moves there,
    // its label has to be moved here by hand.
    const Label labels[] = {
        {"STEREO WIDTH", 174, 160}, {"PHASE", 412, 161},    {"MONO", 541.5f, 116}, {"TILT", 656, 160},
        {"OUTPUT", 759, 163},       {"REVERB", 56, 188},    {"TAIL", 156, 231},    {"BASS", 156, 287},
        {"ROOM SIZE", 219, 284},    {"ROOM", 73, 296},      {"DECAY", 105, 430},   {"LATE MIX", 172, 377},
        {"PREDELAY", 31, 521},      {"TIME", 83, 519},      {"LFO RATE", 412, 184}, {"TEMPO", 331, 204},
        {"WAVE", 493, 204},         {"FAR", 309, 297},      {"GAIN", 360, 297},    {"PHASE", 412, 300},
        {"TILT", 464, 297},         {"PAN", 515, 297},      {"DELAY", 770, 188},   {"TIME", 779, 276},
        {"FEEDBACK / MIX", 598.5f, 283}, {"SYNC", 715.5f, 189}, {"DIFFUSE", 665, 235}, {"LOW", 665, 289},
        {"HIGH", 716, 289},         {"WIDTH", 235, 397},    {"LATE", 198, 451},    {"EARLY", 178, 512},
        {"DELAY", 589, 397},        {"LEVEL", 626, 451},    {"SPECTRAL", 646, 512}, {"AMOUNT", 746, 432},
        {"CIRCUIT BEND", 754, 489},
    };
    for (const Label& l : labels) text(light_, l.text, l.x, l.y, 17.0f);
    text(accent_, "HALVERD", 90, 556, 22.0f);
    text(light_, "stereo placement", 90, 570, 14.0f);
  }

  // Text centred on a design point; size in map pixels.
  void text(Ink& ink, const char* t, float x, float y, float size) {
    const auto view = ink.layer.view();
    // The position is scaled but the size is not: at a scale of 2 the point 90 lands on pixel 180,
    // while size 17 stays 17 pixels. A change of scale therefore changes how large the text looks
    // beside the controls.
    vexel::graphics::fillText(view, font_, t, size, size * 0.06f, {255, 255, 255, 255}, x * s_.scale, y * s_.scale,
                              vexel::graphics::HorizontalPlacement::centre, vexel::graphics::VerticalPlacement::centre,
                              {0, 0, view.width, view.height});
  }

  void engrave(const Ink& ink) {
    for (int32_t y = 0; y < s_.height(); ++y) {
      const RGBA8* row = ink.layer.row(y);
      for (int32_t x = 0; x < s_.width(); ++x) {
        // The coverage weights both colour and depth: a value of 128 is about 0.5, so light ink,
        // 0.35 deep, cuts about 0.18 there and the letters get soft edges.
        const float c = float(row[x].r) / 255.0f;  // glyphs carry their coverage in the colour
        if (c <= 0.0f) continue;
        s_.paint(x, y, ink.finish, c);
        s_.addHeight(x, y, -ink.depth * c);
      }
    }
  }

  Surface& s_;
  vexel::graphics::Font& font_;
  // One layer per finish, because a layer records coverage and not colour. A further ink would
  // need clearing in the constructor and its own engrave() in draw().
  Ink light_, dark_, accent_;
};

}  // namespace

// The painter lives for this one call, so its three full-size layers are released on return.
void drawPanel(Surface& surface, vexel::graphics::Font& font) { PanelPainter(surface, font).draw(); }

}  // namespace artwork
