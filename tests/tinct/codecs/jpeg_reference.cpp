/*
 * Wraps libjpeg so that tests can make, decode and rewrite JPEG data in memory. encode and
 * transcode share applyOptions, writeExtras and takeOutput; decodeReference produces pixels to
 * compare with. Errors inside the library do not return: onError jumps back to the setjmp of the
 * running function, which destroys its libjpeg objects and returns an empty result. makeImage
 * needs no library and gives the same picture for the same arguments.
 */
#include "tinct/codecs/jpeg_reference.h"

#include <csetjmp>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace jpegtest {

namespace {

// base must stay the first member: libjpeg passes back only a pointer to it, and onError casts
// that to the whole struct to find the jump target.
struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf jump;
};

// libjpeg requires that this handler never returns, and its default one ends the process. The jump
// carries 1, so the setjmp test takes its cleanup branch.
void onError(j_common_ptr info) {
  char text[JMSG_LENGTH_MAX];
  info->err->format_message(info, text);
  fprintf(stderr, "libjpeg: %s\n", text);
  longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Must run after the calls that set defaults, which would overwrite these fields, and before
// compression starts. With coefficientCopy the quality and sampling stay untouched, because the
// copied coefficients already depend on the source's quantisation tables and block layout.
void applyOptions(jpeg_compress_struct& c, const EncodeOptions& o, bool coefficientCopy) {
  if (!coefficientCopy) {
    jpeg_set_quality(&c, o.quality, TRUE);
    if (c.num_components == 3) {
      c.comp_info[0].h_samp_factor = o.hSampling;
      c.comp_info[0].v_samp_factor = o.vSampling;
      // With chroma at 1x1 the luma factors are the subsampling ratio itself: 2 and 2 give 4:2:0
      // with MCUs of 16 x 16 pixels.
      for (int i = 1; i < 3; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    }
  }
  c.optimize_coding = o.optimize ? TRUE : FALSE;
  c.restart_interval = unsigned(o.restartInterval);
  c.write_JFIF_header = o.jfif ? TRUE : FALSE;
  c.density_unit = UINT8(o.densityUnit);
  c.X_density = UINT16(o.xDensity);
  c.Y_density = UINT16(o.yDensity);
  if (o.progressive) jpeg_simple_progression(&c);
  // Comes after the standard progression so that a script of one's own replaces it. libjpeg keeps
  // only the pointer, so the options must live until compression has finished.
  if (!o.scans.empty()) {
    c.scan_info = o.scans.data();
    c.num_scans = int(o.scans.size());
  }
}

// libjpeg accepts extra markers only after compression has started and before the first scanline,
// so callers must keep to that point.
void writeExtras(jpeg_compress_struct& c, const EncodeOptions& o) {
  if (!o.app1.empty())
    jpeg_write_marker(&c, JPEG_APP0 + 1, o.app1.data(), unsigned(o.app1.size()));
}

// Takes over the buffer that jpeg_mem_dest allocated; the caller must not use or free it
// afterwards.
std::vector<uint8_t> takeOutput(unsigned char* data, unsigned long size) {
  std::vector<uint8_t> out(data, data + size);
  free(data);
  return out;
}

}  // namespace

Image makeImage(int width, int height, int components, uint32_t seed, bool flatChroma) {
  Image image{width, height, components, std::vector<uint8_t>(size_t(width) * height * components)};
  uint32_t state = seed * 2654435761u + 1;
  auto noise = [&]() {
    state = state * 1664525u + 1013904223u;
    // Uses the top three bits, 0 to 7, because the low bits of such a generator repeat after short
    // periods.
    return int(state >> 29) - 4;  // -4 .. 3
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // A single column or row divides by 1 rather than 0, so the coordinate is 0 and not NaN.
      const double u = double(x) / (width > 1 ? width - 1 : 1);
      const double v = double(y) / (height > 1 ? height - 1 : 1);
      const double wave = 30.0 * std::sin(0.21 * x + 0.13 * y + seed) * std::cos(0.07 * y);
      uint8_t* p = &image.pixels[(size_t(y) * width + x) * components];
      const double luma = 40 + 150 * u * (1 - 0.4 * v) + wave + noise();
      auto clamp = [](double d) { return uint8_t(d < 0 ? 0 : d > 255 ? 255 : d); };
      if (components == 1) {
        p[0] = clamp(luma);
      } else if (flatChroma) {
        // A fixed offset from grey: Cb and Cr come out the same for every pixel.
        const double l = 60 + 100 * u * (1 - 0.5 * v);
        // l stays between 60 and 160, so the channels stay between 30 and 200 and are never
        // clamped. Clamping one of them would change the offsets and with them the chroma.
        p[0] = clamp(l + 40);
        p[1] = clamp(l);
        p[2] = clamp(l - 30);
      } else {
        p[0] = clamp(luma + 50 * v);
        p[1] = clamp(luma * 0.8 + 40 * std::sin(3 * u));
        p[2] = clamp(200 - luma * 0.6 + 30 * u);
      }
    }
  }
  return image;
}

std::vector<uint8_t> encode(const Image& image, const EncodeOptions& options) {
  jpeg_compress_struct c;
  ErrorManager err;
  c.err = jpeg_std_error(&err.base);
  err.base.error_exit = onError;
  unsigned char* data = nullptr;
  unsigned long size = 0;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&c);
    free(data);
    return {};
  }
  jpeg_create_compress(&c);
  jpeg_mem_dest(&c, &data, &size);
  c.image_width = JDIMENSION(image.width);
  c.image_height = JDIMENSION(image.height);
  c.input_components = image.components;
  c.in_color_space = image.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  c.dct_method = JDCT_ISLOW;
  // Resets the sampling factors and the JFIF and Adobe flags, so it has to precede applyOptions
  // and the Adobe setting below.
  if (options.rgb) jpeg_set_colorspace(&c, JCS_RGB);
  applyOptions(c, options, false);
  if (options.rgb) c.write_Adobe_marker = options.adobeMarker ? TRUE : FALSE;
  jpeg_start_compress(&c, TRUE);
  writeExtras(c, options);
  const size_t stride = size_t(image.width) * image.components;
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&image.pixels[c.next_scanline * stride]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  return takeOutput(data, size);
}

Image decodeReference(const std::vector<uint8_t>& file) {
  jpeg_decompress_struct d;
  ErrorManager err;
  d.err = jpeg_std_error(&err.base);
  err.base.error_exit = onError;
  Image image;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&d);
    return {};
  }
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, file.data(), (unsigned long)file.size());
  jpeg_read_header(&d, TRUE);
  // These settings belong between reading the header, which fills in defaults, and starting the
  // decompression, which fixes them. Without fancy upsampling, chroma samples are repeated instead
  // of interpolated.
  d.dct_method = JDCT_ISLOW;
  d.do_fancy_upsampling = FALSE;
  d.out_color_space = d.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&d);
  image.width = int(d.output_width);
  image.height = int(d.output_height);
  image.components = d.output_components;
  image.pixels.resize(size_t(image.width) * image.height * image.components);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = &image.pixels[size_t(d.output_scanline) * image.width * image.components];
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return image;
}

// Moves the quantised coefficients across without an inverse transform, so nothing is lost and
// both files should decode to the same pixels.
std::vector<uint8_t> transcode(const std::vector<uint8_t>& file, const EncodeOptions& options) {
  jpeg_decompress_struct d;
  jpeg_compress_struct c;
  ErrorManager errIn, errOut;
  d.err = jpeg_std_error(&errIn.base);
  errIn.base.error_exit = onError;
  c.err = jpeg_std_error(&errOut.base);
  errOut.base.error_exit = onError;
  unsigned char* data = nullptr;
  unsigned long size = 0;
  jpeg_create_decompress(&d);
  jpeg_create_compress(&c);
  // An error in either object lands here, and both are then destroyed whichever one failed.
  if (setjmp(errIn.jump) || setjmp(errOut.jump)) {
    jpeg_destroy_compress(&c);
    jpeg_destroy_decompress(&d);
    free(data);
    return {};
  }
  jpeg_mem_src(&d, file.data(), (unsigned long)file.size());
  jpeg_read_header(&d, TRUE);
  jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&d);
  jpeg_mem_dest(&c, &data, &size);
  jpeg_copy_critical_parameters(&d, &c);
  applyOptions(c, options, true);
  jpeg_write_coefficients(&c, coefficients);
  writeExtras(c, options);
  // The coefficient arrays belong to the decompressor, so the compressor must finish reading them
  // before that one is finished and destroyed.
  jpeg_finish_compress(&c);
  jpeg_finish_decompress(&d);
  jpeg_destroy_compress(&c);
  jpeg_destroy_decompress(&d);
  return takeOutput(data, size);
}

}  // namespace jpegtest
