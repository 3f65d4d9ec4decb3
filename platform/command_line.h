// The command line of both programs: an optional file name that takes the
// place of the name typed at the prompt, --help, --version and the
// program's own switches. Anything else that begins with '-' is an unknown
// option (a file whose name begins with '-' is given as ./-name or after
// "--").
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

constexpr std::string_view kVersion = "1.0";

// Exit status for a command line that cannot be used.
constexpr int kUsageStatus = 2;

struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kBadUsage };
  Action action = Action::kRun;
  std::optional<std::string> file;  // the file named, for kRun
  std::string problem;              // what is wrong, for kBadUsage
  std::vector<std::string> given;   // the program's switches given

  bool has(std::string_view flag) const;
};

// `switches` are the program's own options without a value, such as
// "--shared"; one given twice counts once.
CommandLine parse_command_line(int argc, const char* const* argv,
                               std::initializer_list<std::string_view> switches = {});

// What a program says about itself.
struct ProgramText {
  std::string_view name;   // "symexp"
  std::string_view usage;  // the synopsis lines, each ending in a line end
  std::string_view help;   // what it does, after the synopsis under --help
};

// Answers --help (the usage, the help text, the options and the exit
// statuses) and --version on standard output, and a bad command line with
// its problem and the usage on standard error. Returns the exit status, or
// nothing when the program is to run.
std::optional<int> answer_command_line(const CommandLine& line, const ProgramText& text);

}  // namespace platform
