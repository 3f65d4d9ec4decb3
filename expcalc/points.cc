/*
 * Turns the text of a points table into numbers by running each cell through the expression
 * evaluator. The whole input is read into one string, then cut into lines and cells that are views
 * into it. The first line fills the names, and each later line that is not empty appends one row
 * of values and its line number. A small reader object carries the file name and current line, so
 * that a fault found at any depth is thrown with its place. Evaluator errors come back as strings
 * and are reworded for a cell before they are thrown.
 */
#include "expcalc/points.h"

#include <iterator>
#include <sstream>

#include "expcalc/evaluate.h"
#include "expcalc/ident_table.h"
#include "expcalc/reader.h"
#include "platform/fatal.h"

namespace calc {
namespace {

// The evaluator's message in words: without the line ends and blanks around
// it, and without the statement line that a number fault names (a cell is
// no statement of the expression file).
std::string reason_of(std::string message) {
  // The ends are trimmed first, so "\n\n\r Not defined identifier aG1 \n" becomes "Not defined
  // identifier aG1", and callers can test how the reason starts.
  std::size_t first = message.find_first_not_of("\n\r ");
  std::size_t last = message.find_last_not_of("\n\r ");
  message = first == std::string::npos ? "" : message.substr(first, last - first + 1);
  std::size_t statement = message.find(" in the statement that begins on line ");
  if (statement != std::string::npos) message.resize(statement);
  return message;
}

bool has_only_blanks(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// The cells of a line, split at its tabs.
std::vector<std::string_view> cells_of(std::string_view line) {
  // The views point into the caller's text. n tabs give n + 1 cells, so a trailing tab makes an
  // empty last cell.
  std::vector<std::string_view> cells;
  for (;;) {
    std::size_t tab = line.find('\t');
    cells.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return cells;
    line.remove_prefix(tab + 1);
  }
}

// The caller must advance line before it hands over a line's text, since fail puts it in every
// message.
struct TableReader {
  const std::string& file;
  std::size_t line = 0;

  [[noreturn]] void fail(const std::string& what) const {
    throw platform::Fatal{file + ":" + std::to_string(line) + ": " + what + "\n", 1};
  }

  void check_bytes(std::string_view text) const {
    for (char c : text) {
      // Taken as unsigned, bytes from 128 up pass, so UTF-8 names are accepted.
      auto u = static_cast<unsigned char>(c);
      if (u < 32 && c != '\t') fail("control character " + std::to_string(u) + " in the line");
    }
  }

  void read_names(std::string_view text, PointsTable& t) const {
    for (std::string_view cell : cells_of(text)) {
      std::string name(cell);
      if (name.empty()) fail("an empty name in column " + std::to_string(t.names.size() + 1));
      for (const std::string& earlier : t.names) {
        if (earlier == name) fail("the name " + name + " twice");
      }
      t.names.push_back(name);
    }
  }

  void read_point(std::string_view text, PointsTable& t) const {
    std::vector<std::string_view> cells = cells_of(text);
    // Checked before the loop, which indexes names by cell; equal rows also keep the point *
    // names.size() + k layout of values true.
    if (cells.size() != t.names.size()) {
      fail(std::to_string(cells.size()) + " cells, but the first line names " +
           std::to_string(t.names.size()));
    }
    for (std::size_t k = 0; k < cells.size(); ++k) {
      std::string where = "column " + std::to_string(k + 1) + " (" + t.names[k] + ")";
      if (has_only_blanks(cells[k])) fail(where + ": an empty cell");
      Complex v;
      std::string reason;
      if (!cell_value(cells[k], v, reason)) {
        fail(where + ": '" + std::string(cells[k]) + "' is not a value: " + reason);
      }
      t.values.push_back(v);
    }
    t.lines.push_back(line);
  }
};

}  // namespace

bool cell_value(std::string_view text, Complex& value, std::string& reason) {
  // The text as the expression of a statement, closed by its ';', read
  // with no names defined.
  std::stringbuf source(std::string(text) + ";", std::ios::in);
  IdentTable no_names;
  Reader r;
  r.input.source = &source;
  r.table = &no_names;
  r.lines_done = 0;
  r.max_depth = kSmallStackDepth;
  nextline(r);
  // value is overwritten even when the result turns out false.
  value = evaluate(r, ' ');
  if (!r.error.empty()) {
    reason = reason_of(r.error);
    if (reason.starts_with("Not defined identifier")) {
      // 23 is the length of "Not defined identifier " with its blank, so only the name is left.
      reason = "a cell holds no names (" + reason.substr(23) + ")";
    }
    return false;
  }
  // The statement must end at its own ';', with nothing after it.
  if (!r.stmt_end) {
    reason = "a ')' without its '('";
    return false;
  }
  // For 1;2 the source is 1;2; and evaluation stops at the first ';' with the cursor short of the
  // line's end.
  bool at_end = r.cursor == r.line.size();
  if (at_end) nextline(r);
  if (!at_end || !r.input_end) {
    reason = "a ';' inside the cell";
    return false;
  }
  return true;
}

PointsTable read_points(std::istream& in, const std::string& file) {
  std::string text(std::istreambuf_iterator<char>(in), {});
  PointsTable t;
  TableReader reader{file};
  std::string_view rest = text;
  bool header = true;
  while (!rest.empty()) {
    // Empty lines count too, so messages and t.lines give true file positions.
    ++reader.line;
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    reader.check_bytes(line);
    if (header) {
      if (line.empty()) reader.fail("the first line names no value lines");
      reader.read_names(line, t);
      header = false;
    } else if (!line.empty()) {
      reader.read_point(line, t);
    }
  }
  // Still set only for an empty text, where the loop never ran and line is 0.
  if (header) {
    reader.line = 1;
    reader.fail("the first line names no value lines");
  }
  return t;
}

}  // namespace calc
