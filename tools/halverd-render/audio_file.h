#pragma once
// Reading any file libsndfile reads and writing 32-bit float WAV.
#include <string>

#include "test_signal.h"

namespace halverd::render {

struct AudioFile {
  StereoBuffer audio;
  double sampleRate = 0;
  int channels = 0;  // of the file; mono is duplicated into both channels of `audio`
};

// On failure returns false and sets error to a sentence for the user.
bool readAudioFile(const std::string& path, AudioFile& out, std::string& error);
bool writeWavFloat(const std::string& path, const StereoBuffer& audio, double sampleRate, std::string& error);

}  // namespace halverd::render
