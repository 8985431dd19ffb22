// The committed artwork is what the generator makes: regenerating gives the same bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "artwork.h"
#include "tool_io.h"

namespace artwork {
namespace {

TEST(MakeArtwork, RegeneratingGivesTheCommittedBytes) {
  std::vector<uint8_t> font;
  ASSERT_TRUE(tinct::tools::readFile(HALVERD_INTERFACE_FONT, &font));
  const auto files = makeArtwork(font.size(), font.data(), nullptr);
  ASSERT_EQ(files.size(), 7u);
  for (const auto& file : files) {
    std::vector<uint8_t> committed;
    ASSERT_TRUE(tinct::tools::readFile(std::string(HALVERD_EDITOR_ASSETS) + "/" + file.name, &committed)) << file.name;
    EXPECT_TRUE(file.bytes == committed) << file.name << " differs: run make-artwork";
  }
}

}  // namespace
}  // namespace artwork
