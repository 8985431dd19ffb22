#include "audio_file.h"

#include <sndfile.h>

#include <vector>

namespace halverd::render {

bool readAudioFile(const std::string& path, AudioFile& out, std::string& error) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) {
    error = "cannot read '" + path + "': " + sf_strerror(nullptr);
    return false;
  }
  if (info.channels < 1 || info.channels > 2) {
    error = "'" + path + "' has " + std::to_string(info.channels) + " channels; only mono and stereo are supported";
    sf_close(f);
    return false;
  }
  std::vector<float> interleaved(size_t(info.frames) * size_t(info.channels));
  sf_count_t got = sf_readf_float(f, interleaved.data(), info.frames);
  sf_close(f);
  if (got < 0) got = 0;
  out.sampleRate = info.samplerate;
  out.channels = info.channels;
  out.audio.left.resize(size_t(got));
  out.audio.right.resize(size_t(got));
  for (sf_count_t i = 0; i < got; ++i) {
    out.audio.left[size_t(i)] = interleaved[size_t(i * info.channels)];
    out.audio.right[size_t(i)] = interleaved[size_t(i * info.channels + info.channels - 1)];
  }
  return true;
}

bool writeWavFloat(const std::string& path, const StereoBuffer& audio, double sampleRate, std::string& error) {
  SF_INFO info{};
  info.samplerate = int(sampleRate);
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) {
    error = "cannot write '" + path + "': " + sf_strerror(nullptr);
    return false;
  }
  std::vector<float> interleaved(size_t(audio.frames()) * 2);
  for (int64_t i = 0; i < audio.frames(); ++i) {
    interleaved[size_t(2 * i)] = audio.left[size_t(i)];
    interleaved[size_t(2 * i + 1)] = audio.right[size_t(i)];
  }
  sf_count_t written = sf_writef_float(f, interleaved.data(), audio.frames());
  int rc = sf_close(f);
  if (written != audio.frames() || rc != 0) {
    error = "writing '" + path + "' failed";
    return false;
  }
  return true;
}

}  // namespace halverd::render
