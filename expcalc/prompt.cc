#include "expcalc/prompt.h"

#include <filesystem>
#include <string_view>

#include "platform/console.h"
#include "platform/fatal.h"
#include "platform/typed_name.h"

namespace calc {
namespace {

const char kRetryQuestion[] = "\n            (1 - retry , 2 - exit ): ";

// The keys typed up to Enter, echoed as the name is edited.
std::string read_typed_name(std::ostream& console) {
  console << "\n                Enter file name                 "
          << "\n  (out - <ENTER>, *.out - <file name> <ENTER>): ";
  std::string typed;
  if (!platform::read_typed_name(typed, platform::read_key,
                                 [&](std::string_view s) { console << s; })) {
    throw platform::Fatal{"\n\n            No file name: the input has ended \n", 1};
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

// Creates the result file under its temporary name.
bool create_result(Files& files, const std::string& name) {
  files.result_name = name;
  if (!files.result_file.create(name)) return false;
  files.result_buffer.attach(files.result_file.file());
  files.result.clear();
  return true;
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

std::string expression_name(const std::string& typed) { return typed.empty() ? "out" : typed; }

std::string result_name(const std::string& typed) {
  if (typed.empty()) return "clc";
  if (typed.size() < 4) return typed + ".clc";
  return typed.substr(0, typed.size() - 4) + ".clc";
}

void open_files(Files& files, std::ostream& console, const std::optional<std::string>& given) {
  // Without a dialogue to return to, a refusal ends the run.
  auto refuse = [&](const std::string& message) {
    if (given) throw platform::Fatal{message, 1};
    console << message;
  };
  for (;;) {
    std::string typed = given ? *given : read_typed_name(console);
    std::string input = expression_name(typed);
    std::string output = result_name(typed);
    // Giving the result its name would replace the expression file.
    if (same_file(input, output)) {
      refuse("\n            " + input +
             " would be its own result file: give the name of an .out file\n");
      continue;
    }
    // Nor may it replace the settings, which are read after the evaluation.
    if (same_file(output, "setup.cal")) {
      refuse("\n            " + output +
             " would overwrite setup.cal: give the name of an .out file\n");
      continue;
    }
    if (!open_expression(files, input)) {
      console << "\n            Cannot open *.out file   ";
      if (given) throw platform::Fatal{"\n", 1};
      ask_retry(console);
      continue;
    }
    if (create_result(files, output)) return;
    files.expression.close();
    console << "\n            Cannot create " << output << " file: " << files.result_file.reason();
    if (given) throw platform::Fatal{"\n", 1};
    ask_retry(console);
  }
}

void commit_result(Files& files) {
  files.result.flush();
  if (!files.result_file.commit()) {
    throw platform::Fatal{"\n            Cannot write " + files.result_name +
                              " file: " + files.result_file.reason() + "\n",
                          1};
  }
}

}  // namespace calc
