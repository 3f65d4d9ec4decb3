// The fixed console texts of the two programs' dialogue, as the tests that
// run them expect them.
#pragma once

#include <string>

namespace e2e {

inline const std::string kSymPrompt =
    "\n                Enter file name                 "
    "\n  (mat - <ENTER>, *.mat - <file name> <ENTER>): ";
inline const std::string kCalPrompt =
    "\n                Enter file name                 "
    "\n  (out - <ENTER>, *.out - <file name> <ENTER>): ";
inline const std::string kRetry = "\n            (1 - retry , 2 - exit ): ";

}  // namespace e2e
