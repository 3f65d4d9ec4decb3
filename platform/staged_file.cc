#include "platform/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/exit_signals.h"

namespace platform {

struct StagedFile::State {
  std::string target;  // the name the file gets when it is complete
  std::string temp;    // its name until then
  int fd = -1;
  std::FILE* file = nullptr;
  int error = 0;  // errno of the first failed call
  void note(int e) {
    if (error == 0) error = e;
  }
};

namespace {

using State = StagedFile::State;

// The stream's calls on the file, through which every failure is noted
// with its errno (stdio keeps only a flag).
ssize_t read_file(void* cookie, char* buf, size_t n) {
  State* s = static_cast<State*>(cookie);
  for (;;) {
    ssize_t got = read(s->fd, buf, n);
    if (got >= 0) return got;
    if (errno == EINTR) continue;
    s->note(errno);
    return -1;
  }
}

ssize_t write_file(void* cookie, const char* buf, size_t n) {
  State* s = static_cast<State*>(cookie);
  size_t done = 0;
  while (done < n) {
    ssize_t put = write(s->fd, buf + done, n - done);
    if (put > 0) {
      done += static_cast<size_t>(put);
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else {
      s->note(put < 0 ? errno : EIO);
      break;
    }
  }
  return done > 0 ? static_cast<ssize_t>(done) : -1;
}

int seek_file(void* cookie, off64_t* pos, int whence) {
  State* s = static_cast<State*>(cookie);
  off_t at = lseek(s->fd, static_cast<off_t>(*pos), whence);
  if (at < 0) {
    s->note(errno);
    return -1;
  }
  *pos = at;
  return 0;
}

int close_file(void* cookie) {
  State* s = static_cast<State*>(cookie);
  int fd = s->fd;
  s->fd = -1;
  if (close(fd) == 0) return 0;
  s->note(errno);
  return -1;
}

constexpr cookie_io_functions_t kCalls = {read_file, write_file, seek_file, close_file};

// Follows symbolic links from name to the file they lead to (which need not
// exist), as opening the name for writing would.
std::string final_target(std::string name) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
    std::vector<char> link(static_cast<std::size_t>(st.st_size) + 1);
    ssize_t n = readlink(name.c_str(), link.data(), link.size());
    if (n < 0 || static_cast<std::size_t>(n) >= link.size()) return name;
    std::string to(link.data(), static_cast<std::size_t>(n));
    std::size_t slash = name.rfind('/');
    if (to.empty() || to[0] == '/' || slash == std::string::npos)
      name = to;
    else
      name = name.substr(0, slash + 1) + to;
  }
  return name;
}

// The permissions of the file at target, or those of a new file.
mode_t mode_for(const std::string& target) {
  struct stat st;
  if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// A temporary name in the directory of target: ".NAME.XXXXXX".
std::string temp_pattern(const std::string& target) {
  std::size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  return dir + "." + base + ".XXXXXX";
}

// Room for the name in the signal handler's copy.
constexpr std::size_t kLongestTemp = 4095;

}  // namespace

StagedFile::StagedFile() = default;
StagedFile::~StagedFile() { discard(); }
StagedFile::StagedFile(StagedFile&&) noexcept = default;
StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  if (this != &other) {
    discard();
    s_ = std::move(other.s_);
  }
  return *this;
}

bool StagedFile::create(const std::string& name) {
  discard();
  s_ = std::make_unique<State>();
  s_->target = final_target(name);
  std::string pattern = temp_pattern(s_->target);
  if (pattern.size() > kLongestTemp) {
    s_->note(ENAMETOOLONG);
    return false;
  }
  // What opening the name for writing would refuse is refused now, before
  // the work: a directory, or a file that may not be written.
  struct stat st;
  if (stat(s_->target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode))
      s_->note(EISDIR);
    else if (access(s_->target.c_str(), W_OK) != 0)
      s_->note(errno);
    if (s_->error != 0) return false;
  }
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  mode_t mode = mode_for(s_->target);
  s_->fd = mkstemp(path.data());
  if (s_->fd < 0) {
    s_->note(errno);
    return false;
  }
  s_->temp = path.data();
  remove_file_on_signal(s_->temp.c_str());
  if (fchmod(s_->fd, mode) != 0) s_->note(errno);
  s_->file = fopencookie(s_.get(), "w+", kCalls);
  if (!s_->file) s_->note(errno);
  if (s_->error != 0) {
    discard();
    return false;
  }
  return true;
}

std::FILE* StagedFile::file() const { return s_ ? s_->file : nullptr; }

bool StagedFile::ok() const {
  return s_ && s_->error == 0 && (!s_->file || !std::ferror(s_->file));
}

std::string StagedFile::reason() const {
  if (!s_) return "";
  if (s_->error != 0) return std::strerror(s_->error);
  if (s_->file && std::ferror(s_->file)) return std::strerror(EIO);
  return "";
}

bool StagedFile::commit() {
  if (!s_ || !s_->file) return false;
  std::fflush(s_->file);
  bool written = ok();
  if (std::fclose(s_->file) != 0 && s_->error == 0) s_->note(errno ? errno : EIO);
  s_->file = nullptr;
  if (!written && s_->error == 0) s_->note(EIO);
  if (s_->error == 0 && std::rename(s_->temp.c_str(), s_->target.c_str()) != 0) s_->note(errno);
  if (s_->error != 0) {
    discard();
    return false;
  }
  forget_file_on_signal();
  s_->temp.clear();
  return true;
}

void StagedFile::discard() {
  if (!s_) return;
  if (s_->file) {
    std::fclose(s_->file);
    s_->file = nullptr;
  } else if (s_->fd >= 0) {
    close(s_->fd);
    s_->fd = -1;
  }
  if (!s_->temp.empty()) {
    unlink(s_->temp.c_str());
    forget_file_on_signal();
    s_->temp.clear();
  }
}

FileStreambuf::int_type FileStreambuf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  return std::fputc(c, file_) == EOF ? traits_type::eof() : c;
}

std::streamsize FileStreambuf::xsputn(const char* s, std::streamsize n) {
  return static_cast<std::streamsize>(std::fwrite(s, 1, static_cast<std::size_t>(n), file_));
}

int FileStreambuf::sync() { return std::fflush(file_) == 0 ? 0 : -1; }

}  // namespace platform
