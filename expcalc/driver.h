// The run of expcalc from start to end: the settings file, the prompt, the
// header line, the evaluation of the expression file, the printing of the
// results and the report of the computing time.
#pragma once

#include <optional>
#include <string>

#include "platform/clock.h"

namespace calc {

// The report of the computing time, in Russian, written in UTF-8, the
// encoding of the console.
std::string time_line(platform::TimeOfDay elapsed);

// The whole run on the console, with max_depth nested evaluations allowed,
// on the expression file `given` or else the one named at the prompt.
// Fatal conditions are thrown as platform::Fatal; the result file then
// keeps what it held before the run (or does not appear). Returns the exit
// status of a complete run, 0.
int run_expcalc(int max_depth, const std::optional<std::string>& given);

}  // namespace calc
