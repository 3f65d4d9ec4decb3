// The expression output stream: the unwritten tail of the current
// expression, 70-character lines moved to the result file, character
// counting, progress reports, and rollback to an earlier output mark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace sym::outs {

// Text of the current expression not yet written to the file.
extern std::string buf;
// Expression characters written to the file so far (text only).
extern std::int64_t leng;
// Lines written since the last progress report.
extern std::int64_t lepr;
// The result file, open for reading and writing.
extern std::FILE* out;
// Written lines that rollbacks pulled back out of the file (a statistic).
extern std::int64_t pulled_lines;

// Resets the stream for a new run writing to file (tests use this too).
void reset(std::FILE* file);

// Empties the buffer for a new expression.
void start_expression();

inline void append(std::string_view s) { buf.append(s); }

// The output mark: every expression character produced so far.
inline std::int64_t mark() { return leng + static_cast<std::int64_t>(buf.size()); }

// Moves finished 70-character lines from the buffer to the file.
void kontrol();

// Replaces the last character of the buffer: the sign that a negative
// product is merged into.
void replace_last(char c);

// Rolls the output back to mark m, pulling written lines back when needed.
void ster(std::int64_t m);

// An output mark with the character just before it (0 when the buffer is
// empty, where no sign can be merged).
struct Mark {
  std::int64_t at;
  char before;
};
Mark save();

// Rolls back to m and gives the character before it back its old value, so
// that a sign merged into it by a product now removed is undone.
void ster(const Mark& m);

// Ends an expression: the leading blank and " 0" of an empty first
// expression, the last lines, then the rest of the buffer as it stands;
// then flushes.
void finish_expression();

// Writes text to the result file at the stream's position (the section
// openings and closings around the expressions).
void write(std::string_view s);

// The stream keeps the most recent bytes it wrote in memory, so that a
// rollback takes lines back from there; flush hands them to the file, which
// is then exactly as if every write had gone to it directly. Done at the
// end of every expression; anyone else who writes to or reads the file
// mid-expression flushes first.
void flush();

// The in-memory window: past `bytes` bytes all but the last `kept` go to
// the file (tests use small windows to reach the file sooner). A quarter
// megabyte keeps the memory small beside the file's own buffer and still
// holds the last thousand lines or so for rollbacks.
constexpr std::size_t kWindowBytes = std::size_t{1} << 18;
constexpr std::size_t kWindowKept = std::size_t{1} << 16;
void set_window(std::size_t bytes, std::size_t kept);

}  // namespace sym::outs
