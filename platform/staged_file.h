// A result file written under a temporary name in the directory of the
// result, and renamed over the result's name only once it is complete: no
// half-written file ever bears that name, and an earlier result of the name
// survives a failed run. Every write is checked, and a signal that ends the
// program removes the temporary file (platform/exit_signals.h).
#pragma once

#include <cstdio>
#include <memory>
#include <streambuf>
#include <string>

namespace platform {

class StagedFile {
 public:
  StagedFile();
  ~StagedFile();  // discards a file that was not committed
  StagedFile(StagedFile&&) noexcept;
  StagedFile& operator=(StagedFile&&) noexcept;

  // Creates the temporary file, open for reading and writing, beside `name`
  // (beside the file it leads to, when `name` is a symbolic link). It gets
  // the permissions of the file it will replace, or those a new file gets
  // (0666 less the umask). False, with reason(), when it cannot be made,
  // and when `name` is a directory or a file that may not be written.
  bool create(const std::string& name);

  // The temporary file's stream: null before create() and after commit()
  // or discard(). Reads, writes and seeks go to the file as with any stream.
  std::FILE* file() const;

  // True while every read, write and flush of file() has succeeded.
  bool ok() const;

  // The system's words for the first failure; empty when there was none.
  std::string reason() const;

  // Flushes and closes the stream and renames the file over the name given
  // to create(). False, with reason(), when a write has failed or one of
  // these steps fails; the temporary file is then removed and the name left
  // as it was.
  bool commit();

  // Closes and removes the temporary file; the name stays as it was.
  void discard();

  struct State;  // defined with the calls of the stream on the file

 private:
  std::unique_ptr<State> s_;
};

// An output stream buffer over a C stream, for writing a StagedFile through
// an std::ostream: the C stream's buffer and error state apply.
class FileStreambuf : public std::streambuf {
 public:
  explicit FileStreambuf(std::FILE* file = nullptr) : file_(file) {}
  void attach(std::FILE* file) { file_ = file; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  std::FILE* file_;
};

}  // namespace platform
