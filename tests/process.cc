/*
 * Runs a program in a scratch directory and collects its output and the way it ended. The typed
 * input goes into a file before the fork; the child then redirects its streams, sets its limits
 * and replaces itself with the program. The parent drains the pipe, if there is one, waits for the
 * child and only then reads the captured files. Failures in the parent throw, while the child
 * reports its own through exit codes 126 and 127.
 */
#include "tests/process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  fs::create_directories(E2E_SCRATCH);
  std::string tmpl = (fs::path(E2E_SCRATCH) / "run-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's, so it needs a writable, terminated buffer.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("cannot create a scratch directory");
  root_ = buf.data();
  fs::create_directory(work());
}

ScratchDir::~ScratchDir() {
  if (keep_) return;
  // The overload taking an error code reports a failed removal without throwing, which a
  // destructor must not do.
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // A file that is missing or empty gives an empty string, not an exception.
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer by a macro, Clang through __has_feature.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A runaway child must not take the machine's memory from the other tests
// running beside it. (The sanitizers reserve far more address space than
// they use, so they go without the limit.)
constexpr rlim_t kAddressSpace = rlim_t{4} << 30;

// In the child: redirects fd to the named file or dies.
void redirect(int fd, const fs::path& path, int flags) {
  int opened = open(path.c_str(), flags, 0644);
  // _exit skips the exit handlers and stream buffers copied from the parent, which would otherwise
  // run or be flushed twice.
  if (opened < 0 || dup2(opened, fd) < 0) _exit(126);
  close(opened);
}

}  // namespace

RunResult run_program(const std::string& program, const ScratchDir& dir, const std::string& typed,
                      unsigned seconds) {
  RunOptions options;
  options.seconds = seconds;
  return run_program(program, dir, typed, options);
}

RunResult run_program(const std::string& program, const ScratchDir& dir, const std::string& typed,
                      const RunOptions& options) {
  const fs::path in = dir.root() / "typed";
  const fs::path out = dir.root() / "console";
  const fs::path err = dir.root() / "errors";
  write_file(in, typed);

  // The array borrows its pointers from program and options.args, and execv needs the null at its
  // end.
  std::vector<const char*> argv{program.c_str()};
  for (const std::string& a : options.args) argv.push_back(a.c_str());
  argv.push_back(nullptr);

  // A file size limit would hold for the console file too: the console
  // then goes through a pipe.
  const bool piped = options.file_size_limit >= 0;
  int pipe_ends[2] = {-1, -1};
  if (piped && pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (chdir(dir.work().c_str()) != 0) _exit(126);
    redirect(STDIN_FILENO, in, O_RDONLY);
    if (piped) {
      if (dup2(pipe_ends[1], STDOUT_FILENO) < 0) _exit(126);
      close(pipe_ends[0]);
      close(pipe_ends[1]);
    } else {
      redirect(STDOUT_FILENO, out, O_WRONLY | O_CREAT | O_TRUNC);
    }
    redirect(STDERR_FILENO, err, O_WRONLY | O_CREAT | O_TRUNC);
    if (!kSanitized) {
      rlimit limit{kAddressSpace, kAddressSpace};
      setrlimit(RLIMIT_AS, &limit);
    }
    if (options.file_size_limit >= 0) {
      // With the signal ignored, a write past the limit fails with an error that the program can
      // handle, instead of killing it.
      std::signal(SIGXFSZ, SIG_IGN);  // stays ignored across exec
      rlim_t bytes = static_cast<rlim_t>(options.file_size_limit);
      rlimit limit{bytes, bytes};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    alarm(options.seconds);  // survives exec; its default action ends the child
    execv(program.c_str(), const_cast<char* const*>(argv.data()));
    // Reached only when execv fails, since on success it does not return.
    _exit(127);
  }

  RunResult result;
  if (piped) {
    // The parent must close its copy of the write end, or read would never report the end of the
    // stream.
    close(pipe_ends[1]);
    char chunk[65536];
    ssize_t got;
    // Draining comes before waitpid: a child that fills the pipe blocks until someone reads, and
    // waiting first would leave both stuck.
    while ((got = read(pipe_ends[0], chunk, sizeof chunk)) != 0) {
      if (got > 0)
        result.console.append(chunk, static_cast<std::size_t>(got));
      else if (errno != EINTR)
        break;
    }
    close(pipe_ends[0]);
  }
  int raw = 0;
  while (waitpid(pid, &raw, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  if (WIFEXITED(raw)) {
    result.status = WEXITSTATUS(raw);
  } else {
    result.signaled = true;
    // A child ended by the alarm gives 128 + 14 = 142 on Linux, as a shell would report it.
    result.status = 128 + WTERMSIG(raw);
  }
  if (!piped) result.console = read_file(out);
  result.errors = read_file(err);
  return result;
}

}  // namespace e2e
