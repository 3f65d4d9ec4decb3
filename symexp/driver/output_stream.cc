#include "symexp/driver/output_stream.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "symexp/graph/shortcuts.h"

namespace sym::outs {

std::string buf;
std::int64_t leng = 0;
std::int64_t lepr = 0;
std::FILE* out = nullptr;
std::int64_t pulled_lines = 0;

namespace {

constexpr int kLineWidth = 70;
// A written line on disk: 70 characters and CR LF.
constexpr long kLineBytes = kLineWidth + 2;

// The position before which the next line is broken: the rightmost '(' in
// positions 1..69, else the rightmost '*' or '+' there, else a '-', and as a
// last resort the full width.
std::size_t break_position() {
  for (std::size_t p = kLineWidth - 1; p >= 1; --p)
    if (buf[p] == '(') return p;
  for (std::size_t p = kLineWidth - 1; p >= 1; --p)
    if (buf[p] == '*' || buf[p] == '+') return p;
  for (std::size_t p = kLineWidth - 1; p >= 1; --p)
    if (buf[p] == '-') return p;
  return kLineWidth - 1;
}

// The bytes of the result file from the file position `base` on, as they
// stand in the file: writes overwrite from the write position `pos`, and
// pulling a line back moves the position back and leaves the bytes behind
// it, as the file itself does. The file is written only when the window
// grows past its capacity (all but the most recent bytes go) and when it is
// flushed; while the window is open the file's position stays at `base`.
struct Window {
  std::string bytes;
  std::size_t pos = 0;
  long base = -1;  // -1: closed; opened at the file's position when written
};
Window win;

// Closes the window, keeping its block for the next one.
void close_window() {
  win.bytes.clear();
  win.pos = 0;
  win.base = -1;
}
std::size_t capacity = kWindowBytes;
std::size_t keep = kWindowKept;
// Room beyond the capacity for the one write that crosses it, so that the
// window never needs a larger block.
constexpr std::size_t kSlack = 4096;

// Moves the first n bytes of the window to the file.
void write_out(std::size_t n) {
  std::fwrite(win.bytes.data(), 1, n, out);
  win.bytes.erase(0, n);
  win.pos -= n;
  win.base += static_cast<long>(n);
}

void write_bytes(const char* p, std::size_t n) {
  if (win.base < 0) {
    win.base = std::ftell(out);
    if (win.bytes.capacity() < capacity + kSlack) win.bytes.reserve(capacity + kSlack);
  }
  const std::size_t over = std::min(n, win.bytes.size() - win.pos);
  std::memcpy(win.bytes.data() + win.pos, p, over);
  win.bytes.append(p + over, n - over);
  win.pos += n;
  // Without the window every byte goes to the file at once.
  const bool window = shortcuts().stream_window;
  const std::size_t kept = window ? keep : 0;
  if (win.bytes.size() > (window ? capacity : 0) && win.pos > kept) write_out(win.pos - kept);
}

void write_line(std::size_t p) {
  char line[kLineBytes];
  std::memcpy(line, buf.data(), p);
  std::memset(line + p, ' ', kLineWidth - p);
  line[kLineWidth] = '\r';
  line[kLineWidth + 1] = '\n';
  write_bytes(line, sizeof line);
}

// The text of a written line: its characters up to the first blank.
void take_back(const char* line, std::size_t got) {
  std::size_t t = 0;
  while (t < got && line[t] != ' ') ++t;
  buf.assign(line, t);
  leng -= static_cast<std::int64_t>(t);
  ++pulled_lines;
}

// Pulls the last written line back into the (empty) buffer: from the window
// when it holds the whole line, else from the file.
void pull_back_line() {
  if (win.base >= 0 && win.pos >= static_cast<std::size_t>(kLineBytes)) {
    win.pos -= kLineBytes;
    take_back(win.bytes.data() + win.pos, kLineWidth);
    return;
  }
  flush();
  std::fseek(out, -kLineBytes, SEEK_CUR);
  char line[kLineWidth];
  std::size_t got = std::fread(line, 1, kLineWidth, out);
  std::fseek(out, -static_cast<long>(got), SEEK_CUR);
  take_back(line, got);
}

}  // namespace

void reset(std::FILE* file) {
  win = Window{};
  buf.clear();
  leng = 0;
  lepr = 0;
  out = file;
  pulled_lines = 0;
}

void start_expression() { buf.clear(); }

void replace_last(char c) { buf.back() = c; }

Mark save() { return {mark(), buf.empty() ? '\0' : buf.back()}; }

void ster(const Mark& m) {
  ster(m.at);
  if (m.before == '\0') return;
  if (!buf.empty()) {
    buf.back() = m.before;
    return;
  }
  // The character is the last of the last written line: that line comes
  // back only when the character must change, else it goes out as it was.
  pull_back_line();
  if (buf.back() != m.before) {
    buf.back() = m.before;
    return;
  }
  const std::size_t n = buf.size();
  write_line(n);
  leng += static_cast<std::int64_t>(n);
  buf.clear();
  --pulled_lines;
}

void kontrol() {
  while (buf.size() > static_cast<std::size_t>(kLineWidth)) {
    std::size_t p = break_position();
    write_line(p);
    leng += static_cast<std::int64_t>(p);
    buf.erase(0, p);
    if (lepr > 100) {
      std::printf("\n %ld ", static_cast<long>(leng));
      lepr = 0;
    }
    ++lepr;
  }
}

void ster(std::int64_t m) {
  while (mark() > m) {
    if (!buf.empty()) {
      // Take back as much of the buffer as the mark allows in one step.
      std::int64_t excess = mark() - m;
      std::size_t cut = excess < static_cast<std::int64_t>(buf.size())
                            ? static_cast<std::size_t>(excess)
                            : buf.size();
      buf.resize(buf.size() - cut);
    } else {
      pull_back_line();
    }
  }
}

void write(std::string_view s) { write_bytes(s.data(), s.size()); }

void flush() {
  if (win.base < 0) return;
  std::fwrite(win.bytes.data(), 1, win.bytes.size(), out);
  if (win.pos < win.bytes.size())
    std::fseek(out, -static_cast<long>(win.bytes.size() - win.pos), SEEK_CUR);
  close_window();
}

void set_window(std::size_t bytes, std::size_t kept) {
  capacity = bytes;
  keep = kept;
}

void finish_expression() {
  if (leng == 0) write(" ");
  kontrol();
  write(buf);
  leng += static_cast<std::int64_t>(buf.size());
  buf.clear();
  if (leng == 0) {
    write(" 0\r\n");
    leng = 1;
  }
  flush();
}

}  // namespace sym::outs
