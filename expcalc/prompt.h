// The prompt for the expression file: asks for its name until it can be
// opened, and creates the result file (.clc) whose name follows from it.
#pragma once

#include <fstream>
#include <ostream>
#include <string>

namespace calc {

// Size of the stream buffer the expression file is read through.
constexpr std::size_t kExpressionBuffer = 512;

struct Files {
  char buffer[kExpressionBuffer];
  std::ifstream expression;  // read through buffer
  std::fstream result;       // created empty, open for reading and writing
};

// The expression file for the typed name: "out" when nothing was typed.
std::string expression_name(const std::string& typed);

// The result file for the typed name: "clc" when nothing was typed, else the
// typed name with its last four characters (the ".out") replaced by ".clc",
// or with ".clc" appended to a name shorter than that.
std::string result_name(const std::string& typed);

// Asks until the expression file is open and the result file created. A
// name whose result file would be the expression file itself is refused.
// The end of the console input, or the answer 2 to the retry question,
// ends the run with status 1.
void open_files(Files& files, std::ostream& console);

}  // namespace calc
