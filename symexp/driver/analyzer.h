// One run of symexp: the settings, the file-name dialogue, the matrix file,
// the expressions, and the length and time reports; and the same analysis
// of bytes in memory, for tests and fuzz targets. The top of symexp's
// layers: it owns the files, the output stream, the console sink and the
// Expansion of each analysis.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "symexp/driver/powers.h"
#include "symexp/expansion/sharing.h"
#include "symexp/graph/shortcuts.h"

namespace sym {

// How the expressions are written: the expansion's mode (one tree each, or
// with shared subexpressions), and either as they come or (powers) by the
// powers of s of their elements (powers.h). A Mode alone is a Form without
// powers.
struct Form {
  Form(Mode m = Mode{}) : mode(m) {}  // NOLINT(google-explicit-constructor)
  Mode mode;
  bool powers = false;
  PowerSettings power_settings;
};

// What the shared mode reports at the end.
struct SharedCounts {
  std::size_t statements = 0;  // written to the result file
  std::size_t hits = 0;        // sub-tables met again
};

// The result file name for a typed matrix file name: the last four
// characters replaced by ".out" (appended to names shorter than four).
std::string result_file_name(const std::string& typed);

// What the analysis of a matrix file's bytes gives: the result file's bytes
// and the console text of its sections (names, progress counts and marks).
struct Analysis {
  std::string out;
  std::string console;
  SharedCounts shared;
  std::size_t power_statements = 0;  // with powers: the statements written
};

// The whole analysis of a matrix file's bytes under a setup.sym file's
// bytes, without dialogue or files, with the shortcuts `use`, in `form`
// (tree mode by default: every expression one tree; or the shared mode,
// each sub-table met again written once as a statement of its own; either
// by the powers of s with form.powers).
// Fatal conditions come out as platform::Fatal. Analyses share no state:
// any number of them can run at the same time on different threads.
Analysis analyze(std::string_view setup_raw, std::string_view matrix_raw,
                 const Shortcuts& use = Shortcuts{}, const Form& form = Form{});

// The result file's bytes of analyze.
std::string analyze_text(std::string_view setup_raw, std::string_view matrix_raw);

// Runs the whole analysis in the current directory and returns the exit
// status; fatal conditions come out as platform::Fatal. The matrix file is
// `given`, without dialogue, or else the one named at the prompt. The
// result file is written under a temporary name and takes its own name
// only when it is complete: after a failure an earlier result of that name
// is as it was.
int run_analyzer(const std::optional<std::string>& given, const Form& form = Form{});

}  // namespace sym
