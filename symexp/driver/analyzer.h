// One run of symexp: the settings, the file-name dialogue, the matrix file,
// the expressions, and the length and time reports.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sym {

// The result file name for a typed matrix file name: the last four
// characters replaced by ".out" (appended to names shorter than four).
std::string result_file_name(const std::string& typed);

// The whole analysis of a matrix file's bytes under a setup.sym file's
// bytes, without dialogue or files: returns the result file's bytes.
// Fatal conditions come out as platform::Fatal.
std::string analyze_text(std::string_view setup_raw, std::string_view matrix_raw);

// Runs the whole analysis in the current directory and returns the exit
// status; fatal conditions come out as platform::Fatal. The matrix file is
// `given`, without dialogue, or else the one named at the prompt. The
// result file is written under a temporary name and takes its own name
// only when it is complete: after a failure an earlier result of that name
// is as it was.
int run_analyzer(const std::optional<std::string>& given);

}  // namespace sym
