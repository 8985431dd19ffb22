#pragma once
// QOIX encoder for test fixtures and the editor's assets (a tool, not part of the plug-in).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tinct::encode {

struct QoixOptions {
  int channels = 4;      // 1 to 4
  int bitDepth = 8;      // 8 or 10
  int alphaMode = 1;     // 0, 1 straight (or none), 2 premultiplied
  bool lz4 = false;
  uint8_t colourSpace = 1;
  float pixelAspectRatio = -1.0f;
  float dpi = -1.0f;
};

// Operations written, by name, for tests that want every one of them exercised.
using QoixOpCounts = std::map<std::string, uint64_t>;

// Samples are interleaved rows top to bottom: bytes for 8-bit, 16-bit words holding
// values 0 to 1023 for 10-bit. Returns the whole file, or an empty vector on bad options.
std::vector<uint8_t> encodeQoix(const void* samples, uint32_t width, uint32_t height,
                                const QoixOptions& options, QoixOpCounts* counts = nullptr);

}  // namespace tinct::encode
