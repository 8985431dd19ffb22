#pragma once
// Audio files in and out through libsndfile, a block at a time, so that a render's
// length never decides its memory.
#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

#include "output_file.h"

namespace halverd::render {

// Any file libsndfile reads, or standard input for "-"; mono goes to both channels.
class AudioSource {
 public:
  ~AudioSource();
  // False with a sentence for the user in error.
  bool open(const std::string& path, std::string& error);
  double sampleRate() const { return info_.samplerate; }
  int channels() const { return info_.channels; }
  // Up to `frames` frames; fewer only at the end of the file.
  int32_t read(float* left, float* right, int32_t frames);

 private:
  SNDFILE* file_ = nullptr;
  SF_INFO info_{};
  std::vector<float> interleaved_;
};

// What the output's name asks for.
struct OutputFormat {
  int sndfileFormat = 0;  // libsndfile's container | encoding
  const char* description = "";
  bool integer = false;   // clips above full scale (other formats keep the peak)
};

// The extensions of the formats written, for messages.
extern const char* const kOutputExtensions;

// The format from the name's extension (.wav/.wave, .flac, .aiff/.aif, .ogg/.oga;
// "-" is WAV) and --bits ("" for the container's default, 16, 24, 32 or float); false
// with a sentence when the two do not go together.
bool outputFormatFor(const std::string& path, const std::string& bits, OutputFormat& format, std::string& error);

// The output, written through an OutputFile: a failed or interrupted render leaves
// nothing; "-" goes to standard output once committed.
class AudioSink {
 public:
  ~AudioSink();
  // With replace false an existing file of that name is refused.
  bool open(const std::string& path, const OutputFormat& format, double sampleRate, bool replace,
            std::string& error);
  bool write(const float* left, const float* right, int32_t frames, std::string& error);
  bool commit(std::string& error);

 private:
  void discard();

  std::string path_;
  OutputFile output_{"halverd-render"};
  SNDFILE* file_ = nullptr;
  std::vector<float> interleaved_;
};

}  // namespace halverd::render
