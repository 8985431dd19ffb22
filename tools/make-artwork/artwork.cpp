/*
 * Makes the editor's artwork files in memory. The panel is drawn once into a surface of float
 * channels at twice the design size, and these channels are then reduced to integer colour,
 * emissive, material and depth maps, each encoded into its own file. The skybox, logo and wave
 * menu are drawn separately. On request the same pixel buffers are also turned into RGBA previews,
 * which happens after encoding because some of the buffers are moved away there.
 */
#include "artwork.h"

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "emblems.h"
#include "halverd/editor_layout.h"
#include "panel.h"
#include "qoix_encoder.h"
#include "skybox.h"
#include "sqz_encoder.h"
#include "surface.h"
#include "tinct/codecs/sqz_format.h"
#include "tinct/codecs/sqz_scan.h"
#include "vexel/graphics/font.h"

namespace artwork {
namespace {

using vexel::graphics::OwnedImage;
using vexel::graphics::RGBA8;

// Map pixels per design pixel in each direction, so a map has four times as many pixels as the
// design has.
constexpr int32_t kMapScale = 2;
// Turns elevation into a 16-bit depth. The range is used up at 65535 / 4655, an elevation of about
// 14.08; anything higher is clamped.
constexpr float kDepthPerPixel = 4655.0f;

// Clamps first, so that values outside 0 to 1 cannot wrap around in the byte, then rounds to
// nearest: 0.5 gives 128.
uint8_t toByte(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Expects tightly packed RGB rows of w * 3 bytes. The result is empty when the encoder reports
// anything but success.
std::vector<uint8_t> encodeSqzColour(const std::vector<uint8_t>& rgb, int32_t w, int32_t h) {
  tinct::encode::SqzEncodeOptions options;
  options.colourMode = tinct::codecs::kSqzYCoCgR;
  options.levels = uint32_t(tinct::codecs::sqzMaxLevels(uint64_t(w), uint64_t(h)));
  options.scanOrder = tinct::codecs::kSqzScanSerpentineTiles;  // the smallest file, as fast to decode
  vexel::Vec<uint8_t> out;
  if (tinct::encode::encodeSQZ(rgb.data(), uint64_t(w), uint64_t(h), uint64_t(w) * 3, options, out) !=
      tinct::encode::kSqzEncoded)
    return {};
  return std::vector<uint8_t>(out.data(), out.data() + out.size());
}

// The type behind samples has to fit bitDepth: the callers here pass bytes for 8 bits and uint16_t
// for 10.
std::vector<uint8_t> encodeQoix(const void* samples, int32_t w, int32_t h, int channels, int bitDepth) {
  tinct::encode::QoixOptions options;
  options.channels = channels;
  options.bitDepth = bitDepth;
  return tinct::encode::encodeQoix(samples, uint32_t(w), uint32_t(h), options);
}

// A baseline JPEG of 8-bit RGB rows.
std::vector<uint8_t> encodeJpeg(const std::vector<uint8_t>& rgb, int32_t w, int32_t h, int quality) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  // The library's standard error manager ends the process on a fatal error, which is why the calls
  // below have no results to check.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer the library allocates one and enlarges it as needed. Pointer and size are
  // final only after jpeg_finish_compress, and the memory stays the caller's to free.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(w);
  info.image_height = JDIMENSION(h);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that is set before; they also reset the
  // quality, so that is set after.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // The library's row type is not const, though compression only reads the row. next_scanline is
    // advanced by jpeg_write_scanlines, which keeps the loop going.
    JSAMPROW row = const_cast<uint8_t*>(&rgb[size_t(info.next_scanline) * size_t(w) * 3]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

// A picture drawn by the canvas into a cleared RGBA8 image.
template <typename Draw>
std::vector<uint8_t> drawRGBA(int32_t w, int32_t h, Draw draw) {
  OwnedImage<RGBA8> image;
  image.setSize(w, h);
  // Clears by pitch, since a row of the image may be longer than its pixels. The copy below goes
  // row by row to leave such padding out, as the encoders are given packed rows.
  std::memset(image.pixels, 0, size_t(image.pitch) * size_t(h));
  draw(image.view());
  std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
  for (int32_t y = 0; y < h; ++y) std::memcpy(&rgba[size_t(y) * size_t(w) * 4], image.row(y), size_t(w) * 4);
  return rgba;
}

// Does nothing without a list. The pixels are taken by value, so that a caller can move a buffer
// in instead of copying it.
void addPreview(std::vector<Preview>* previews, const char* name, int32_t w, int32_t h,
                std::vector<uint8_t> rgba) {
  if (previews) previews->push_back({name, w, h, std::move(rgba)});
}

}  // namespace

std::vector<ArtworkFile> makeArtwork(size_t fontLength, const void* fontData, std::vector<Preview>* previews) {
  const int32_t w = halverd::layout::kDesignWidth * kMapScale, h = halverd::layout::kDesignHeight * kMapScale;
  Surface surface(w, h);
  surface.scale = float(kMapScale);
  vexel::graphics::Font font(fontLength, fontData);
  drawPanel(surface, font);

  const size_t n = size_t(w) * size_t(h);
  std::vector<uint8_t> colour(n * 3), emissive(n * 3), material(n * 4);
  std::vector<uint16_t> depth(n);
  for (size_t i = 0; i < n; ++i) {
    colour[i * 3] = toByte(surface.red[i]);
    colour[i * 3 + 1] = toByte(surface.green[i]);
    colour[i * 3 + 2] = toByte(surface.blue[i]);
    // Emission is a single strength per pixel, written alike to all three channels, so the map is
    // grey.
    std::fill_n(&emissive[i * 3], 3, toByte(surface.emission[i]));
    material[i * 4] = toByte(surface.roughness[i]);
    material[i * 4 + 1] = toByte(surface.metalness[i]);
    material[i * 4 + 2] = toByte(surface.specular[i]);
    material[i * 4 + 3] = 255;
    // Clamped at 16 bits, then reduced to the 10 bits of the depth file. An elevation of 7 gives
    // 32585, and 32585 * 1023 / 65535 rounds to 509.
    const float depth16 = std::clamp(surface.elevation[i] * kDepthPerPixel, 0.0f, 65535.0f);
    depth[i] = uint16_t(depth16 * 1023.0f / 65535.0f + 0.5f);
  }

  std::vector<ArtworkFile> files;
  files.push_back({"basecolor.sqz", encodeSqzColour(colour, w, h)});
  files.push_back({"emissive.qoix", encodeQoix(emissive.data(), w, h, 3, 8)});
  files.push_back({"material.qoix", encodeQoix(material.data(), w, h, 4, 8)});
  // The bit depth of 10 matches the range of 0 to 1023 computed above; changing one requires
  // changing the other.
  files.push_back({"depth.qoix", encodeQoix(depth.data(), w, h, 1, 10)});

  const std::vector<uint8_t> sky = drawSkybox();
  files.push_back({"skybox.jpg", encodeJpeg(sky, kSkyboxWidth, kSkyboxHeight, 92)});

  std::vector<uint8_t> logo = drawRGBA(kLogoWidth, kLogoHeight, drawLogo);
  files.push_back({"logo.qoix", encodeQoix(logo.data(), kLogoWidth, kLogoHeight, 4, 8)});
  std::vector<uint8_t> waves = drawRGBA(kWaveMenuWidth, kWaveMenuHeight, drawWaveMenu);
  files.push_back({"wavemenu.qoix", encodeQoix(waves.data(), kWaveMenuWidth, kWaveMenuHeight, 4, 8)});

  if (previews) {
    // Builds an opaque RGBA picture of the panel's size. The function passed in writes the first
    // three bytes of pixel i, and alpha is set afterwards.
    auto expand = [&](auto channel) {
      std::vector<uint8_t> rgba(n * 4);
      for (size_t i = 0; i < n; ++i) {
        channel(i, &rgba[i * 4]);
        rgba[i * 4 + 3] = 255;
      }
      return rgba;
    };
    addPreview(previews, "basecolor", w, h, expand([&](size_t i, uint8_t* p) { std::memcpy(p, &colour[i * 3], 3); }));
    addPreview(previews, "emissive", w, h, expand([&](size_t i, uint8_t* p) { std::memcpy(p, &emissive[i * 3], 3); }));
    addPreview(previews, "material", w, h, expand([&](size_t i, uint8_t* p) { std::memcpy(p, &material[i * 4], 3); }));
    // Depth stretched over the range the panel uses, so that small steps show.
    addPreview(previews, "depth", w, h, expand([&](size_t i, uint8_t* p) {
                 // Depth 200 and below shows black, 300 shows 200, and from 328 on it is white.
                 // The subtraction is done in signed numbers so that small depths go negative and
                 // clamp to 0.
                 std::fill_n(p, 3, uint8_t(std::clamp((int32_t(depth[i]) - 200) * 2, 0, 255)));
               }));
    std::vector<uint8_t> skyRgba(size_t(kSkyboxWidth) * kSkyboxHeight * 4);
    // The sky has its own size, so expand, which counts the panel's pixels, cannot be used for it.
    for (size_t i = 0; i < size_t(kSkyboxWidth) * kSkyboxHeight; ++i) {
      std::memcpy(&skyRgba[i * 4], &sky[i * 3], 3);
      skyRgba[i * 4 + 3] = 255;
    }
    addPreview(previews, "skybox", kSkyboxWidth, kSkyboxHeight, std::move(skyRgba));
    // Logo and wave menu are already RGBA and already encoded, so their buffers can be given away
    // here.
    addPreview(previews, "logo", kLogoWidth, kLogoHeight, std::move(logo));
    addPreview(previews, "wavemenu", kWaveMenuWidth, kWaveMenuHeight, std::move(waves));
  }
  return files;
}

}  // namespace artwork
