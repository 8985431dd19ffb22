#include "audio_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace halverd::render {

namespace {

std::string extensionOf(const std::string& path) {
  const size_t slash = path.find_last_of('/'), dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::string directoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

AudioSource::~AudioSource() {
  if (file_) sf_close(file_);
}

bool AudioSource::open(const std::string& path, std::string& error) {
  const bool standardInput = path == "-";
  file_ = standardInput ? sf_open_fd(STDIN_FILENO, SFM_READ, &info_, 0) : sf_open(path.c_str(), SFM_READ, &info_);
  const std::string name = standardInput ? "standard input" : "'" + path + "'";
  if (!file_) {
    error = "cannot read " + name + ": " + sf_strerror(nullptr);
    return false;
  }
  if (info_.channels < 1 || info_.channels > 2) {
    error = name + " has " + std::to_string(info_.channels) + " channels; only mono and stereo are supported";
    return false;
  }
  return true;
}

int32_t AudioSource::read(float* left, float* right, int32_t frames) {
  const int ch = info_.channels;
  interleaved_.resize(size_t(frames) * size_t(ch));
  sf_count_t got = sf_readf_float(file_, interleaved_.data(), frames);
  if (got < 0) got = 0;
  for (sf_count_t i = 0; i < got; ++i) {
    left[i] = interleaved_[size_t(i * ch)];
    right[i] = interleaved_[size_t(i * ch + ch - 1)];
  }
  return int32_t(got);
}

bool outputFormatFor(const std::string& path, const std::string& bits, OutputFormat& format, std::string& error) {
  const std::string ext = path == "-" ? "wav" : extensionOf(path);
  int container = 0;
  std::string defaultBits;
  if (ext == "wav") {
    container = SF_FORMAT_WAV, defaultBits = "float";
  } else if (ext == "flac") {
    container = SF_FORMAT_FLAC, defaultBits = "24";
  } else if (ext == "aiff" || ext == "aif") {
    container = SF_FORMAT_AIFF, defaultBits = "24";
  } else if (ext == "ogg") {
    if (!bits.empty()) {
      error = "--bits does not apply to Ogg Vorbis, which is lossy";
      return false;
    }
    format = {SF_FORMAT_OGG | SF_FORMAT_VORBIS, "Ogg Vorbis", false};
    return true;
  } else {
    error = "'" + path + "': the output's extension names its format: .wav, .flac, .aiff, .aif or .ogg";
    return false;
  }
  const std::string b = bits.empty() ? defaultBits : bits;
  const bool flac = container == SF_FORMAT_FLAC;
  if (b == "16") {
    format = {container | SF_FORMAT_PCM_16, "16-bit PCM", true};
  } else if (b == "24") {
    format = {container | SF_FORMAT_PCM_24, "24-bit PCM", true};
  } else if (b == "32" && !flac) {
    format = {container | SF_FORMAT_PCM_32, "32-bit PCM", true};
  } else if (b == "float" && !flac) {
    format = {container | SF_FORMAT_FLOAT, "32-bit float", false};
  } else {
    error = "--bits " + b + (flac ? " is not available in FLAC (16 or 24)" : " is not one of 16, 24, 32 or float");
    return false;
  }
  if (container == SF_FORMAT_AIFF) format.description = format.integer ? format.description : "32-bit float (AIFF-C)";
  return true;
}

AudioSink::~AudioSink() { discard(); }

void AudioSink::discard() {
  if (file_) sf_close(file_);
  file_ = nullptr;
  if (!temporary_.empty()) std::remove(temporary_.c_str());
  temporary_.clear();
}

bool AudioSink::open(const std::string& path, const OutputFormat& format, double sampleRate, bool replace,
                     std::string& error) {
  path_ = path;
  const bool standardOutput = path == "-";
  if (!standardOutput && !replace && exists(path)) {
    error = "'" + path + "' exists; add --force to replace it";
    return false;
  }
  // mkstemp's name, beside the output so that the final rename stays on one file system;
  // standard output goes through one too, since WAV cannot be written to a pipe directly.
  std::string pattern = (standardOutput ? std::string(P_tmpdir) : directoryOf(path)) + "/.halverd-render-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    error = "cannot write '" + (standardOutput ? pattern : path) + "': " + std::strerror(errno);
    return false;
  }
  temporary_ = name.data();
  SF_INFO info{};
  info.samplerate = int(sampleRate);
  info.channels = 2;
  info.format = format.sndfileFormat;
  if (!sf_format_check(&info)) {
    ::close(fd);
    error = "libsndfile cannot write this format at " + std::to_string(info.samplerate) + " Hz";
    return false;
  }
  file_ = sf_open_fd(fd, SFM_WRITE, &info, 1);
  if (!file_) {
    error = "cannot write '" + path + "': " + sf_strerror(nullptr);
    return false;
  }
  // Integer encodings clip, as a file player would, rather than wrap.
  sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  return true;
}

bool AudioSink::write(const float* left, const float* right, int32_t frames, std::string& error) {
  interleaved_.resize(size_t(frames) * 2);
  for (int32_t i = 0; i < frames; ++i) {
    interleaved_[size_t(2 * i)] = left[i];
    interleaved_[size_t(2 * i + 1)] = right[i];
  }
  if (sf_writef_float(file_, interleaved_.data(), frames) != frames) {
    error = "writing '" + path_ + "' failed: " + sf_strerror(file_);
    return false;
  }
  return true;
}

bool AudioSink::commit(std::string& error) {
  const int rc = sf_close(file_);
  file_ = nullptr;
  if (rc != 0) {
    error = "writing '" + path_ + "' failed";
    return false;
  }
  if (path_ == "-") {
    FILE* in = std::fopen(temporary_.c_str(), "rb");
    bool ok = in != nullptr;
    char buffer[1 << 16];
    size_t n;
    while (ok && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0) ok = std::fwrite(buffer, 1, n, stdout) == n;
    if (in) std::fclose(in);
    ok = std::fflush(stdout) == 0 && ok;
    if (!ok) error = "writing to standard output failed";
    discard();
    return ok;
  }
  // mkstemp makes the file private; the output gets what the user's umask gives.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(temporary_.c_str(), 0666 & ~mask);
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    error = "cannot write '" + path_ + "': " + std::strerror(errno);
    discard();
    return false;
  }
  temporary_.clear();
  return true;
}

}  // namespace halverd::render
