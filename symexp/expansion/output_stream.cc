#include "symexp/expansion/output_stream.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace sym {
namespace {

// Room beyond the window's capacity for the one write that crosses it, so
// that the window never needs a larger block.
constexpr std::size_t kSlack = 4096;

}  // namespace

OutputStream::OutputStream(std::FILE* file, ConsoleSink& progress, bool windowed, Window window)
    : out_(file),
      progress_(progress),
      windowed_(windowed),
      window_(window),
      width_(kResultWidth),
      line_bytes_(kResultWidth + 2) {}

OutputStream::OutputStream(std::function<std::FILE*()> open, ConsoleSink& progress, Window window,
                           int width)
    : out_(nullptr),
      open_(std::move(open)),
      progress_(progress),
      windowed_(true),
      window_(window),
      width_(width),
      line_bytes_(width + 2) {}

// The position before which the next line is broken: the rightmost '(' in
// positions 1..width-1, else the rightmost '*' or '+' there, else a '-', and
// as a last resort the full width.
std::size_t OutputStream::break_position() const {
  const std::size_t last = static_cast<std::size_t>(width_) - 1;
  for (std::size_t p = last; p >= 1; --p)
    if (tail_[p] == '(') return p;
  for (std::size_t p = last; p >= 1; --p)
    if (tail_[p] == '*' || tail_[p] == '+') return p;
  for (std::size_t p = last; p >= 1; --p)
    if (tail_[p] == '-') return p;
  return last;
}

// The file, asked for when the first bytes leave the window.
std::FILE* OutputStream::opened() {
  if (!out_) out_ = open_();
  return out_;
}

void OutputStream::restart() {
  tail_.clear();
  anchors_.clear();
  leng_ = 0;
  lepr_ = 0;
  pulled_lines_ = 0;
  close_window();
  if (out_) std::fseek(out_, 0, SEEK_SET);
}

// Closes the window, keeping its block for the next one.
void OutputStream::close_window() {
  win_.bytes.clear();
  win_.pos = 0;
  win_.base = -1;
}

// Moves the first n bytes of the window to the file.
void OutputStream::write_out(std::size_t n) {
  std::fwrite(win_.bytes.data(), 1, n, opened());
  win_.bytes.erase(0, n);
  win_.pos -= n;
  win_.base += static_cast<long>(n);
}

void OutputStream::write_bytes(const char* p, std::size_t n) {
  if (win_.base < 0) {
    // A stream without its file yet writes from the file's start.
    win_.base = out_ ? std::ftell(out_) : 0;
    const std::size_t room =
        window_.bytes + std::max(kSlack, static_cast<std::size_t>(line_bytes_));
    if (win_.bytes.capacity() < room) win_.bytes.reserve(room);
  }
  const std::size_t over = std::min(n, win_.bytes.size() - win_.pos);
  std::memcpy(win_.bytes.data() + win_.pos, p, over);
  win_.bytes.append(p + over, n - over);
  win_.pos += n;
  // Without the window every byte goes to the file at once.
  const std::size_t kept = windowed_ ? window_.kept : 0;
  if (win_.bytes.size() > (windowed_ ? window_.bytes : 0) && win_.pos > kept)
    write_out(win_.pos - kept);
}

void OutputStream::write_line(std::size_t p) {
  if (width_ == kResultWidth) {
    // The result file's lines, the most of all, with a width known here.
    char line[kResultWidth + 2];
    std::memcpy(line, tail_.data(), p);
    std::memset(line + p, ' ', kResultWidth - p);
    line[kResultWidth] = '\r';
    line[kResultWidth + 1] = '\n';
    write_bytes(line, sizeof line);
    return;
  }
  const std::size_t width = static_cast<std::size_t>(width_);
  line_.resize(width + 2);
  std::memcpy(line_.data(), tail_.data(), p);
  std::memset(line_.data() + p, ' ', width - p);
  line_[width] = '\r';
  line_[width + 1] = '\n';
  write_bytes(line_.data(), line_.size());
}

// The text of a written line: its characters up to the first blank.
void OutputStream::take_back(const char* line, std::size_t got) {
  std::size_t t = 0;
  while (t < got && line[t] != ' ') ++t;
  tail_.assign(line, t);
  leng_ -= static_cast<std::int64_t>(t);
  ++pulled_lines_;
}

// Pulls the last written line back into the (empty) tail: from the window
// when it holds the whole line, else from the file.
void OutputStream::pull_back_line() {
  if (win_.base >= 0 && win_.pos >= static_cast<std::size_t>(line_bytes_)) {
    win_.pos -= static_cast<std::size_t>(line_bytes_);
    take_back(win_.bytes.data() + win_.pos, static_cast<std::size_t>(width_));
    return;
  }
  flush();
  std::fseek(out_, -line_bytes_, SEEK_CUR);
  line_.resize(static_cast<std::size_t>(width_));
  std::size_t got = std::fread(line_.data(), 1, line_.size(), out_);
  std::fseek(out_, -static_cast<long>(got), SEEK_CUR);
  take_back(line_.data(), got);
}

void OutputStream::ster(const Mark& m) {
  ster(m.at);
  if (m.before == '\0') return;
  if (!tail_.empty()) {
    tail_.back() = m.before;
    return;
  }
  // The character is the last of the last written line: that line comes
  // back only when the character must change, else it goes out as it was.
  pull_back_line();
  if (tail_.back() != m.before) {
    tail_.back() = m.before;
    return;
  }
  const std::size_t n = tail_.size();
  write_line(n);
  leng_ += static_cast<std::int64_t>(n);
  tail_.clear();
  --pulled_lines_;
}

void OutputStream::kontrol() {
  while (tail_.size() > static_cast<std::size_t>(width_)) {
    std::size_t p = break_position();
    write_line(p);
    leng_ += static_cast<std::int64_t>(p);
    tail_.erase(0, p);
    if (lepr_ > 100) {
      char report[32];
      const int n = std::snprintf(report, sizeof report, "\n %ld ", static_cast<long>(leng_));
      progress_.print(std::string_view(report, static_cast<std::size_t>(n)));
      lepr_ = 0;
    }
    ++lepr_;
  }
}

void OutputStream::ster(std::int64_t m) {
  while (!anchors_.empty() && anchors_.back().at >= m) anchors_.pop_back();
  while (mark() > m) {
    if (!tail_.empty()) {
      // Take back as much of the tail as the mark allows in one step.
      std::int64_t excess = mark() - m;
      std::size_t cut = excess < static_cast<std::int64_t>(tail_.size())
                            ? static_cast<std::size_t>(excess)
                            : tail_.size();
      tail_.resize(tail_.size() - cut);
    } else {
      pull_back_line();
    }
  }
}

void OutputStream::write(std::string_view s) { write_bytes(s.data(), s.size()); }

void OutputStream::flush() {
  if (win_.base < 0) return;
  std::fwrite(win_.bytes.data(), 1, win_.bytes.size(), opened());
  if (win_.pos < win_.bytes.size())
    std::fseek(out_, -static_cast<long>(win_.bytes.size() - win_.pos), SEEK_CUR);
  close_window();
}

void OutputStream::write_closing_blanks() {
  flush();
  const long p = std::ftell(out_);
  std::fseek(out_, 0, SEEK_END);
  const long s = std::ftell(out_);
  std::fseek(out_, p, SEEK_SET);
  const long n = (s - 1 - p) / width_ + 1;
  line_.assign(static_cast<std::size_t>(width_), ' ');
  line_ += "\r\n";
  for (long i = 0; i < n; ++i) std::fwrite(line_.data(), 1, line_.size(), out_);
}

void OutputStream::finish_text() {
  kontrol();
  write(tail_);
  leng_ += static_cast<std::int64_t>(tail_.size());
  tail_.clear();
}

void OutputStream::finish_expression() {
  if (leng_ == 0) write(" ");
  finish_text();
  if (leng_ == 0) {
    write(" 0\r\n");
    leng_ = 1;
  }
  flush();
}

// The text of each written line is its characters up to the first blank.
bool OutputStream::copy_text(const std::function<void(std::string_view)>& to) {
  const std::size_t width = static_cast<std::size_t>(width_);
  auto lines = [&](const char* p, std::size_t n) {
    for (std::size_t at = 0; at + width <= n; at += static_cast<std::size_t>(line_bytes_)) {
      std::string_view line(p + at, width);
      to(line.substr(0, line.find(' ')));
    }
  };
  const long in_file = win_.base >= 0 ? win_.base : out_ ? std::ftell(out_) : 0;
  if (in_file > 0) {
    const long here = std::ftell(out_);
    if (std::fflush(out_) != 0 || std::fseek(out_, 0, SEEK_SET) != 0) return false;
    std::string block;
    for (long left = in_file; left > 0;) {
      const long lines_per_block = std::max(1L, 65536 / line_bytes_);
      const long n = std::min(left, lines_per_block * line_bytes_);
      block.resize(static_cast<std::size_t>(n));
      if (std::fread(block.data(), 1, block.size(), out_) != block.size()) return false;
      lines(block.data(), block.size());
      left -= n;
    }
    std::fseek(out_, here, SEEK_SET);
  }
  if (win_.base >= 0) lines(win_.bytes.data(), win_.pos);
  to(tail_);
  return true;
}

}  // namespace sym
