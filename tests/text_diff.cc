/*
 * Walks two texts line by line in step until a pair differs, then reports that pair with control
 * bytes escaped, so that a difference in line ends alone can be seen. Separately, digits after a
 * marker can be zeroed before comparing, which hides run times.
 */
#include "tests/text_diff.h"

#include <cctype>
#include <cstdio>

namespace e2e {

std::string visible(const std::string& text) {
  std::string shown;
  // Unsigned, so that bytes from 128 up do not turn negative and pass for control bytes; they are
  // copied as they are.
  for (unsigned char ch : text) {
    if (ch == '\r') {
      shown += "\\r";
    } else if (ch == '\n') {
      shown += "\\n";
    } else if (ch == '\t') {
      shown += "\\t";
    } else if (ch < 32 || ch == 127) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02x", ch);
      shown += esc;
    } else {
      shown += static_cast<char>(ch);
    }
  }
  return shown;
}

namespace {

// The line that starts at `from`, its line feed included; empty at the end.
std::string line_at(const std::string& text, std::size_t from) {
  if (from >= text.size()) return "";
  std::size_t end = text.find('\n', from);
  return text.substr(from, end == std::string::npos ? std::string::npos : end - from + 1);
}

std::string describe(const std::string& line) {
  return line.empty() ? "(end of text)" : "\"" + visible(line) + "\"";
}

}  // namespace

std::string first_difference(const std::string& expected, const std::string& actual) {
  if (expected == actual) return "";
  std::size_t from = 0;
  int number = 1;
  for (;;) {
    std::string want = line_at(expected, from);
    std::string got = line_at(actual, from);
    if (want != got) {
      return "line " + std::to_string(number) + ":\n  expected " + describe(want) +
             "\n  actual   " + describe(got);
    }
    // One offset serves both texts, because the lines so far were equal. The loop ends because the
    // texts are known to differ.
    from += want.size();
    ++number;
  }
}

// Digits are replaced one for one up to the line end, so 1.25 becomes 0.00.
std::string zero_digits_after(const std::string& text, const std::string& marker) {
  std::string out = text;
  for (std::size_t p = out.find(marker); p != std::string::npos; p = out.find(marker, p + 1))
    for (std::size_t i = p + marker.size(); i < out.size() && out[i] != '\n' && out[i] != '\r'; ++i)
      if (std::isdigit(static_cast<unsigned char>(out[i]))) out[i] = '0';
  return out;
}

std::string mask_elapsed_time(const std::string& console) {
  return zero_digits_after(console, "Execution time = ");
}

}  // namespace e2e
