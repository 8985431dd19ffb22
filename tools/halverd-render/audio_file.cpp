/*
 * Moves audio between libsndfile's interleaved frames and separate left and right float blocks. A
 * source is opened once and read until a block comes back short. For a sink, outputFormatFor()
 * first turns the name and bit depth into a format, then open(), write() and commit() follow in
 * that order; a sink destroyed without a commit discards its output. Standard error is silenced
 * around the library calls that open, read, write and close.
 */
#include "audio_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace halverd::render {

namespace {

// Keeps what third-party libraries print to standard error (a decoder's warnings) off the
// terminal while they run; the tool's own messages come before or after.
class QuietStandardError {
 public:
  // Points descriptor 2 at /dev/null and keeps a duplicate of the old one in saved_. This affects
  // the whole process, so messages from other threads are lost too while an instance lives. The
  // flush first lets text already buffered reach the real destination.
  QuietStandardError() {
    std::fflush(stderr);
    const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (sink < 0) return;
    saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (saved_ >= 0 && ::dup2(sink, STDERR_FILENO) < 0) {
      ::close(saved_);
      // With -1 the destructor restores nothing, which is right because standard error was never
      // redirected.
      saved_ = -1;
    }
    ::close(sink);
  }
  ~QuietStandardError() {
    if (saved_ < 0) return;
    // Text still buffered from the quiet period must go to /dev/null before the old descriptor
    // returns.
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  // A copy would restore and close the same saved descriptor a second time.
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

// Why a name cannot be read as audio, in the user's terms.
std::string unreadableReason(const std::string& path) {
  // Call this straight after the failed open: sf_error(nullptr) reports the library's latest error
  // without a handle, and another open could replace it. Opening the path again gives the system's
  // own reason, such as a missing file or no permission.
  if (path != "-") {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    struct stat st;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const bool directory = !regular && S_ISDIR(st.st_mode);
    ::close(fd);
    // A directory opens read-only without an error, so it needs its own test.
    if (directory) return "it is a directory";
  }
  const int code = sf_error(nullptr);
  if (code == SF_ERR_MALFORMED_FILE || code == SF_ERR_UNSUPPORTED_ENCODING)
    return std::string("it is damaged or in an encoding libsndfile does not read (") + sf_error_number(code) + ")";
  return "it is not a recognised audio file";
}

// The formats written, by every extension they usually carry.
struct Container {
  const char* extension;
  int format;          // libsndfile's container (with the encoding for Vorbis)
  const char* defaultBits;  // "" for a lossy format, which takes no --bits
};
// Extensions are stored without the dot. A default must be a depth outputFormatFor() accepts for
// that container; "float" for FLAC would be refused there.
constexpr Container kContainers[] = {
    {"wav", SF_FORMAT_WAV, "float"},   {"wave", SF_FORMAT_WAV, "float"},
    {"flac", SF_FORMAT_FLAC, "24"},    {"aiff", SF_FORMAT_AIFF, "24"},
    {"aif", SF_FORMAT_AIFF, "24"},
    {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, ""}, {"oga", SF_FORMAT_OGG | SF_FORMAT_VORBIS, ""},
};

}  // namespace

const char* const kOutputExtensions = ".wav, .wave, .flac, .aiff, .aif, .ogg or .oga";

AudioSource::~AudioSource() {
  if (file_) {
    const QuietStandardError quiet;
    sf_close(file_);
  }
}

bool AudioSource::open(const std::string& path, std::string& error) {
  const bool standardInput = path == "-";
  {
    const QuietStandardError quiet;
    // The final 0 leaves standard input open when sf_close runs. info_ must be zeroed beforehand,
    // as libsndfile expects a format of 0 when reading.
    file_ = standardInput ? sf_open_fd(STDIN_FILENO, SFM_READ, &info_, 0) : sf_open(path.c_str(), SFM_READ, &info_);
  }
  const std::string name = standardInput ? "standard input" : "'" + path + "'";
  if (!file_) {
    error = "cannot read " + name + ": " + unreadableReason(path);
    return false;
  }
  // On this refusal file_ stays open until the destructor closes it.
  if (info_.channels < 1 || info_.channels > 2) {
    error = name + " has " + std::to_string(info_.channels) + " channels; only mono and stereo are supported";
    return false;
  }
  return true;
}

int32_t AudioSource::read(float* left, float* right, int32_t frames) {
  const int ch = info_.channels;
  interleaved_.resize(size_t(frames) * size_t(ch));
  sf_count_t got;
  {
    const QuietStandardError quiet;
    got = sf_readf_float(file_, interleaved_.data(), frames);
  }
  // A negative count becomes 0, which callers see as the end of the file.
  if (got < 0) got = 0;
  for (sf_count_t i = 0; i < got; ++i) {
    left[i] = interleaved_[size_t(i * ch)];
    // For stereo, frame 3 takes samples 6 and 7; for mono, ch - 1 is 0, so both sides take sample
    // 3.
    right[i] = interleaved_[size_t(i * ch + ch - 1)];
  }
  return int32_t(got);
}

// format is assigned only on success; a refusal leaves the caller's value as it was.
bool outputFormatFor(const std::string& path, const std::string& bits, OutputFormat& format, std::string& error) {
  const std::string ext = path == "-" ? "wav" : extensionOf(path);
  const Container* container = nullptr;
  for (const Container& c : kContainers)
    if (ext == c.extension) container = &c;
  if (!container) {
    error = "'" + path + "': the output's extension names its format: " + kOutputExtensions;
    return false;
  }
  if (container->defaultBits[0] == 0) {
    if (!bits.empty()) {
      error = "--bits does not apply to Ogg Vorbis, which is lossy";
      return false;
    }
    format = {container->format, "Ogg Vorbis", false};
    return true;
  }
  // An empty choice for a .flac name becomes "24" and ends as SF_FORMAT_FLAC | SF_FORMAT_PCM_24.
  const std::string b = bits.empty() ? container->defaultBits : bits;
  const int type = container->format;
  const bool flac = type == SF_FORMAT_FLAC;
  if (b == "16") {
    format = {type | SF_FORMAT_PCM_16, "16-bit PCM", true};
  } else if (b == "24") {
    format = {type | SF_FORMAT_PCM_24, "24-bit PCM", true};
  } else if (b == "32" && !flac) {
    format = {type | SF_FORMAT_PCM_32, "32-bit PCM", true};
  } else if (b == "float" && !flac) {
    format = {type | SF_FORMAT_FLOAT, "32-bit float", false};
  } else {
    error = "--bits " + b + (flac ? " is not available in FLAC (16 or 24)" : " is not one of 16, 24, 32 or float");
    return false;
  }
  // AIFF holds float samples only in its AIFF-C variant, so the text names it; the format value is
  // unchanged.
  if (type == SF_FORMAT_AIFF) format.description = format.integer ? format.description : "32-bit float (AIFF-C)";
  return true;
}

AudioSink::~AudioSink() { discard(); }

// The library handle is closed before the output is dropped, and its result is ignored because the
// data is thrown away. After a commit file_ is null, but output_.discard() still runs from the
// destructor.
void AudioSink::discard() {
  if (file_) {
    const QuietStandardError quiet;
    sf_close(file_);
  }
  file_ = nullptr;
  output_.discard();
}

bool AudioSink::open(const std::string& path, const OutputFormat& format, double sampleRate, bool replace,
                     std::string& error) {
  path_ = path;
  // Standard output goes through a temporary file too, since WAV cannot be written to a
  // pipe directly.
  if (!output_.open(path, replace, error)) return false;
  SF_INFO info{};
  info.samplerate = int(sampleRate);
  info.channels = 2;
  info.format = format.sndfileFormat;
  // Tested before the descriptor is handed over, so an unsupported rate gets its own message.
  if (!sf_format_check(&info)) {
    error = "libsndfile cannot write this format at " + std::to_string(info.samplerate) + " Hz";
    return false;
  }
  const QuietStandardError quiet;
  // The final 1 makes sf_close close the descriptor as well.
  file_ = sf_open_fd(output_.takeDescriptor(), SFM_WRITE, &info, 1);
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
  sf_count_t written;
  {
    const QuietStandardError quiet;
    written = sf_writef_float(file_, interleaved_.data(), frames);
  }
  // libsndfile counts frames here, not samples: 512 frames fill 1024 floats and must return 512.
  if (written != frames) {
    error = "writing '" + path_ + "' failed: " + sf_strerror(file_);
    return false;
  }
  return true;
}

// Needs a successful open(). Closing comes first because sf_close writes out what is pending and
// completes the header; only then may the output be committed.
bool AudioSink::commit(std::string& error) {
  int rc;
  {
    const QuietStandardError quiet;
    rc = sf_close(file_);
  }
  // Cleared even when the close failed, since the handle is gone and the destructor must not close
  // it again.
  file_ = nullptr;
  if (rc != 0) {
    error = "writing '" + path_ + "' failed";
    return false;
  }
  return output_.commit(error);
}

}  // namespace halverd::render
