/*
 * Checks what the parser makes of argument lists: the action, the file taken, the switches kept
 * and the problem text. One test runs a table of lists with no switches declared; the other
 * declares a single switch and tries it before, after and behind the end of the options. Both put
 * a program name in front, because parsing starts at the second argument.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::CommandLine;
using Action = CommandLine::Action;

// Declares no switches, so even --shared is an unknown option through this helper.
CommandLine parse(std::vector<const char*> args) {
  args.insert(args.begin(), "prog");
  return platform::parse_command_line(static_cast<int>(args.size()), args.data());
}

// An empty string is a file name, unlike no argument at all, and a file read before --version
// stays set although the action is no longer a run.
TEST(CommandLineTest, FileNamesAndOptions) {
  struct Case {
    std::vector<const char*> args;
    Action action;
    const char* file;  // null: none
    const char* problem;
  } cases[] = {
      {{}, Action::kRun, nullptr, ""},
      {{"rc.mat"}, Action::kRun, "rc.mat", ""},
      {{""}, Action::kRun, "", ""},
      {{"--", "-rc.mat"}, Action::kRun, "-rc.mat", ""},
      {{"--help"}, Action::kHelp, nullptr, ""},
      {{"rc.mat", "--version"}, Action::kVersion, "rc.mat", ""},
      {{"-x"}, Action::kBadUsage, nullptr, "unknown option -x"},
      {{"-"}, Action::kBadUsage, nullptr, "unknown option -"},
      {{"--helpme"}, Action::kBadUsage, nullptr, "unknown option --helpme"},
      {{"a.mat", "b.mat"}, Action::kBadUsage, "a.mat", "one file name only, not also b.mat"},
  };
  for (const Case& c : cases) {
    CommandLine got = parse(c.args);
    std::string what = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(got.action, c.action) << what;
    EXPECT_EQ(got.file.has_value(), c.file != nullptr) << what;
    // The mismatch of one present and one absent is reported above; dereferencing needs both.
    if (got.file && c.file) {
      EXPECT_EQ(*got.file, c.file) << what;
    }
    EXPECT_EQ(got.problem, c.problem) << what;
  }
}

// A program's own switches anywhere before "--", and only those it names.
TEST(CommandLineTest, Switches) {
  auto parse_with = [](std::vector<const char*> args) {
    args.insert(args.begin(), "prog");
    return platform::parse_command_line(static_cast<int>(args.size()), args.data(), {"--shared"});
  };
  for (const auto& args : {std::vector<const char*>{"--shared", "a.mat"},
                           std::vector<const char*>{"a.mat", "--shared", "--shared"}}) {
    const CommandLine c = parse_with(args);
    EXPECT_EQ(c.action, Action::kRun);
    EXPECT_TRUE(c.has("--shared"));
    // The second list gives the switch twice, yet it is stored once.
    EXPECT_EQ(c.given.size(), 1u);
    EXPECT_EQ(c.file, "a.mat");
  }
  const CommandLine after_end = parse_with({"--", "--shared"});
  EXPECT_FALSE(after_end.has("--shared"));
  EXPECT_EQ(after_end.file, "--shared");
  EXPECT_EQ(parse({"--shared"}).problem, "unknown option --shared");
}

}  // namespace
