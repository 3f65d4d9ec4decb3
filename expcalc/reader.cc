/*
 * Feeds an expression file line by line to the statement loop, which reads from r.line at
 * r.cursor. nextline has to run once before the loop starts. The flags input_end and stmt_end tell
 * the loop that the input is over, whether the text ran out or an error deep in an expression cut
 * it short.
 */
#include "expcalc/reader.h"

#include <string_view>

#include "expcalc/evaluate.h"
#include "expcalc/recorder.h"
#include "expcalc/statements_impl.h"
#include "expcalc/table_values.h"
#include "platform/fatal.h"

namespace calc {
namespace {

void trim(std::string& line) {
  // A NUL byte ends the line text, as it would end a C string.
  std::size_t nul = line.find('\0');
  if (nul != std::string::npos) line.resize(nul);
  // The newline goes first, since it would hide the blanks before it.
  if (!line.empty() && line.back() == '\n') line.pop_back();
  std::size_t last = line.find_last_not_of(' ');
  line.resize(last == std::string::npos ? 0 : last + 1);
  line.erase(0, line.find_first_not_of(' '));
}

}  // namespace

void fail_inside(Reader& r, const std::string& message) {
  if (r.error.empty()) r.error = message;
  r.input.ended = true;
  r.line.clear();
  r.cursor = 0;
  r.input_end = true;
  r.stmt_end = true;
}

void nextline(Reader& r) {
  read_line(r.input, kMaxLine, r.line);
  r.line_number = r.lines_done + 1;
  // Counted before trim removes the newline. A piece without one leaves lines_done alone, so the
  // next piece gets the same line_number.
  if (!r.line.empty() && r.line.back() == '\n') ++r.lines_done;
  trim(r.line);
  r.cursor = 0;
  // A last line without a newline is still handed on as text; the end shows on the next call.
  if (r.input.ended && r.line.empty()) {
    r.input_end = true;
    r.stmt_end = true;
  } else {
    r.stmt_end = false;
  }
}

void statements(Reader& r) { statements<TableValues>(r); }

void read_statements(const TextInput& input, IdentTable& table, std::ostream& console,
                     int max_depth, std::size_t first_line_done, bool bound_shortcut) {
  Reader r;
  r.input = input;
  r.lines_done = first_line_done;
  r.max_depth = max_depth;
  r.table = &table;
  r.console = &console;
  tabgrow(table, console);
  nextline(r);
  if (bound_shortcut) {
    statements<BoundedValuesOf<true>>(r);
  } else {
    statements<BoundedValuesOf<false>>(r);
  }
}

template void statements<TableValues>(Reader&);
template void statements<BoundedValuesOf<true>>(Reader&);
template void statements<BoundedValuesOf<false>>(Reader&);
template void statements<Recorder>(Reader&);

}  // namespace calc
