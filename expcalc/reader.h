// The expression reader: reads the expression file after its header line as
// statements `name = expression ;`, evaluates each expression with complex
// arithmetic and appends the result to the identifier table. Line ends carry
// no meaning inside a statement; errors are fatal (status 1).
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

#include "expcalc/complex.h"
#include "expcalc/ident_table.h"
#include "expcalc/text_input.h"

namespace calc {

struct Recorder;
struct PreciseRun;

// Longest header line, its newline included: the first line of the
// expression file, which is not read as statements. The rest of a longer
// header line is.
constexpr std::size_t kMaxHeader = 99;
// Longest line piece read at once.
constexpr std::size_t kMaxLine = 999;
// Longest name inside an expression.
constexpr std::size_t kMaxToken = 20;
// Longest number inside an expression: symexp writes every value with as
// many digits as it takes to read it back (up to 21 significant digits, a
// sign, a point and an exponent), which may exceed a name's length.
constexpr std::size_t kMaxNumber = 40;
// Nested evaluations allowed before the reader gives up: every parenthesis
// level and every operator whose right operand is read takes one.
constexpr int kMaxDepth = 250000;
// Stack that kMaxDepth nested evaluations fit into, with room to spare for
// the larger frames of an instrumented build (about 2 KB each).
constexpr std::size_t kEvaluatorStack = std::size_t{1} << 30;
// The limit for a run that has to make do with an ordinary stack.
constexpr int kSmallStackDepth = 3000;

struct Reader {
  TextInput input;
  IdentTable* table = nullptr;      // the definitions of a normal run
  Recorder* recorder = nullptr;     // or the recording of a sweep
  PreciseRun* precise = nullptr;    // or an evaluation in higher precision
  std::ostream* console = nullptr;  // for the free-memory report
  std::string line;                 // the current line, trimmed; holds no NUL
  std::size_t cursor = 0;           // read position in line
  bool stmt_end = false;            // a ';' was read or the input ended
  bool input_end = false;           // the file is exhausted
  // Lines of the file read to their end, at first the header line that the
  // driver has copied; the file line of the current piece of a line; and
  // the line on which the current statement begins (the first character of
  // its name, or its '=' when it has none), which errors in it name.
  std::size_t lines_done = 1;
  std::size_t line_number = 1;
  std::size_t statement_line = 1;
  int depth = 0;  // nested evaluate() calls
  int max_depth = kMaxDepth;
  std::string error;  // the first error inside an expression
};

// Reads the next line, drops its newline and its leading and trailing blanks,
// and puts the cursor at its start; at the end of the file sets input_end.
// A line longer than kMaxLine comes in pieces with the same line number.
void nextline(Reader& r);

// The statement loop, from the cursor to the end of the input, with the
// values of a normal run: every definition goes into r.table. Errors are
// thrown as platform::Fatal with status 1.
void statements(Reader& r);

// The lines of the file that a header line read as `header` has finished:
// 1, or 0 when the header read stopped before its line end, so that the
// rest of the line comes next and is still line 1.
inline std::size_t lines_after_header(const std::string& header) {
  return !header.empty() && header.back() == '\n' ? 1 : 0;
}

// The whole reading of a normal run, from the input's position on, after a
// header that finished first_line_done lines (lines_after_header): the
// first block of the table, then every statement into it, each value with
// its error bound; the free-memory reports go to console. Errors are thrown
// as statements() throws them. bound_shortcut false switches the shortcut
// of the bounds of real products off (bounded.h, for tests).
void read_statements(const TextInput& input, IdentTable& table, std::ostream& console,
                     int max_depth, std::size_t first_line_done = 1, bool bound_shortcut = true);

// The statement loop with values of the given kind (table_values.h);
// instantiated for TableValues, BoundedValues and Recorder here, and in
// precise.cc for its values (statements_impl.h).
template <class Values>
void statements(Reader& r);

// Records an error met inside an expression and ends the input, so that
// every nested evaluation returns at once and statements() throws it from
// the top: a throw from deep down a nesting would have to unwind hundreds
// of megabytes of stack.
void fail_inside(Reader& r, const std::string& message);

// True when the cursor stands at the end of the current line.
inline bool at_line_end(const Reader& r) { return r.cursor >= r.line.size(); }

}  // namespace calc
