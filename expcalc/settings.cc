#include "expcalc/settings.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "expcalc/ident_table.h"

namespace calc {
namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The decimal integer at the start of the line (after white space), kept
// within the 16-bit range; false when the line does not begin with one.
bool leading_integer(const std::string& line, int& value) {
  std::size_t i = 0;
  while (i < line.size() && is_space(line[i])) ++i;
  bool negative = i < line.size() && line[i] == '-';
  if (i < line.size() && (line[i] == '-' || line[i] == '+')) ++i;
  if (i == line.size() || line[i] < '0' || line[i] > '9') return false;
  long magnitude = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    magnitude = std::min(magnitude * 10 + (line[i] - '0'), 100000L);
  }
  long v = negative ? -magnitude : magnitude;
  value = static_cast<int>(std::clamp<long>(v, std::numeric_limits<std::int16_t>::min(),
                                            std::numeric_limits<std::int16_t>::max()));
  return true;
}

// The next line that is neither empty nor a heading (nor, with
// skip_blank_start, begins with a blank); empty at the end of the file.
std::string next_setting_line(TextInput& setup, bool skip_blank_start) {
  for (;;) {
    std::string line = read_line(setup, kMaxSetupLine);
    if (line.empty()) return line;
    char first = line[0];
    bool skip = first == '\n' || first == '[' || (skip_blank_start && first == ' ');
    if (!skip) return line;
  }
}

// Reads one number setting; false when the file has ended.
bool read_number(TextInput& setup, int& value) {
  std::string line = next_setting_line(setup, true);
  if (line.empty()) return false;
  leading_integer(line, value);
  return true;
}

std::size_t next_separator(std::string_view text, std::size_t i) {
  std::size_t at = text.find_first_of(",;", i);
  return at == std::string_view::npos ? text.size() : at;
}

}  // namespace

std::vector<std::string> parse_printlist(std::string_view text, std::ostream& console) {
  text = text.substr(0, 200);
  std::vector<std::string> names;
  std::string name;
  std::size_t i = 0;
  while (i < text.size() && names.size() < kMaxPrintNames && text[i] != ';') {
    char c = text[i];
    if (c == ' ' && name.empty()) {
      ++i;
    } else if (c == ' ') {
      console << "\n\n\r setup.cal: Bad identifier " << name << " ...\n";
      name.clear();
      i = next_separator(text, i);
    } else if (c == ',') {
      if (!name.empty()) names.push_back(name);
      name.clear();
      ++i;
    } else if (name.size() == kMaxNameLength) {
      console << "\n\n\r setup.cal: Identifier too long: " << name << "...\n";
      name.clear();
      i = next_separator(text, i);
    } else {
      name += c;
      ++i;
    }
  }
  if (!name.empty() && names.size() < kMaxPrintNames) names.push_back(name);
  return names;
}

CalSettings read_settings(TextInput& setup, std::ostream& console) {
  CalSettings s;
  bool more = read_number(setup, s.precision) && read_number(setup, s.notation) &&
              read_number(setup, s.lastcount);
  // A negative count of digits is taken as none.
  s.precision = std::clamp(s.precision, 0, kMaxPrecision);
  if (more && s.lastcount == 0) {
    std::string list = next_setting_line(setup, false);
    s.printlist = parse_printlist(list, console);
  }
  if (s.lastcount == 0 && s.printlist.empty()) s.lastcount = 1;
  return s;
}

}  // namespace calc
