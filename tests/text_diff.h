// Comparison of expected and produced texts that names the first line where
// they part, with line-end bytes made visible.
#pragma once

#include <string>

namespace e2e {

// Empty when the texts are equal byte for byte; otherwise the number of the
// first differing line (from 1) with both versions of it.
std::string first_difference(const std::string& expected, const std::string& actual);

// The text with every digit that follows marker on its line set to 0.
std::string zero_digits_after(const std::string& text, const std::string& marker);

// The console text with the times of symexp's "Execution time = ..." line
// set to zero, so that runs of different speed compare equal.
std::string mask_elapsed_time(const std::string& console);

// Shows CR, LF, tab and other control bytes as escapes.
std::string visible(const std::string& text);

}  // namespace e2e
