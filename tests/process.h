// Runs a built program as a child process in a scratch directory, with the
// keys a user would type given on standard input, and captures the console.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

// A fresh directory for one run under the build tree's scratch directory,
// removed again unless keep() was called.
// Its work() subdirectory is the program's current directory; the captured
// streams live beside it so that they never mix with the program's files.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path work() const { return root_ / "work"; }
  void keep() { keep_ = true; }

 private:
  std::filesystem::path root_;
  bool keep_ = false;
};

struct RunResult {
  int status = -1;        // exit status, or 128 + signal number
  bool signaled = false;  // ended by a signal (a crash or the time limit)
  std::string console;    // everything written to standard output
  std::string errors;     // everything written to standard error
};

struct RunOptions {
  std::vector<std::string> args;  // the arguments after the program's name
  unsigned seconds = 60;          // the child is killed after this time
  long file_size_limit = -1;      // bytes a file may hold; SIGXFSZ is then ignored
};

// Runs `program` in dir.work(), `typed` on standard input. The child may use
// 4 GiB of address space.
RunResult run_program(const std::string& program, const ScratchDir& dir, const std::string& typed,
                      const RunOptions& options);

// The same with no arguments, killed after `seconds`.
RunResult run_program(const std::string& program, const ScratchDir& dir, const std::string& typed,
                      unsigned seconds = 60);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& text);

}  // namespace e2e
