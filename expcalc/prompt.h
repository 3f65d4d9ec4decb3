// The prompt for the expression file: asks for its name until it can be
// opened, and then creates the result file (.clc) whose name follows from
// it, under a temporary name until it is complete.
#pragma once

#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include "platform/staged_file.h"

namespace calc {

// Size of the stream buffer the expression file is read through.
constexpr std::size_t kExpressionBuffer = 512;
// The buffer of an expression file that is a regular file. Its larger pieces
// only save system calls: what such a file holds does not depend on how it
// is read, and the reader takes its bytes in the same order and stops at the
// same byte. Anything else (a pipe, a terminal, a device) goes through the
// 512-byte buffer, and so gives up its bytes in the same pieces as ever.
constexpr std::size_t kRegularFileBuffer = 65536;

struct Files {
  char buffer[kExpressionBuffer];
  char regular_file_buffer[kRegularFileBuffer];
  std::ifstream expression;  // read through one of the buffers
  std::string result_name;
  platform::StagedFile result_file;  // takes result_name at commit_result()
  platform::FileStreambuf result_buffer;
  std::ostream result{&result_buffer};  // writes result_file
};

// The size of the stream buffer for the expression file of that name.
std::size_t expression_buffer_size(const std::string& name);

// The expression file for the typed name: "out" when nothing was typed.
std::string expression_name(const std::string& typed);

// The result file for the typed name: "clc" when nothing was typed, else the
// typed name with its last four characters (the ".out") replaced by ".clc",
// or with ".clc" appended to a name shorter than that.
std::string result_name(const std::string& typed);

// Asks until the expression file is open and the result file created; the
// result file is created only once the expression file is open, so that a
// name that cannot be opened leaves every file as it was. A name whose
// result file would be the expression file itself, or setup.cal, is
// refused. The end of the console input, or the answer 2 to the retry
// question, ends the run with status 1 (platform::Fatal). With `given`
// there is no dialogue: that name is used, and any refusal or failure ends
// the run with status 1.
void open_files(Files& files, std::ostream& console, const std::optional<std::string>& given);

// Flushes the result file and gives it its name; a write that failed on the
// way ends the run with status 1, the earlier file of the name kept.
void commit_result(Files& files);

}  // namespace calc
