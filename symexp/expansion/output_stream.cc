#include "symexp/expansion/output_stream.h"

#include <algorithm>
#include <cstring>

namespace sym {
namespace {

constexpr int kLineWidth = 70;
// A written line on disk: 70 characters and CR LF.
constexpr long kLineBytes = kLineWidth + 2;
// Room beyond the window's capacity for the one write that crosses it, so
// that the window never needs a larger block.
constexpr std::size_t kSlack = 4096;

}  // namespace

OutputStream::OutputStream(std::FILE* file, ConsoleSink& progress, bool windowed, Window window)
    : out_(file), progress_(progress), windowed_(windowed), window_(window) {}

// The position before which the next line is broken: the rightmost '(' in
// positions 1..69, else the rightmost '*' or '+' there, else a '-', and as a
// last resort the full width.
std::size_t OutputStream::break_position() const {
  for (std::size_t p = kLineWidth - 1; p >= 1; --p)
    if (tail_[p] == '(') return p;
  for (std::size_t p = kLineWidth - 1; p >= 1; --p)
    if (tail_[p] == '*' || tail_[p] == '+') return p;
  for (std::size_t p = kLineWidth - 1; p >= 1; --p)
    if (tail_[p] == '-') return p;
  return kLineWidth - 1;
}

// Closes the window, keeping its block for the next one.
void OutputStream::close_window() {
  win_.bytes.clear();
  win_.pos = 0;
  win_.base = -1;
}

// Moves the first n bytes of the window to the file.
void OutputStream::write_out(std::size_t n) {
  std::fwrite(win_.bytes.data(), 1, n, out_);
  win_.bytes.erase(0, n);
  win_.pos -= n;
  win_.base += static_cast<long>(n);
}

void OutputStream::write_bytes(const char* p, std::size_t n) {
  if (win_.base < 0) {
    win_.base = std::ftell(out_);
    if (win_.bytes.capacity() < window_.bytes + kSlack) win_.bytes.reserve(window_.bytes + kSlack);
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
  char line[kLineBytes];
  std::memcpy(line, tail_.data(), p);
  std::memset(line + p, ' ', kLineWidth - p);
  line[kLineWidth] = '\r';
  line[kLineWidth + 1] = '\n';
  write_bytes(line, sizeof line);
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
  if (win_.base >= 0 && win_.pos >= static_cast<std::size_t>(kLineBytes)) {
    win_.pos -= kLineBytes;
    take_back(win_.bytes.data() + win_.pos, kLineWidth);
    return;
  }
  flush();
  std::fseek(out_, -kLineBytes, SEEK_CUR);
  char line[kLineWidth];
  std::size_t got = std::fread(line, 1, kLineWidth, out_);
  std::fseek(out_, -static_cast<long>(got), SEEK_CUR);
  take_back(line, got);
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
  while (tail_.size() > static_cast<std::size_t>(kLineWidth)) {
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
  std::fwrite(win_.bytes.data(), 1, win_.bytes.size(), out_);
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
  const long n = (s - 1 - p) / kLineWidth + 1;
  char line[kLineBytes];
  std::memset(line, ' ', kLineWidth);
  line[kLineWidth] = '\r';
  line[kLineWidth + 1] = '\n';
  for (long i = 0; i < n; ++i) std::fwrite(line, 1, sizeof line, out_);
}

void OutputStream::finish_expression() {
  if (leng_ == 0) write(" ");
  kontrol();
  write(tail_);
  leng_ += static_cast<std::int64_t>(tail_.size());
  tail_.clear();
  if (leng_ == 0) {
    write(" 0\r\n");
    leng_ = 1;
  }
  flush();
}

}  // namespace sym
