// The print settings of setup.cal: digits after the point, the form of
// complex values, how many of the last definitions to print, and the list
// of names to print instead. Each setting is on a line of its own; lines
// that begin with '[' are headings.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "expcalc/text_input.h"

namespace calc {

// Longest line piece of setup.cal read at once.
constexpr std::size_t kMaxSetupLine = 199;
// Most digits after the point.
constexpr int kMaxPrecision = 16;
// Most names in the print list.
constexpr std::size_t kMaxPrintNames = 30;

struct CalSettings {
  int precision = 5;
  int notation = 0;   // 0 rectangular, 1 polar, other values both
  int lastcount = 1;  // N > 0: the last N definitions; 0: the print list
  std::vector<std::string> printlist;
};

// Reads the settings; a file that ends early leaves the rest at their
// defaults. The list is read only when lastcount is 0, and an empty list
// turns lastcount into 1. Messages about bad list names go to the console.
CalSettings read_settings(TextInput& setup, std::ostream& console);

// The names of a print list line, up to ';'. Names that contain a blank or
// are longer than 10 characters are reported and dropped.
std::vector<std::string> parse_printlist(std::string_view text, std::ostream& console);

}  // namespace calc
