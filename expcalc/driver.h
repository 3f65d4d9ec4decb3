// The run of expcalc from start to end: the settings file, the prompt, the
// header line, the evaluation of the expression file, the printing of the
// results and the report of the computing time.
#pragma once

#include <iostream>
#include <optional>
#include <string>

#include "expcalc/precise.h"
#include "platform/clock.h"

namespace calc {

// The report of the computing time, in Russian, written in UTF-8, the
// encoding of the console.
std::string time_line(platform::TimeOfDay elapsed);

// How a run certifies its printed values (certify.h).
struct CertifyOptions {
  bool show_bounds = false;           // --bounds: every value's bound beside it
  long most_bits = kMostPreciseBits;  // the limit of the evaluation again
};

// The whole run on the console, with max_depth nested evaluations allowed,
// on the expression file `given` or else the one named at the prompt.
// Fatal conditions are thrown as platform::Fatal; the result file then
// keeps what it held before the run (or does not appear). Every printed
// value is certified to its printed digits, evaluated again in more bits
// where it must be. Returns the exit status of a complete run: 0, or
// kUncertifiedStatus when some value stayed uncertified at the limit, each
// such value named in a note on err.
int run_expcalc(int max_depth, const std::optional<std::string>& given,
                const CertifyOptions& options = {}, std::ostream& err = std::cerr);

}  // namespace calc
