#include "tests/text_diff.h"

#include <cstdio>
#include <regex>

namespace e2e {

std::string visible(const std::string& text) {
  std::string shown;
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
  return text.substr(from, end == std::string::npos ? std::string::npos
                                                    : end - from + 1);
}

std::string describe(const std::string& line) {
  return line.empty() ? "(end of text)" : "\"" + visible(line) + "\"";
}

}  // namespace

std::string first_difference(const std::string& expected,
                             const std::string& actual) {
  if (expected == actual) return "";
  std::size_t from = 0;
  int number = 1;
  for (;;) {
    std::string want = line_at(expected, from);
    std::string got = line_at(actual, from);
    if (want != got) {
      return "line " + std::to_string(number) + ":\n  expected " +
             describe(want) + "\n  actual   " + describe(got);
    }
    from += want.size();
    ++number;
  }
}

std::string mask_elapsed_time(const std::string& console) {
  static const std::regex time_line(
      R"(Execution time = \d\d hour \d\d min\. \d\d\.\d\d sec\.)");
  return std::regex_replace(console, time_line,
                            "Execution time = 00 hour 00 min. 00.00 sec.");
}

}  // namespace e2e
