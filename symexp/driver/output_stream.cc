#include "symexp/driver/output_stream.h"

#include <cstring>
#include <vector>

namespace sym::outs {

std::string buf;
std::int64_t leng = 0;
std::int64_t lepr = 0;
std::FILE* out = nullptr;
std::int64_t pulled_lines = 0;

namespace {

// A character that replace_last changed: its mark just after it, and what
// it was before.
struct Replaced {
  std::int64_t after;
  char old;
};
std::vector<Replaced> replaced;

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

void write_line(std::size_t p) {
  static const std::string blanks(kLineWidth, ' ');
  std::fwrite(buf.data(), 1, p, out);
  std::fwrite(blanks.data(), 1, kLineWidth - p, out);
  std::fwrite("\r\n", 1, 2, out);
}

// Pulls the last written line back into the (empty) buffer.
void pull_back_line() {
  std::fseek(out, -kLineBytes, SEEK_CUR);
  char line[kLineWidth];
  std::size_t got = std::fread(line, 1, kLineWidth, out);
  std::size_t t = 0;
  while (t < got && line[t] != ' ') ++t;
  std::fseek(out, -static_cast<long>(got), SEEK_CUR);
  buf.assign(line, t);
  leng -= static_cast<std::int64_t>(t);
  ++pulled_lines;
}

}  // namespace

void reset(std::FILE* file) {
  buf.clear();
  replaced.clear();
  leng = 0;
  lepr = 0;
  out = file;
  pulled_lines = 0;
}

void start_expression() {
  buf.clear();
  replaced.clear();
}

void replace_last(char c) {
  replaced.push_back({mark(), buf.back()});
  buf.back() = c;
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
  // A merged sign whose product is gone reverts; one that is itself gone is
  // forgotten.
  while (!replaced.empty() && replaced.back().after >= m) {
    if (replaced.back().after == m) {
      if (buf.empty()) pull_back_line();
      buf.back() = replaced.back().old;
    }
    replaced.pop_back();
  }
}

void finish_expression() {
  if (leng == 0) std::fputc(' ', out);
  kontrol();
  std::fwrite(buf.data(), 1, buf.size(), out);
  leng += static_cast<std::int64_t>(buf.size());
  buf.clear();
  if (leng == 0) {
    std::fwrite(" 0\r\n", 1, 4, out);
    leng = 1;
  }
}

}  // namespace sym::outs
