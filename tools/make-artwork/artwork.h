#pragma once
// Every picture the editor embeds, made from the editor's layout and encoded in the
// formats the editor decodes. The same font bytes give the same files, byte for byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace artwork {

struct ArtworkFile {
  std::string name;            // file name under assets/editor
  std::vector<uint8_t> bytes;  // the encoded file
};

// Uncompressed pictures for looking at, 8-bit RGBA at their full size.
struct Preview {
  std::string name;
  int32_t width, height;
  std::vector<uint8_t> rgba;
};

// fontData: the interface font. previews may be null.
std::vector<ArtworkFile> makeArtwork(size_t fontLength, const void* fontData, std::vector<Preview>* previews);

}  // namespace artwork
