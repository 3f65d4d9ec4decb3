// The run of expcalc from start to end: the settings file, the prompt, the
// header line, the evaluation of the expression file, the printing of the
// results and the report of the computing time.
#pragma once

#include <string>

#include "platform/clock.h"

namespace calc {

// The report of the computing time, in Russian.
std::string time_line(platform::TimeOfDay elapsed);

// The whole run on the console; fatal conditions are thrown as
// platform::Fatal. Returns the exit status of a complete run, 0.
int run_expcalc();

}  // namespace calc
