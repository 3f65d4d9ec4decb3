// The run of expcalc from start to end: the settings file, the prompt, the
// header line, the evaluation of the expression file, the printing of the
// results and the report of the computing time.
#pragma once

#include <string>

#include "platform/clock.h"

namespace calc {

// The report of the computing time, in Russian, written in UTF-8, the
// encoding of the console.
std::string time_line(platform::TimeOfDay elapsed);

// The whole run on the console, with max_depth nested evaluations allowed;
// fatal conditions are thrown as platform::Fatal. Returns the exit status
// of a complete run, 0.
int run_expcalc(int max_depth);

}  // namespace calc
