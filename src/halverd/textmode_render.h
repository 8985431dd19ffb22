#pragma once
// Pixel helpers of the console renderer.
#include <cstdint>

namespace halverd {

// Size 1 to 63 (kMaxBlurKernel). Weight k receives the Gaussian's mass over [k - size / 2, k - size / 2 + 1], normalised
// to a sum of 1; erf is the Abramowitz-Stegun 7.1.26 approximation.
void makeGaussianKernel(int32_t size, double sigma, double mean, float* weights);

// In place on rows of four bytes: R, G, B, A to Y, Cb, Cr, A and back (BT.601 studio
// range for Y and Cb, full-range coefficients for Cr; 13-bit fixed point on the way back).
void rgbToYCbCrRow(const uint8_t* rgba, uint8_t* ycbcr, int32_t count);
void yCbCrToRgbRow(const uint8_t* ycbcr, uint8_t* rgba, int32_t count);

}  // namespace halverd
