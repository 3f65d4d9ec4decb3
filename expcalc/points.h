// The points table of a sweep: a tab-separated text file. Its first line
// names the swept value lines (names as in the expression file), each once;
// every further line is one point and gives, per name, the text of its value
// as it would stand in the value line `NAME=TEXT;`, such as 1e-3,
// 6.2831853e-4j or 1.5e-3+2.5e-4j. A cell's value is what the evaluator
// makes of that text as the expression of a statement; it may use numbers,
// signs, operators and parentheses, but no names. Line ends may be LF or
// CR LF; empty lines are skipped.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "expcalc/complex.h"

namespace calc {

struct PointsTable {
  std::vector<std::string> names;
  std::vector<Complex> values;     // point by point, in the order of the names
  std::vector<std::size_t> lines;  // the file line of every point

  std::size_t points() const { return lines.size(); }
  const Complex& value(std::size_t point, std::size_t k) const {
    return values[point * names.size() + k];
  }
};

// The value of a cell's text into value; false, with the reason in words,
// when the text is not a value by itself.
bool cell_value(std::string_view text, Complex& value, std::string& reason);

// Reads the table from in, which holds the file of that name. A fault
// (no names, a name twice, a row with another number of cells than the
// first line has names, a cell that is not a value, a control character)
// is thrown as platform::Fatal with status 1 and a message that names the
// file, the line and the cell.
PointsTable read_points(std::istream& in, const std::string& file);

}  // namespace calc
