// Runs both programs on every recorded case of the regression corpus and
// compares what they write with the recording, byte for byte: symexp's
// result file, console and exit status, then expcalc's on that result file.
// Elapsed times are masked. bench/record_corpus.py writes the cases.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "tests/process.h"
#include "tests/recorded_cases.h"
#include "tests/text_diff.h"

namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = CORPUS_DIR;

// Both programs' time lines with their times set to zero.
std::string mask_times(const std::string& console) {
  return e2e::zero_digits_after(e2e::mask_elapsed_time(console), "вычислений = ");
}

std::string status_text(int status) { return std::to_string(status) + "\n"; }

// Compares one produced file with its recording; names the first line that
// differs.
void expect_same(const std::string& what, const std::string& expected, const std::string& actual) {
  std::string diff = e2e::first_difference(expected, actual);
  EXPECT_TRUE(diff.empty()) << what << " differs at " << diff;
}

class Corpus : public testing::TestWithParam<std::string> {};

TEST_P(Corpus, BothProgramsMatchRecording) {
  if (GetParam().empty()) GTEST_SKIP() << "no recorded cases at " << kCorpus;
  const fs::path from = kCorpus / GetParam();
  e2e::ScratchDir dir;
  e2e::copy_case_files(from, dir, {"case.mat", "setup.sym", "setup.cal"});

  e2e::RunResult run = e2e::run_program(SYMEXP_BIN, dir, e2e::read_file(from / "typed"), 60);
  EXPECT_EQ(e2e::read_file(from / "status"), status_text(run.status))
      << "symexp exit status; errors: " << run.errors;
  expect_same("case.out", e2e::read_file(from / "expected.out"),
              e2e::read_file(dir.work() / "case.out"));
  expect_same("symexp console", e2e::read_file(from / "expected.console"), mask_times(run.console));

  // expcalc reads the recorded result file, so that its check stands even
  // where symexp's does not.
  if (std::string(EXPCALC_BIN).empty()) {
    std::cout << "expcalc not built: its half of the case is skipped\n";
  } else {
    fs::copy_file(from / "expected.out", dir.work() / "case.out",
                  fs::copy_options::overwrite_existing);
    e2e::RunResult calc =
        e2e::run_program(EXPCALC_BIN, dir, e2e::read_file(from / "calc-typed"), 60);
    EXPECT_EQ(e2e::read_file(from / "calc-status"), status_text(calc.status))
        << "expcalc exit status; errors: " << calc.errors;
    expect_same("case.clc", e2e::read_file(from / "expected.clc"),
                e2e::read_file(dir.work() / "case.clc"));
    expect_same("expcalc console", e2e::read_file(from / "expected.calc-console"),
                mask_times(calc.console));
  }
  e2e::keep_if_failed(dir);
}

INSTANTIATE_TEST_SUITE_P(Recorded, Corpus, testing::ValuesIn(e2e::case_names(kCorpus)),
                         e2e::case_test_name);

}  // namespace
