/*
 * Turns the argument list into a CommandLine and answers whatever is not a normal run on the
 * standard streams. Parsing prints nothing: it records an action, which answer_command_line turns
 * into text and an exit status, or into nullopt when the program is to go on. The scan returns at
 * the first help, version or faulty argument, so what follows that argument is not looked at.
 */
#include "platform/command_line.h"

#include <cstdio>

namespace platform {
namespace {

// The end of every program's --help.
constexpr std::string_view kOptionsAndStatuses =
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "Exit status: 0 when the result file is complete, 1 after an error (the\n"
    "message says which; an earlier result file of the name is kept), 2 for\n"
    "a bad command line, 128 + n after signal n.\n";

}  // namespace

bool CommandLine::has(std::string_view flag) const {
  for (const std::string& g : given)
    if (g == flag) return true;
  return false;
}

CommandLine parse_command_line(int argc, const char* const* argv,
                               std::initializer_list<std::string_view> switches) {
  auto known = [&](std::string_view arg) {
    for (std::string_view s : switches)
      if (s == arg) return true;
    return false;
  };
  CommandLine c;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Only the first "--" ends the options; a second one is taken as a file name.
    if (!options_end && arg == "--") {
      options_end = true;
    } else if (!options_end && arg == "--help") {
      c.action = CommandLine::Action::kHelp;
      return c;
    } else if (!options_end && arg == "--version") {
      c.action = CommandLine::Action::kVersion;
      return c;
    } else if (!options_end && known(arg)) {
      if (!c.has(arg)) c.given.emplace_back(arg);
    } else if (!options_end && arg.starts_with("-")) {
      // Tested after the known switches, so only unlisted options end here, and a lone "-" does
      // too.
      c.action = CommandLine::Action::kBadUsage;
      c.problem = "unknown option " + std::string(arg);
      return c;
    } else if (c.file) {
      // An empty argument also counts as the file, since the optional is tested and not its text.
      c.action = CommandLine::Action::kBadUsage;
      c.problem = "one file name only, not also " + std::string(arg);
      return c;
    } else {
      c.file = std::string(arg);
    }
  }
  return c;
}

std::optional<int> answer_command_line(const CommandLine& line, const ProgramText& text) {
  auto put = [](std::FILE* to, std::string_view s) { std::fwrite(s.data(), 1, s.size(), to); };
  switch (line.action) {
    case CommandLine::Action::kRun:
      return std::nullopt;
    case CommandLine::Action::kHelp:
      put(stdout, text.usage);
      put(stdout, "\n");
      put(stdout, text.help);
      put(stdout, kOptionsAndStatuses);
      // Buffered text may be written only now, so a write that fails at the flush gives status 1.
      return std::fflush(stdout) == 0 ? 0 : 1;
    case CommandLine::Action::kVersion:
      put(stdout, text.name);
      put(stdout, " ");
      put(stdout, kVersion);
      put(stdout, "\n");
      return std::fflush(stdout) == 0 ? 0 : 1;
    case CommandLine::Action::kBadUsage:
      break;
  }
  put(stderr, text.name);
  put(stderr, ": " + line.problem + "\n");
  put(stderr, text.usage);
  return kUsageStatus;
}

}  // namespace platform
