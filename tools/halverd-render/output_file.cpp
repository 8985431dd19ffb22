#include "output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace halverd::render {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary files not yet committed, for the signal handler: fixed storage, so that
// the handler only reads memory and calls unlink, both safe in a handler.
constexpr int kPendingSlots = 4;
char pendingNames[kPendingSlots][PATH_MAX];
volatile sig_atomic_t pendingUsed[kPendingSlots];

extern "C" void removePendingAndStop(int signal) {
  for (int i = 0; i < kPendingSlots; ++i)
    if (pendingUsed[i]) ::unlink(pendingNames[i]);
  // Then the signal's own ending, so that the exit status says what stopped the program.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// Holds the stop signals back while the list of pending files changes.
class StopSignalsHeld {
 public:
  StopSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int s : kStopSignals) sigaddset(&held, s);
    sigprocmask(SIG_BLOCK, &held, &saved_);
  }
  ~StopSignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

void installHandlersOnce() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int s : kStopSignals) {
    struct sigaction old {};
    sigaction(s, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;  // as under nohup: an ignored signal stays ignored
    struct sigaction action {};
    action.sa_handler = removePendingAndStop;
    sigemptyset(&action.sa_mask);
    for (int other : kStopSignals) sigaddset(&action.sa_mask, other);
    sigaction(s, &action, nullptr);
  }
}

// Called with the stop signals held.
bool addPending(const char* name) {
  if (std::strlen(name) >= PATH_MAX) return false;
  for (int i = 0; i < kPendingSlots; ++i)
    if (!pendingUsed[i]) {
      std::memcpy(pendingNames[i], name, std::strlen(name) + 1);
      pendingUsed[i] = 1;
      return true;
    }
  return false;
}

void removePending(const std::string& name) {
  for (int i = 0; i < kPendingSlots; ++i)
    if (pendingUsed[i] && name == pendingNames[i]) pendingUsed[i] = 0;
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

std::string extensionOf(const std::string& path) {
  const size_t slash = path.find_last_of('/'), dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

bool OutputFile::open(const std::string& path, bool replace, std::string& error) {
  path_ = path;
  const bool standardOutput = path == "-";
  if (!standardOutput && !replace && exists(path)) {
    error = "'" + path + "' exists; add --force to replace it";
    return false;
  }
  // mkstemp's name, beside the output so that the final rename stays on one file system.
  const std::string pattern =
      (standardOutput ? std::string(P_tmpdir) : directoryOf(path)) + "/." + program_ + "-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  installHandlersOnce();
  {
    const StopSignalsHeld held;
    descriptor_ = ::mkstemp(name.data());
    if (descriptor_ < 0) {
      error = "cannot write '" + (standardOutput ? pattern : path) + "': " + std::strerror(errno);
      return false;
    }
    temporary_ = name.data();
    if (!addPending(name.data())) {
      error = "cannot write '" + path + "': too many unfinished outputs";
      discard();
      return false;
    }
  }
  return true;
}

int OutputFile::takeDescriptor() {
  const int fd = descriptor_;
  descriptor_ = -1;
  return fd;
}

void OutputFile::discard() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  if (temporary_.empty()) return;
  const StopSignalsHeld held;
  ::unlink(temporary_.c_str());
  removePending(temporary_);
  temporary_.clear();
}

bool OutputFile::commit(std::string& error) {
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
  const StopSignalsHeld held;
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    error = "cannot write '" + path_ + "': " + std::strerror(errno);
    discard();
    return false;
  }
  removePending(temporary_);
  temporary_.clear();
  return true;
}

}  // namespace halverd::render
