#pragma once
// Test-only JPEG fixtures: images encoded, decoded and transcoded with libjpeg.
#include <cstdint>
#include <vector>

#include <cstdio>
#include <jpeglib.h>

namespace jpegtest {

struct Image {
  int width = 0, height = 0, components = 0;
  std::vector<uint8_t> pixels;  // rows of width x components bytes
};

// Smooth gradients with some texture; flatChroma keeps one colour under varying brightness.
Image makeImage(int width, int height, int components, uint32_t seed, bool flatChroma = false);

struct EncodeOptions {
  int quality = 85;
  int hSampling = 1, vSampling = 1;  // of the luma component
  bool progressive = false;          // the library's standard progression
  std::vector<jpeg_scan_info> scans; // a scan script of one's own
  bool optimize = false;
  bool rgb = false;          // colour stored as R, G, B (no JFIF, components named R, G, B)
  bool adobeMarker = true;   // with rgb: say so in an Adobe segment too
  int restartInterval = 0;  // MCUs
  bool jfif = true;
  int densityUnit = 1, xDensity = 72, yDensity = 72;
  std::vector<uint8_t> app1;  // written after the JFIF segment when not empty
};

std::vector<uint8_t> encode(const Image& image, const EncodeOptions& options);
// Accurate integer IDCT, no fancy upsampling; grey stays grey, colour becomes RGB.
Image decodeReference(const std::vector<uint8_t>& file);
// The same coefficients written again with other scan, table and restart settings.
std::vector<uint8_t> transcode(const std::vector<uint8_t>& file, const EncodeOptions& options);

}  // namespace jpegtest
