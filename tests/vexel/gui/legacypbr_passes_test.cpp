/*
 * Checks the lighting passes one at a time against hand-computed numbers, then the math they rest
 * on. A typical test fills uniform maps, enables the normal pass and the one under test, lights
 * the image as a single tile and reads worker 0's accumulator, normal or curvature buffer. Two
 * tests call a pass's render directly with a context they fill themselves. The math tests hold the
 * scalar forms against the C library or known values, then demand the same bits from the four- and
 * eight-lane forms.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "vexel/core/cpu.h"
#include "vexel/core/object.h"
#include "vexel/gui/emissivedither_table.h"
#include "vexel/gui/legacypbr.h"
#include "vexel/gui/pbrmath.h"
#include "vexel/gui/pbrsampling.h"
#include "pbr_rig.h"

namespace vexel::gui {
namespace {

// The four channels differ, so a swapped channel changes the result; alpha 40 is the emission. In
// the material red is roughness, green is metal and blue is specular strength.
constexpr RGBA8 kGrey{200, 100, 50, 40};
constexpr RGBA8 kPlainMaterial{128, 0, 128, 0};

// The image is one tile starting at (0, 0), so image coordinates and tile-relative buffer
// coordinates are the same in these tests.
struct PassFixture : testing::SingleWorkerRig {
  explicit PassFixture(int32_t size = 32) : SingleWorkerRig(size, kGrey, kPlainMaterial, 30000) {}
};

TEST(PBRPasses, FlatDepthFacesTheViewerWithoutCurvatureOrOcclusionUpToTheEdges) {
  PassFixture f;
  f.only({PBRCompositor::kComputeNormal, PBRCompositor::kAmbientOcclusion});
  f.run();
  // Red 200 must give 200 / 255 * 0.08125, about 0.0637.
  const float amount = 0.08125f;
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      const graphics::RGBf n = f.normal(x, y);
      // Equal depths cancel exactly, so x and y must be true zeros; only the normalised z needs a
      // tolerance.
      ASSERT_EQ(n.r, 0.0f) << x << "," << y;
      ASSERT_EQ(n.g, 0.0f) << x << "," << y;
      ASSERT_NEAR(n.b, 1.0f, 1e-6f) << x << "," << y;
      ASSERT_EQ(f.curvature(x, y), 0.0f) << x << "," << y;
      const graphics::RGBAf a = f.acc(x, y);
      ASSERT_NEAR(a.r, 200 / 255.0f * amount, 1e-6f);
      ASSERT_NEAR(a.g, 100 / 255.0f * amount, 1e-6f);
      ASSERT_NEAR(a.b, 50 / 255.0f * amount, 1e-6f);
      ASSERT_NEAR(a.a, 40 / 255.0f * amount, 1e-6f);  // the emission rides along unread
    }
}

TEST(PBRPasses, NormalTiltsAwayFromRisingDepthAndCurvatureSeesTheKink) {
  PassFixture f;
  // Depth rises by 1000 per column from column 16 on: a ramp with a kink at 15..16.
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) f.maps.depth.level(0).at(x, y) = L16(20000 + 1000 * std::max(0, x - 15));
  f.only({PBRCompositor::kComputeNormal});
  f.run();
  // Column 20 is inside the ramp, clear of both the kink and the image edge, so its whole
  // neighbourhood has the same slope.
  const graphics::RGBf ramp = f.normal(20, 10);
  EXPECT_LT(ramp.r, 0.0f);  // higher to the right: the surface faces left
  EXPECT_NEAR(ramp.g, 0.0f, 1e-6f);
  // gx = 2 (a + b + a) * 1000 / 4655
  const float gx = 2 * (0.03660695f * 2 + 0.11811553f) * 1000 / 4655.0f;
  // The normal is (-gx, 0, 0.38265884) normalised: gx is about 0.0822 and the length about 0.3914,
  // which gives -0.210.
  EXPECT_NEAR(ramp.r, -gx / std::sqrt(gx * gx + 0.38265884f * 0.38265884f), 1e-5f);
  // Equal steps cancel in a second difference. Around column 15 the depths 20000, 20000 and 21000
  // leave 1000 in each row instead.
  EXPECT_EQ(f.curvature(20, 10), 0.0f);  // straight ramp
  // At the kink Dxx = 3 * 1000.
  EXPECT_NEAR(f.curvature(15, 10), (3000 / 256.0f) * (3000 / 256.0f), 1e-3f);
}

TEST(PBRPasses, ObliqueLightIsFullOnTheOpenPlaneHalvedByAHillAndGoneInADeepPit) {
  PassFixture f;
  // The pit lies at 14630, which is 15370 below the plane around it and so past the 15360 that
  // counts as full shadow.
  f.maps.depth.level(0).at(16, 16) = 30000 - 15370;  // every diagonal neighbour at least 15360 above the line
  // (11, 19) is the up-right diagonal neighbour of (10, 20). Taking off the 1 leaves 7680, and
  // 7680 / 15360 is the 0.5 in halfShadowed below.
  f.maps.depth.level(0).at(11, 19) = 30000 + 1 + 7680;  // halfway to full shadow for (10, 20)
  f.only({PBRCompositor::kComputeNormal, PBRCompositor::kObliqueShadowLight});
  f.run();
  const float c = 0.325f;
  for (int32_t x : {0, 5, 31}) {  // row 0 compares with itself; columns clamp at the edges
    const graphics::RGBAf open = f.acc(x, 0);
    EXPECT_NEAR(open.r, 200 / 255.0f * c, 2e-6f) << x;
    EXPECT_NEAR(open.b, 50 / 255.0f * c, 2e-6f) << x;
    EXPECT_EQ(open.a, 0.0f);
  }
  // This comes to about 0.929, so half a shadow from this one neighbour costs roughly 7 percent of
  // the light.
  const float halfShadowed = 1 - 0.18100029f * 0.78f * 0.5f;
  EXPECT_NEAR(f.acc(10, 20).r, 200 / 255.0f * c * halfShadowed, 2e-6f);
  // The neighbours are above the pit on every side, and together they must take the light to
  // exactly 0, not merely close to it or below it.
  const graphics::RGBAf pit = f.acc(16, 16);
  EXPECT_EQ(pit.r, 0.0f);
  EXPECT_EQ(pit.g, 0.0f);
  EXPECT_EQ(pit.b, 0.0f);
}

TEST(PBRPasses, DirectionalLightOppositeTheNormalDarkens) {
  PassFixture f;
  f.maps.fill(kGrey, {0, 0, 0, 0}, 30000);
  // The flat plane's normal is (0, 0, 1), so this direction gives a dot product of -1, the lowest
  // there is.
  f.compositor.setLight2Direction({0, 0, -1});
  f.only({PBRCompositor::kComputeNormal, PBRCompositor::kDirectionalLight});
  f.run();
  // The dot product is moved to 0..1, then 0.24 is taken off and the rest rescaled by 0.76. A dot
  // product of 1 gives 1, -0.52 gives 0, and -1 gives -0.24 / 0.76.
  const float w = (-1 * 0.5f + 0.5f - 0.24f) / 0.76f;
  EXPECT_NEAR(w, -0.316f, 1e-3f);
  // The expected red is about -0.119: the accumulator keeps negative light, so this pass can
  // darken what others add. Clamping belongs to the final conversion.
  const graphics::RGBAf a = f.acc(3, 7);
  EXPECT_NEAR(a.r, w * 0.481f * 200 / 255.0f, 1e-6f);
  EXPECT_NEAR(a.g, w * 0.481f * 100 / 255.0f, 1e-6f);
  EXPECT_NEAR(a.b, w * 0.481f * 50 / 255.0f, 1e-6f);
}

TEST(PBRPasses, SpecularExponentTableEnds) {
  // The table is ready once the pass is constructed, so no compositor or maps are needed.
  PassSpecularLight pass(1);
  EXPECT_NEAR(pass.exponentTable[0], 548.1f, 0.05f);
  EXPECT_NEAR(pass.exponentTable[255], 2.24f, 1e-6f);
  // Strictly falling means that no two neighbouring entries share an exponent.
  for (int32_t i = 1; i < 256; ++i) ASSERT_LT(pass.exponentTable[i], pass.exponentTable[i - 1]) << i;
}

TEST(PBRPasses, SpecularNeedsSmoothnessAndStrength) {
  struct Case {
    RGBA8 material;
    // The second case works out as 0.5 * 10 * 0.498 * 0.502, about 1.25.
    float k;  // (1 - mG / 2) x 10 x (1 - mR) x mB with the highlight at full strength
  } cases[] = {
      {{0, 0, 255, 0}, 10.0f},
      {{128, 255, 128, 0}, 0.5f * 10 * (1 - 128 / 255.0f) * (128 / 255.0f)},
      {{255, 0, 255, 0}, 0.0f},  // fully rough
      {{0, 0, 0, 0}, 0.0f},      // no specular strength
  };
  for (const Case& c : cases) {
    // A fresh fixture per case keeps one material's light out of the next one's accumulator.
    PassFixture f;
    f.maps.fill(kGrey, c.material, 30000);
    // With N.H = 1 the highlight is 1 whatever the exponent, so k depends on the material factors
    // alone.
    f.compositor.setLight3Direction({0, 0, 1});  // the half vector of the middle pixel is N
    f.only({PBRCompositor::kComputeNormal, PBRCompositor::kSpecularLight});
    f.run();
    const graphics::RGBAf a = f.acc(16, 16);
    // For k = 10 this is about 2.04: light above 1 must survive in the accumulator.
    EXPECT_NEAR(a.r, c.k * 0.26f * 200 / 255, 1e-5f) << int(c.material.r) << "," << int(c.material.b);
    EXPECT_NEAR(a.b, c.k * 0.26f * 50 / 255, 1e-5f) << int(c.material.r) << "," << int(c.material.b);
    EXPECT_EQ(a.a, 0.0f);
    // The tolerance above would let a faint highlight through; a fully rough or strengthless
    // material must add exactly nothing.
    if (c.k == 0.0f) {
      EXPECT_EQ(a.r, 0.0f);
    }
  }
}

// Returns a new object that the test hands to setSkybox and does not release itself.
OwnedImage<RGBA8>* uniformSkybox(RGBA8 colour) {
  auto* sky = createObject<OwnedImage<RGBA8>>();
  sky->setSize(64, 32);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 64; ++x) sky->at(x, y) = colour;
  return sky;
}

TEST(PBRPasses, ReflectionNeedsAMetalAndASkybox) {
  struct Case {
    uint8_t metal;
    bool skybox;
    bool reflects;
  } cases[] = {{255, true, true}, {0, true, false}, {255, false, false}};
  for (const Case& c : cases) {
    PassFixture f;
    // White diffuse makes its factor 1, so the result shows only the sky colour times the
    // reflection amount; roughness is 0.
    f.maps.fill({255, 255, 255, 255}, {0, c.metal, 0, 0}, 30000);
    // The cast relies on kSkyboxReflections being the position of exactly this pass type.
    auto& pass = static_cast<PassSkyboxReflections&>(f.compositor.pass(PBRCompositor::kSkyboxReflections));
    if (c.skybox) pass.setSkybox(uniformSkybox({100, 150, 200, 255}));
    f.only({PBRCompositor::kComputeNormal, PBRCompositor::kSkyboxReflections});
    f.run();
    // For the reflecting case red is 0.52 * 100 / 255, about 0.204. Without a skybox the enabled
    // pass must still run and add nothing.
    const graphics::RGBAf a = f.acc(9, 9);
    if (c.reflects) {
      // A uniform sky reflects its colour at every blur level: mG * amount / 255 * diffuse / 255 * Y.
      EXPECT_NEAR(a.r, 0.52f / 255 * 100, 1e-5f);
      EXPECT_NEAR(a.b, 0.52f / 255 * 200, 1e-5f);
      EXPECT_NEAR(a.a, 0.52f / 255 * 255, 1e-5f);
    } else {
      EXPECT_EQ(a.r, 0.0f);
      EXPECT_EQ(a.a, 0.0f);
    }
  }
}

TEST(PBRPasses, SkyboxBlurLevelRunsToSixWithRoughness) {
  // At zero curvature the logarithm term is lg(1) = 0, so the 4096 has no influence and roughness
  // alone sets the level, 6 / 255 per step.
  EXPECT_EQ(pbr::skyboxBlurLevel(0, 4096.0f, 0.0f), 0.0f);
  EXPECT_NEAR(pbr::skyboxBlurLevel(255, 4096.0f, 0.0f), 6.0f, 1e-6f);
  EXPECT_NEAR(pbr::skyboxBlurLevel(128, 4096.0f, 0.0f), 128 * 6 / 255.0f, 1e-6f);
  // Curvature adds half the piecewise-linear log2 of 1 + texels * K / 100000: lg(2) = 1.
  EXPECT_NEAR(pbr::skyboxBlurLevel(0, 100000.0f, 1.0f), 0.5f, 1e-6f);
  // 1 + 2 = 3 lies halfway between 2 and 4, so the linear form gives 1.5 where the true logarithm
  // is about 1.585.
  EXPECT_NEAR(pbr::skyboxBlurLevel(0, 100000.0f, 2.0f), 0.75f, 1e-6f);  // lg(3) = 1.5
}

TEST(PBRPasses, ClampSpreadsExcessLightAndConverts) {
  // Conversion truncates: 0.5 * 255 = 127.5 becomes 127. Red 2.0 saturates and its excess lifts
  // green and blue to 5. Output alpha is 255 whatever the light's alpha, and a NaN must not spread
  // into the other channels.
  struct Case {
    graphics::RGBAf light;
    RGBA8 expected;
  } cases[] = {
      {{0.5f, 0.5f, 0.5f, 0.3f}, {127, 127, 127, 255}},
      {{1.2f, 1.2f, 1.2f, 0}, {255, 255, 255, 255}},
      {{2.0f, 0, 0, 0}, {255, 5, 5, 255}},
      {{1.0f, 1.0f, 1.0f, 1}, {255, 255, 255, 255}},
      {{-0.5f, -1e30f, -0.0f, 0}, {0, 0, 0, 255}},
      {{NAN, 0.25f, 0, 0}, {0, 63, 0, 255}},  // NaN saturates to 0 instead of undefined
      {{1e30f, 0, 0, 0}, {255, 255, 255, 255}},  // far beyond the integer range
  };
  PassFixture f(8);
  PassClampAndConvertTo8bit& pass =
      static_cast<PassClampAndConvertTo8bit&>(f.compositor.pass(PBRCompositor::kClampAndConvertTo8bit));
  // Only the fields this pass is given here are set; the context holds pointers, so image must
  // outlive the render calls.
  CompositorPassContext context;
  const ImageRef<RGBA8> image = f.maps.finalImage.view();
  context.finalImage = &image;
  context.accumulators = f.compositor.accumulators;
  // Every case once where four pixels convert together and once on its own.
  constexpr int32_t kCases = int32_t(sizeof cases / sizeof cases[0]);
  // The seven columns split into a group of four, 0 to 3, and three singles, 4 to 6. Case 1 lands
  // in columns 1, 3 and 5, case 4 in 4, 6 and 1; without the shift by 4 both would miss one of the
  // two paths.
  for (int32_t shift : {0, 2, 4}) {
    for (int32_t i = 0; i < kCases; ++i) f.compositor.accumulators[0].at((i + shift) % kCases, 0) = cases[i].light;
    pass.render(0, {1, 2, 1 + kCases, 3}, context);  // the accumulator is tile-relative
    for (int32_t i = 0; i < kCases; ++i) {
      // The tile starts at (1, 2), so accumulator column 0 of row 0 lands on image pixel (1, 2).
      const RGBA8 out = image.at(1 + (i + shift) % kCases, 2);
      EXPECT_EQ(out, cases[i].expected) << cases[i].light.r << "," << cases[i].light.g << "," << cases[i].light.b
                                        << " gave " << int(out.r) << "," << int(out.g) << "," << int(out.b) << ","
                                        << int(out.a);
    }
  }
}

TEST(PBRPasses, EmissiveDitherScalesTheCoarsestGlow) {
  EXPECT_EQ(kEmissiveDitherTable[0], 127);
  EXPECT_EQ(kEmissiveDitherTable[11], 250);
  EXPECT_EQ(kEmissiveDitherTable[15], 145);
  int32_t sum = 0, lowest = 255, highest = 0;
  for (uint8_t v : kEmissiveDitherTable) sum += v, lowest = std::min<int32_t>(lowest, v), highest = std::max<int32_t>(highest, v);
  EXPECT_EQ(lowest, 0);
  EXPECT_EQ(highest, 254);
  // A mean near 127 keeps the average scale 1 + (D - 127.5) * 0.003 close to 1, so dithering
  // hardly changes the overall brightness.
  EXPECT_NEAR(sum / 256.0, 127, 1);

  // Only level 5 glows, uniformly, so each pixel gets 0.00134 x D x glow.
  PassFixture f(64);
  f.maps.fill({0, 0, 0, 0}, kPlainMaterial, 30000);
  // Levels must be derived before level 5 is painted. For the same reason the test calls light
  // instead of run, which would regenerate the levels and wipe the glow.
  f.maps.regenerate();
  const RGBA8 glow{200, 100, 40, 80};
  OwnedImage<RGBA8>& level5 = f.maps.diffuse.level(5);
  for (int32_t y = 0; y < level5.height; ++y)
    for (int32_t x = 0; x < level5.width; ++x) level5.at(x, y) = glow;
  f.only({PBRCompositor::kEmissiveContribution});
  f.light({0, 0, 64, 64});
  struct Case {
    uint8_t dither;
    float scale;
  } cases[] = {{0, 0.6175f}, {254, 1.3795f}, {127, 0.9985f}};
  for (const Case& c : cases) {
    // The search has no bound, so each dither value in cases must occur in the table.
    int32_t index = 0;
    while (kEmissiveDitherTable[index] != c.dither) ++index;
    // The table is indexed by column first: entry 11 belongs to pixel (0, 11), not (11, 0).
    const graphics::RGBAf a = f.acc(index / 16, index % 16);
    EXPECT_NEAR(a.r / (0.00134f * 200), c.scale, 1e-5f) << int(c.dither);
    EXPECT_NEAR(a.a / (0.00134f * 80), c.scale, 1e-5f) << int(c.dither);
  }
}

// The pass's tile-wise bicubic and four-channel arithmetic against the plain per-pixel
// formula on Mipmap::sampleCubic, bit for bit, for tiles that fit its row cache and one that
// does not.
TEST(PBRPasses, EmissionEqualsThePerPixelFormula) {
  PassFixture f(96);
  uint32_t state = 12345;
  for (int32_t y = 0; y < 96; ++y)
    for (int32_t x = 0; x < 96; ++x) {
      // Unsigned overflow wraps, so the noise is the same on every run and platform.
      state = state * 1664525u + 1013904223u;
      f.maps.diffuse.level(0).at(x, y) = {uint8_t(state >> 24), uint8_t(state >> 16), uint8_t(state >> 8),
                                           uint8_t((x * 7 + y * 3) & 255)};
    }
  f.maps.regenerate();
  f.only({PBRCompositor::kEmissiveContribution});
  PassEmissiveContribution& pass =
      static_cast<PassEmissiveContribution&>(f.compositor.pass(PBRCompositor::kEmissiveContribution));
  // Holds the 96 x 96 tile, which is larger than the 64 x 64 tiles the rig's compositor is sized
  // for.
  OwnedImage<graphics::RGBAf> big;
  big.setSize(96, 96);
  CompositorPassContext context;
  context.diffuse = &f.maps.diffuse;
  // One buffer, for worker 0; the image list is attached two lines further down, and render is
  // called with index 0 to match.
  context.accumulators = {1, nullptr};
  OwnedImage<graphics::RGBAf>* buffers[1] = {&big};
  context.accumulators.images = buffers;
  // The second tile starts off the 16-pixel dither grid and ends at the far image edges, the third
  // is a single pixel.
  const IntRect tiles[] = {{0, 0, 64, 64}, {37, 50, 96, 96}, {5, 3, 6, 4}, {0, 0, 96, 96}};
  for (const IntRect& tile : tiles) {
    // The buffer is reused, so each tile starts from zero light.
    for (int32_t y = 0; y < 96; ++y)
      for (int32_t x = 0; x < 96; ++x) big.at(x, y) = {0, 0, 0, 0};
    pass.render(0, tile, context);
    for (int32_t y = tile.y0; y < tile.y1; ++y)
      for (int32_t x = tile.x0; x < tile.x1; ++x) {
        float sum[4] = {0, 0, 0, 0};
        // Levels 1 to 3 are sampled bilinearly, 4 and 5 with the cubic, and only level 5 is
        // dithered.
        for (int32_t l = 1; l <= 3; ++l) {
          const OwnedImage<RGBA8>& level = f.maps.diffuse.level(l);
          const pbr::BilinearAxis ax = pbr::bilinearAxis(x, pbr::kLevelScale[l], level.width);
          const pbr::BilinearAxis ay = pbr::bilinearAxis(y, pbr::kLevelScale[l], level.height);
          const RGBA8 p00 = level.at(ax.i0, ay.i0), p10 = level.at(ax.i1, ay.i0), p01 = level.at(ax.i0, ay.i1),
                      p11 = level.at(ax.i1, ay.i1);
          sum[0] += pbr::bilinear(p00.r, p10.r, p01.r, p11.r, ax.t, ay.t);
          sum[1] += pbr::bilinear(p00.g, p10.g, p01.g, p11.g, ax.t, ay.t);
          sum[2] += pbr::bilinear(p00.b, p10.b, p01.b, p11.b, ax.t, ay.t);
          sum[3] += pbr::bilinear(p00.a, p10.a, p01.a, p11.a, ax.t, ay.t);
        }
        const graphics::RGBAf c4 = f.maps.diffuse.sampleCubic(4, x + 0.5f, y + 0.5f);
        const graphics::RGBAf c5 = f.maps.diffuse.sampleCubic(5, x + 0.5f, y + 0.5f);
        // The dither index uses image coordinates, so the pattern runs on across tile borders:
        // pixel (37, 50) takes entry 5 * 16 + 2 = 82 in whichever tile it falls.
        const float d = 1.0f + (float(kEmissiveDitherTable[(x % 16) * 16 + y % 16]) - 127.5f) * 0.003f;
        const graphics::RGBAf a = big.at(x - tile.x0, y - tile.y0);
        // Exact equality holds only for this order of additions, since float addition is not
        // associative.
        ASSERT_EQ(a.r, 0.00134f * (sum[0] + c4.r + d * c5.r)) << x << "," << y;
        ASSERT_EQ(a.g, 0.00134f * (sum[1] + c4.g + d * c5.g)) << x << "," << y;
        ASSERT_EQ(a.b, 0.00134f * (sum[2] + c4.b + d * c5.b)) << x << "," << y;
        ASSERT_EQ(a.a, 0.00134f * (sum[3] + c4.a + d * c5.a)) << x << "," << y;
      }
  }
}

TEST(PBRMath, ExpAndLogFollowTheReference) {
  // The sweep starts at -87 because a little further down the true result drops below the smallest
  // normal float.
  for (float x = -87.0f; x <= 88.37f; x += 0.0137f) {
    const float e = pbr::expLimited(x);
    ASSERT_NEAR(e / std::exp(double(x)), 1.0, 4e-7) << x;
  }
  EXPECT_EQ(pbr::expLimited(-88.37626f), 0.0f);  // below the smallest normal: flushed
  EXPECT_EQ(pbr::expLimited(0.0f), 1.0f);
  for (float x = 0.001f; x <= 1.0f; x *= 1.0037f) {
    const double reference = std::log(double(x));
    // The logarithm goes to 0 as x nears 1, where a purely relative tolerance would shrink to
    // nothing.
    ASSERT_NEAR(pbr::logPositive(x), reference, 1e-7 + 1e-7 * std::fabs(reference)) << x;  // about one float step
  }
  EXPECT_EQ(pbr::logPositive(1.0f), 0.0f);
  EXPECT_EQ(pbr::log2Linear(1.0f), 0.0f);
  // Exact at powers of two and linear between them: 3 = 2 * 1.5 gives 1 + 0.5, and 0.75 = 0.5 *
  // 1.5 gives -1 + 0.5.
  EXPECT_EQ(pbr::log2Linear(3.0f), 1.5f);
  EXPECT_EQ(pbr::log2Linear(0.75f), -0.5f);
}

TEST(PBRMath, FourLaneFormsGiveTheScalarBits) {
  // Comparing bytes tells -0 from +0, which == would not.
  auto same = [](float a, float b) { return std::memcmp(&a, &b, 4) == 0; };
  for (float x = -88.37626f; x <= 88.37626f; x += 0.00731f) {
    // The lanes hold different values, so a result in the wrong lane is noticed.
    const float lanes[4] = {x, -x, x * 0.5f, x * 0.01f};
    float out[4];
    _mm_storeu_ps(out, pbr::expLimited4(_mm_loadu_ps(lanes)));
    for (int32_t i = 0; i < 4; ++i) ASSERT_TRUE(same(out[i], pbr::expLimited(lanes[i]))) << lanes[i];
  }
  for (float x = 0.001f; x <= 1.5f; x *= 1.00013f) {
    const float lanes[4] = {x, x * 1.0001f, std::min(1.0f, x * 3), 0.001f};
    float out[4];
    _mm_storeu_ps(out, pbr::logPositive4(_mm_loadu_ps(lanes)));
    for (int32_t i = 0; i < 4; ++i) ASSERT_TRUE(same(out[i], pbr::logPositive(lanes[i]))) << lanes[i];
  }
  // The added 0.37 gets k off zero; growth by 1 percent then covers the range up to 5e6 in about
  // 1200 steps.
  for (float k = 0.0f; k < 5e6f; k = k * 1.01f + 0.37f) {
    const float curvature[4] = {k, k * 0.5f, k + 1, 0};
    const float roughness[4] = {0, 255, 128, 17};
    float out[4];
    _mm_storeu_ps(out, pbr::skyboxBlurLevel4(_mm_loadu_ps(roughness), 8192.0f, _mm_loadu_ps(curvature)));
    for (int32_t i = 0; i < 4; ++i)
      ASSERT_TRUE(same(out[i], pbr::skyboxBlurLevel(uint8_t(roughness[i]), 8192.0f, curvature[i]))) << curvature[i];
  }
}

// The eight-lane forms, where the processor runs them.
__attribute__((target("avx2"))) void expLog8(const float* in, float* exps, float* logs) {
  // The first eight inputs are exponents, the next eight are arguments for the logarithm.
  _mm256_storeu_ps(exps, pbr::expLimited8(_mm256_loadu_ps(in)));
  _mm256_storeu_ps(logs, pbr::logPositive8(_mm256_loadu_ps(in + 8)));
}

// The attribute allows AVX2 instructions in this function alone, and plain pointers keep 256-bit
// values out of the test body. Callers must check the processor first.
__attribute__((target("avx2"))) void blurLevel8(const float* roughness, const float* curvature, float* out) {
  _mm256_storeu_ps(out, pbr::skyboxBlurLevel8(_mm256_loadu_ps(roughness), 8192.0f, _mm256_loadu_ps(curvature)));
}

TEST(PBRMath, EightLaneFormsGiveTheScalarBits) {
  // Has to come before the first eight-lane call, which would be an illegal instruction on a
  // processor without AVX2.
  if (cpu::simdLevel() != cpu::SimdLevel::Avx2) GTEST_SKIP() << "no AVX2 here";
  auto same = [](float a, float b) { return std::memcmp(&a, &b, 4) == 0; };
  // Exponents over the whole limited range (flushed results included), logarithms of
  // cosines from the smallest the specular pass gives up to 1 and beyond.
  float x = -88.37626f, c = 0.001f;
  // Runs until both sweeps are done. The logarithms need about 56000 rounds and the exponents
  // about 24000; the min calls below hold a finished sweep at its upper limit.
  while (x <= 88.37626f || c <= 1.5f) {
    float in[16], exps[8], logs[8];
    for (int32_t i = 0; i < 8; ++i) {
      // Seven lane steps of 0.00093 stay just under the round's step of 0.00731, so the lanes fill
      // the gap between rounds.
      in[i] = std::min(88.37626f, x + float(i) * 0.00093f);
      in[8 + i] = std::min(1.5f, c * (1.0f + float(i) * 0.00001f));
    }
    expLog8(in, exps, logs);
    for (int32_t i = 0; i < 8; ++i) {
      ASSERT_TRUE(same(exps[i], pbr::expLimited(in[i]))) << in[i];
      ASSERT_TRUE(same(logs[i], pbr::logPositive(in[8 + i]))) << in[8 + i];
    }
    x += 0.00731f;
    c *= 1.00013f;
  }
  // Both ends of the byte range are included, and whole numbers make the cast to uint8_t below
  // exact.
  const float roughness[8] = {0, 255, 128, 17, 1, 254, 42, 43};
  for (float k = 0.0f; k < 5e6f; k = k * 1.01f + 0.37f) {
    const float curvature[8] = {k, k * 0.5f, k + 1, 0, k * 0.01f, k * 3, k + 0.5f, k * 0.9f};
    float out[8];
    blurLevel8(roughness, curvature, out);
    for (int32_t i = 0; i < 8; ++i)
      ASSERT_TRUE(same(out[i], pbr::skyboxBlurLevel(uint8_t(roughness[i]), 8192.0f, curvature[i]))) << curvature[i];
  }
}

}  // namespace
}  // namespace vexel::gui
