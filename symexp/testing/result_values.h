// The values that a result file gives, for the tests that hold an analysis
// against a numeric solve: the value lines read back, the statements of the
// shared mode evaluated in order, and the determinant and every numerator.
#pragma once

#include <map>
#include <string>

namespace sym::testing {

// "det" and each unknown's name ("x1", ...) with the value of its
// expression (a numerator without its "(" ... ")/det"); each value line's
// name with its value. Names of statements ("s1", ...) are left out.
std::map<std::string, double> result_values(const std::string& out);

}  // namespace sym::testing
