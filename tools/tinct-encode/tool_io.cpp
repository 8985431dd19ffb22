/*
 * Moves whole files between disk and memory and reports problems on stderr for the image tools.
 * loadImageFile reads a file through readFile, decodes it from memory and prints whatever
 * loadMessage makes of the outcome, so its callers need only return a failure code.
 */
#include "tool_io.h"

#include <cstdio>

namespace tinct::tools {

bool readFile(const std::string& path, std::vector<uint8_t>* bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bytes->clear();
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) bytes->insert(bytes->end(), buffer, buffer + n);
  // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
  // After an error, bytes holds what was read so far.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed even after a short write, and because buffered
  // data may fail to reach the disk only at that point.
  return std::fclose(f) == 0 && ok;
}

bool loadImageFile(const std::string& path, uint32_t flags, TinctImage* image) {
  std::vector<uint8_t> bytes;
  if (!readFile(path, &bytes)) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return false;
  }
  LoadReport report;
  const bool loaded = image->loadFromMemory(bytes.size(), bytes.data(), flags, DecodeBudget(), &report);
  const std::string message = loadMessage(path, loaded, *image, report);
  if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
  return loaded;
}

std::string loadMessage(const std::string& path, bool loaded, const TinctImage& image,
                        const LoadReport& report) {
  constexpr char kEndedEarly[] = "the data ends early";
  if (loaded) {
    return report.truncated ? path + ": warning: " + kEndedEarly + "; the rest of the image is fill"
                            : std::string();
  }
  std::string message = path + ": " + image.errorMessage;
  // With both a reason and early end, the tail reads " (reason; the data ends early)".
  if (report.reason || report.truncated) {
    message += " (";
    if (report.reason) message += report.reason;
    if (report.reason && report.truncated) message += "; ";
    if (report.truncated) message += kEndedEarly;
    message += ")";
  }
  return message;
}

int badOption(const char* tool, const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", tool, why.c_str());
  return 2;
}

}  // namespace tinct::tools
