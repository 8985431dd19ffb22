#pragma once
// An output file as the tools write it: under a hidden temporary name beside its final
// one, moved into place only by commit(), so that a run that fails, or is stopped by
// SIGINT, SIGTERM or SIGHUP, leaves nothing behind. An existing file of the final name is
// replaced only when asked.
#include <string>

namespace halverd::render {

// The name's extension in lower case, without the dot ("" for none).
std::string extensionOf(const std::string& path);

class OutputFile {
 public:
  // The temporary file is ".<program>-XXXXXX".
  explicit OutputFile(const char* program) : program_(program) {}
  ~OutputFile() { discard(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file; "-" (standard output) gets one in the system's temporary
  // directory. With replace false an existing file of that name is refused. False with a
  // sentence for the user in error.
  bool open(const std::string& path, bool replace, std::string& error);
  // The temporary file's open descriptor; whoever takes it closes it.
  int takeDescriptor();
  const std::string& temporaryPath() const { return temporary_; }
  // Moves the finished file to its name (for "-", copies it to standard output); the
  // descriptor must be closed by then.
  bool commit(std::string& error);
  // Removes the temporary file, if any.
  void discard();

 private:
  const char* program_;
  std::string path_, temporary_;
  int descriptor_ = -1;
};

}  // namespace halverd::render
