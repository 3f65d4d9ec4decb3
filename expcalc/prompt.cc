#include "expcalc/prompt.h"

#include <filesystem>
#include <string_view>

#include "platform/console.h"
#include "platform/fatal.h"

namespace calc {
namespace {

const char kRetryQuestion[] = "\n            (1 - retry , 2 - exit ): ";

// The keys typed up to Enter, echoed; there is no editing.
std::string read_typed_name(std::ostream& console) {
  console << "\n                Enter file name                 "
          << "\n  (out - <ENTER>, *.out - <file name> <ENTER>): ";
  std::string typed;
  for (;;) {
    int key = platform::read_key();
    if (key == platform::kEndOfInput) {
      throw platform::Fatal{"\n\n            No file name: the input has ended \n", 1};
    }
    if (platform::is_enter(key)) break;
    console << static_cast<char>(key);
    typed += static_cast<char>(key);
  }
  console << "\n";
  if (typed.empty()) console << " out\n";
  return typed;
}

// The retry question after a failed open: 1 returns, 2 ends the run; other
// keys ask again.
void ask_retry(std::ostream& console) {
  for (;;) {
    console << kRetryQuestion;
    int key = platform::read_answer_key();
    if (key == '1') return;
    if (key == '2') throw platform::Fatal{"", 1};
    if (key == platform::kEndOfInput) {
      throw platform::Fatal{"\n\n            No answer: the input has ended \n", 1};
    }
  }
}

// True when the two names reach the same file: the system reads a name only
// up to a NUL byte, and links give one file several names.
bool same_file(const std::string& a, const std::string& b) {
  if (std::string_view(a.c_str()) == std::string_view(b.c_str())) return true;
  std::error_code ec;
  return std::filesystem::equivalent(a.c_str(), b.c_str(), ec);
}

// Creates the result file empty and opens it for reading and writing.
bool create_result(Files& files, const std::string& name) {
  std::ofstream(name, std::ios::binary | std::ios::trunc).close();
  files.result.open(name, std::ios::in | std::ios::out | std::ios::binary);
  return files.result.is_open();
}

bool open_expression(Files& files, const std::string& name) {
  std::size_t size = expression_buffer_size(name);
  char* buffer = size == kRegularFileBuffer ? files.regular_file_buffer : files.buffer;
  files.expression.rdbuf()->pubsetbuf(buffer, static_cast<std::streamsize>(size));
  files.expression.open(name, std::ios::binary);
  return files.expression.is_open();
}

}  // namespace

std::size_t expression_buffer_size(const std::string& name) {
  std::error_code ec;
  return std::filesystem::is_regular_file(name.c_str(), ec) ? kRegularFileBuffer
                                                             : kExpressionBuffer;
}

std::string expression_name(const std::string& typed) {
  return typed.empty() ? "out" : typed;
}

std::string result_name(const std::string& typed) {
  if (typed.empty()) return "clc";
  if (typed.size() < 4) return typed + ".clc";
  return typed.substr(0, typed.size() - 4) + ".clc";
}

void open_files(Files& files, std::ostream& console) {
  for (;;) {
    std::string typed = read_typed_name(console);
    std::string input = expression_name(typed);
    std::string output = result_name(typed);
    // Creating the result file would empty the expression file.
    if (same_file(input, output)) {
      console << "\n            " << input
              << " would be its own result file: give the name of an .out file\n";
      continue;
    }
    // Nor may it empty the settings, which are read after the evaluation.
    if (same_file(output, "setup.cal")) {
      console << "\n            " << output
              << " would overwrite setup.cal: give the name of an .out file\n";
      continue;
    }
    if (!create_result(files, output)) {
      console << "\n            Cannot create " << output << " file   ";
      ask_retry(console);
      continue;
    }
    if (open_expression(files, input)) return;
    files.result.close();
    console << "\n            Cannot open *.out file   ";
    ask_retry(console);
  }
}

}  // namespace calc
