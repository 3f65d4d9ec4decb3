// The expression output stream: the unwritten tail of the current
// expression, 70-character lines moved to the result file, character
// counting, progress reports, and rollback to an earlier output mark.
#pragma once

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

// Replaces the last character of the buffer (the sign a negative product is
// merged into). A rollback that removes what was appended after it puts the
// old character back.
void replace_last(char c);

// Rolls the output back to mark m, pulling written lines back when needed,
// and undoes sign merges whose product it removed.
void ster(std::int64_t m);

// Ends an expression: the leading blank and " 0" of an empty first
// expression, the last lines, then the rest of the buffer as it stands.
void finish_expression();

}  // namespace sym::outs
