/*
 * Checks the filter kernels as plain functions of distance, then the lookup that gives a kernel
 * and a support for a filter number. Two tests walk kAdded, and its first four rows must stay the
 * lanczos ones, since the second test picks them by index. The later tests compare with fixed
 * values, look for jumps between the pieces of a kernel, and expect a null kernel for numbers that
 * have none.
 */
#include "vexel/graphics/resize_kernels.h"

#include <gtest/gtest.h>

namespace vexel::graphics {
namespace {

using Kernel = float (*)(float);

struct Named {
  const char* name;
  Kernel kernel;
  float extent;  // zero from here on
};
const Named kAdded[] = {
    {"lanczos2", kernels::lanczos2, 2.0f},
    {"lanczos2.5", kernels::lanczos2point5, 2.5f},
    {"lanczos3", kernels::lanczos3, 3.0f},
    {"lanczos4", kernels::lanczos4, 4.0f},
    {"quadratic B-spline", kernels::quadraticBSpline, 1.5f},
    {"MKS2013 blend", kernels::mks2013Blend, 2.5f},
    {"MKS2013", kernels::mks2013, 2.5f},
    {"MKS2021", kernels::mks2021, 4.5f},
};

TEST(ResizeKernels, AreEvenAndVanishBeyondTheirExtent) {
  for (const Named& k : kAdded) {
    // A step of 1/16 adds up exactly in binary, so x lands on 2.5 or 4.5 itself and the extent is
    // tested at its very edge.
    for (float x = 0.0f; x < 6.0f; x += 0.0625f) {
      ASSERT_EQ(k.kernel(x), k.kernel(-x)) << k.name << " at " << x;
      if (x >= k.extent) {
        ASSERT_EQ(k.kernel(x), 0.0f) << k.name << " at " << x;
      }
    }
  }
}

TEST(ResizeKernels, LanczosIsOneAtZeroAndZeroAtTheIntegers) {
  for (int i = 0; i < 4; ++i) {
    const Named& k = kAdded[i];
    EXPECT_EQ(k.kernel(0.0f), 1.0f) << k.name;
    // A float sine at a multiple of pi is rarely exactly 0, hence the tolerance. For the extent
    // 2.5 the loop stops after 2.
    for (float x = 1.0f; x <= k.extent; x += 1.0f) EXPECT_NEAR(k.kernel(x), 0.0f, 1e-6f) << k.name << " at " << x;
  }
  EXPECT_EQ(kernels::lanczos2(2.0f), 0.0f);
  EXPECT_NEAR(kernels::lanczos3(0.5f), 0.6079271f, 1e-6f);  // 3 sin(pi/2) sin(pi/6) / (pi/2)^2
}

TEST(ResizeKernels, SplinesAndMagicKernelsAtTheirPoints) {
  struct Case {
    Kernel kernel;
    float x, expected;
  };
  // Values just below a break and at it must agree: the B-spline's middle piece 0.75 - x^2 gives
  // 0.5 at 0.5, where the outer piece takes over.
  const Case cases[] = {
      {kernels::quadraticBSpline, 0.0f, 0.75f},   {kernels::quadraticBSpline, 0.5f, 0.5f},
      {kernels::quadraticBSpline, 0.4999999f, 0.5f}, {kernels::quadraticBSpline, 1.0f, 0.125f},
      {kernels::mks2013, 0.0f, 1.0625f},          {kernels::mks2013, 0.5f, 0.625f},
      {kernels::mks2013, 0.4999999f, 0.625f},     {kernels::mks2013, 1.0f, 0.0f},
      {kernels::mks2013, 1.5f, -0.125f},          {kernels::mks2013, 1.4999999f, -0.125f},
      {kernels::mks2013, 2.5f, 0.0f},             {kernels::mks2013Blend, 0.0f, 1.01875f},
      {kernels::mks2021, 0.0f, 577.0f / 576.0f},  {kernels::mks2021, 4.5f, 0.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.kernel(c.x), c.expected, 2e-6f) << c.x;
  // Over a step of 1e-4 the value may move by 1e-3, which allows a slope of 10 but catches a
  // larger jump.
  for (float b : {0.5f, 1.5f, 2.5f, 3.5f, 4.5f})
    EXPECT_NEAR(kernels::mks2021(b - 1e-4f), kernels::mks2021(b), 1e-3f) << "MKS2021 jumps at " << b;
}

TEST(ResizeKernels, TableAndDefaultChoice) {
  // The argument is the scale, output over input: below 1 shrinks, above 1 enlarges.
  EXPECT_EQ(defaultResizeFilter(0.5), ResizeFilter::mitchell);
  EXPECT_EQ(defaultResizeFilter(1.0), ResizeFilter::pointSample);
  EXPECT_EQ(defaultResizeFilter(1.25), ResizeFilter::catmullRom);
  EXPECT_EQ(resizeKernel(ResizeFilter::defaultChoice).kernel, nullptr);
  EXPECT_EQ(resizeKernel(ResizeFilter::custom).kernel, nullptr);
  EXPECT_EQ(resizeKernel(-1).kernel, nullptr);
  EXPECT_EQ(resizeKernel(16).kernel, nullptr);
  struct Support {
    int32_t filter;
    float support;
  };
  const Support supports[] = {{2, 1}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 3}, {8, 3},
                              {9, 4}, {10, 3}, {11, 3}, {12, 3}, {13, 5}, {14, 0.5f}};
  for (const Support& s : supports) {
    const ResizeKernel k = resizeKernel(s.filter);
    ASSERT_NE(k.kernel, nullptr) << s.filter;
    EXPECT_EQ(k.support(0.5f, nullptr), s.support) << s.filter;
  }
  // The table reaches the added kernels themselves.
  EXPECT_EQ(resizeKernel(ResizeFilter::mks2021).kernel(1.25f, 0.5f, nullptr), kernels::mks2021(1.25f));
  // Distance -0.75 must give the value at 0.75, and the scale passed here is 1.0 where the line
  // above has 0.5: neither may alter the result.
  EXPECT_EQ(resizeKernel(ResizeFilter::lanczos3).kernel(-0.75f, 1.0f, nullptr), kernels::lanczos3(0.75f));
}

}  // namespace
}  // namespace vexel::graphics
