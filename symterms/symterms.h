// symterms: the dominant terms of the coefficients of a result file of
// symexp --shared --powers, as tab-separated records on standard output.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace terms {

// Runs symterms with the arguments after the program's name; returns the
// exit status (0; 1 for a file that cannot be read or used, 2 for a bad
// command line).
int run_symterms(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace terms
