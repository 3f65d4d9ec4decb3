// Runs symexp on every stored conformance case, with the name typed at the
// prompt and with it given on the command line, and compares the result
// file, the console text and the exit status with the recorded ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/dialogue.h"
#include "tests/process.h"
#include "tests/recorded_cases.h"
#include "tests/text_diff.h"

namespace {

namespace fs = std::filesystem;

const fs::path kCases = fs::path(GOLDEN_DIR) / "symexp";

// Case names in sorted order; a single empty name when the cases are absent,
// so that the suite reports a skip rather than nothing.
std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  return text;
}

class SymexpGolden : public testing::TestWithParam<std::string> {};

TEST_P(SymexpGolden, MatchesRecordedRun) {
  if (GetParam().empty()) GTEST_SKIP() << "no conformance cases at " << kCases;
  const fs::path from = kCases / GetParam();
  e2e::ScratchDir dir;
  e2e::copy_case_files(from, dir, {"case.mat", "setup.sym"});

  e2e::RunResult run = e2e::run_program(SYMEXP_BIN, dir, e2e::read_file(from / "typed"));

  EXPECT_EQ(trimmed(e2e::read_file(from / "status")), std::to_string(run.status))
      << "exit status; errors: " << run.errors;
  const fs::path out = dir.work() / "case.out";
  if (fs::exists(out)) {
    std::string diff =
        e2e::first_difference(e2e::read_file(from / "expected.out"), e2e::read_file(out));
    EXPECT_TRUE(diff.empty()) << "case.out differs at " << diff;
  } else {
    ADD_FAILURE() << "case.out was not written";
  }
  std::string console_diff =
      e2e::first_difference(e2e::mask_elapsed_time(e2e::read_file(from / "expected.console")),
                            e2e::mask_elapsed_time(run.console));
  EXPECT_TRUE(console_diff.empty()) << "console differs at " << console_diff;

  // The name given on the command line: the same result file, and the
  // console without the dialogue.
  const std::string typed = e2e::read_file(from / "typed");
  const std::string dialogue = e2e::kSymPrompt + typed.substr(0, typed.size() - 1);
  const std::string expected_console = e2e::read_file(from / "expected.console");
  if (typed.size() > 1 && typed.find('\n') == typed.size() - 1 &&
      expected_console.starts_with(dialogue)) {
    e2e::ScratchDir named_dir;
    e2e::copy_case_files(from, named_dir, {"case.mat", "setup.sym"});
    e2e::RunOptions options;
    options.args = {typed.substr(0, typed.size() - 1)};
    e2e::RunResult named = e2e::run_program(SYMEXP_BIN, named_dir, "", options);
    EXPECT_EQ(trimmed(e2e::read_file(from / "status")), std::to_string(named.status));
    std::string named_diff = e2e::first_difference(e2e::read_file(from / "expected.out"),
                                                   e2e::read_file(named_dir.work() / "case.out"));
    EXPECT_TRUE(named_diff.empty()) << "case.out of the named run differs at " << named_diff;
    std::string named_console =
        e2e::first_difference(e2e::mask_elapsed_time(expected_console.substr(dialogue.size())),
                              e2e::mask_elapsed_time(named.console));
    EXPECT_TRUE(named_console.empty()) << "console of the named run differs at " << named_console;
  }
  e2e::keep_if_failed(dir);
}

INSTANTIATE_TEST_SUITE_P(Cases, SymexpGolden, testing::ValuesIn(e2e::case_names(kCases)),
                         e2e::case_test_name);

}  // namespace
