// Pictures of the canvas's shapes, compared with committed golden PNGs.
#include <gtest/gtest.h>

#include <cstdint>

#include "vexel/canvas/canvas.h"
#include "vexel/graphics/image.h"
#include "vexel/gui/pbr_testkit.h"

namespace vexel::canvas {
namespace {

using graphics::OwnedImage;
using graphics::RGBA8;
using gui::testing::expectMatchesGolden;

constexpr float kPi = 3.14159265f;

// Sets the size before filling, and returns the same image so that the caller can take its view in
// one expression. The background is opaque, so translucent shapes show up blended with it.
OwnedImage<RGBA8>& clear(OwnedImage<RGBA8>& image, int32_t width, int32_t height) {
  image.setSize(width, height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) image.at(x, y) = {24, 26, 36, 255};
  return image;
}

TEST(CanvasGolden, CirclesAndArcs) {
  OwnedImage<RGBA8> image;
  Canvas canvas;
  canvas.initialize(clear(image, 96, 40).view());
  // Colours are packed with red in the lowest byte: this one is red 0xE0, green 0x40, blue 0x30.
  canvas.setFillColor(0xFF3040E0u);
  canvas.fillCircle(12, 12, 9);
  canvas.setFillColor(0xFF40D040u);
  canvas.fillCircle(30.5f, 12.25f, 5.5f);
  canvas.setFillColor(0xC0FFFFFFu);  // translucent
  canvas.fillCircle(40.3f, 8.6f, 2.3f);
  // Pie slices: clockwise three quarters, and the anticlockwise long way round.
  canvas.setFillColor(0xFF20D0F0u);
  canvas.beginPath();
  // Starting at the centre makes this a slice: arc first adds a line from the current point to the
  // start of the arc, and the fill closes the outline back to the centre.
  canvas.moveTo(60, 12);
  canvas.arc(60, 12, 10, 0, 1.5f * kPi, false);
  canvas.fill();
  canvas.setFillColor(0xFFF0C040u);
  canvas.beginPath();
  canvas.moveTo(84, 12);
  // Going anticlockwise from -45 to 45 degrees sweeps 270 degrees through the left side, leaving
  // the quarter that faces right open.
  canvas.arc(84, 12, 10, -kPi / 4, kPi / 4, true);
  canvas.fill();
  // A scaled circle becomes an ellipse; an arc segment without the centre is a chord.
  canvas.save();
  canvas.translate(20, 31);
  canvas.scale(2.5f, 1);
  canvas.setFillColor(0xFFE060E0u);
  // The scale acts on the radius as well: half axes of 15 and 6 pixels around (20, 31).
  canvas.fillCircle(0, 0, 6);
  // Drops the scale and translation, so the chord below is placed in plain pixel coordinates.
  canvas.restore();
  canvas.setFillColor(0xFFFFFFFFu);
  canvas.beginPath();
  canvas.moveTo(55, 36);
  canvas.arc(64, 36, 12, -kPi * 0.9f, -kPi * 0.1f, false);
  canvas.fill();
  canvas.destroy();
  expectMatchesGolden(image.view(), "circles_arcs.png");
}

// Left column non-zero, right column even-odd: two rectangles drawn the same way round; a
// disc with an inner circle drawn the other way round; one with an inner circle drawn the
// same way round.
TEST(CanvasGolden, RectanglesAndRingsUnderBothFillRules) {
  OwnedImage<RGBA8> image;
  Canvas canvas;
  canvas.initialize(clear(image, 80, 90).view());
  canvas.setFillColor(0xFF50B0FFu);
  for (FillRule rule : {FillRule::nonZero, FillRule::evenOdd}) {
    canvas.save();
    canvas.translate(rule == FillRule::nonZero ? 0 : 40, 0);
    canvas.setFillRule(rule);
    canvas.beginPath();
    canvas.rect(3, 3, 20, 16);
    canvas.rect(13.5f, 9.25f, 20, 16.5f);
    canvas.fill();
    // A reversed inner circle winds the centre back to 0, a hole under both rules. An inner circle
    // drawn the same way winds it to 2, which stays filled under non-zero and becomes a hole only
    // under even-odd.
    for (bool innerReversed : {true, false}) {
      float cy = innerReversed ? 45 : 74;
      canvas.beginPath();
      canvas.moveTo(32, cy);
      canvas.arc(20, cy, 12, 0, 2 * kPi, false);
      // Moves to the exact start of the inner arc, so that no visible line joins the two circles.
      canvas.moveTo(26, cy);
      canvas.arc(20, cy, 6, 0, innerReversed ? -2 * kPi : 2 * kPi, innerReversed);
      canvas.fill();
    }
    canvas.restore();
  }
  canvas.destroy();
  expectMatchesGolden(image.view(), "fill_rules.png");
}

TEST(CanvasGolden, GradientStrip) {
  OwnedImage<RGBA8> image;
  Canvas canvas;
  canvas.initialize(clear(image, 128, 54).view());
  // The canvas keeps the gradients it creates in its own pool, so the test doesn't delete the
  // returned pointer. The end points match the left and right sides of the rectangle filled below.
  CanvasGradient* linear = canvas.createLinearGradient(4, 0, 124, 0);
  linear->addColorStop(0, 0xFF000000u);
  linear->addColorStop(0.4f, 0xFF1010E0u);
  linear->addColorStop(0.7f, 0xFF00E0FFu);
  linear->addColorStop(1, 0xFFFFFFFFu);
  canvas.setFillGradient(linear);
  canvas.beginPath();
  canvas.rect(4, 2, 120, 14);
  canvas.fill();

  CanvasGradient* elliptical = canvas.createEllipticalGradient(32, 36, 16);
  // The rectangle reaches 28 pixels to either side of the centre but the radius is 16. Beyond it
  // the last stop applies, whose alpha is 0, so the background shows there.
  elliptical->addColorStop(0, 0xFFFFFFFFu);
  elliptical->addColorStop(0.5f, 0xC040C0F0u);
  elliptical->addColorStop(1, 0x00202080u);
  canvas.setFillGradient(elliptical);
  canvas.beginPath();
  canvas.rect(4, 20, 56, 32);
  canvas.fill();

  // A start angle of -90 degrees puts the seam at the top. The first and last stops share one
  // colour, so the seam is not visible.
  CanvasGradient* angular = canvas.createAngularGradient(-kPi / 2, 96, 36);
  angular->addColorStop(0, 0xFFFF4040u);
  angular->addColorStop(0.33f, 0xFF40FF40u);
  angular->addColorStop(0.67f, 0xFF4040FFu);
  angular->addColorStop(1, 0xFFFF4040u);
  canvas.setFillGradient(angular);
  canvas.fillCircle(96, 36, 15);
  canvas.destroy();
  expectMatchesGolden(image.view(), "gradient_strip.png");
}

}  // namespace
}  // namespace vexel::canvas
