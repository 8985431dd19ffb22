#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "halverd/one_pole_smoother.h"
#include "halverd/silence_gate.h"

namespace halverd {
namespace {

TEST(OnePoleSmoother, SnapsToFirstTargetThenGlidesWith40msConstant) {
  OnePoleSmoother s;
  s.reset(48000.0f);
  EXPECT_TRUE(std::isnan(s.value()));
  EXPECT_EQ(s.coefficient(), float(1.0 - std::exp(-1.0 / (0.039999999105930328 * 48000.0))));
  EXPECT_EQ(s.next(0.25f), 0.25f);
  // After one time constant (40 ms) a step has covered 1 - 1/e of the way.
  float v = 0;
  for (int i = 0; i < 1920; ++i) v = s.next(1.25f);
  EXPECT_NEAR(v, 0.25f + (1.0f - std::exp(-1.0f)), 1e-3);
  s.reset(48000.0f);
  EXPECT_TRUE(std::isnan(s.value()));
}

TEST(SilenceGate, LimitIsSixtySecondsAndStartsClosed) {
  SilenceGate g;
  g.reset(44100.0);
  EXPECT_EQ(g.limit(), 2646000);
  EXPECT_EQ(g.count(), 2646000);
  const float zeros[4] = {0.0f, -0.0f, 0.0f, 0.0f};
  EXPECT_TRUE(g.skipChunk(zeros, zeros, 4));
  EXPECT_TRUE(g.skipChunk(zeros, zeros, 0));
}

TEST(SilenceGate, SoundReopensAndSilenceClosesAfterTheLimit) {
  SilenceGate g;
  g.reset(10.0);  // limit of 600 samples
  const float zeros[100] = {};
  float sound[100] = {};
  sound[99] = std::numeric_limits<float>::quiet_NaN();  // NaN is sound
  EXPECT_FALSE(g.skipChunk(zeros, sound, 100));
  EXPECT_EQ(g.count(), 0);
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(g.skipChunk(zeros, zeros, 100)) << i;
  EXPECT_EQ(g.count(), 600);
  EXPECT_TRUE(g.skipChunk(zeros, zeros, 100));
  sound[99] = 1e-30f;
  EXPECT_FALSE(g.skipChunk(sound, zeros, 100));
}

}  // namespace
}  // namespace halverd
