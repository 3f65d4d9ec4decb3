// Runs both programs on every recorded case of the regression corpus and
// compares what they write with the recording, byte for byte: symexp's
// result file, console and exit status, then expcalc's on that result file.
// Elapsed times are masked. bench/record_corpus.py writes the cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tests/process.h"
#include "tests/text_diff.h"

namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = CORPUS_DIR;

std::vector<std::string> case_names() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(kCorpus, ec))
    if (entry.is_directory()) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  if (names.empty()) names.push_back("");
  return names;
}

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
  for (const char* name : {"case.mat", "setup.sym", "setup.cal"})
    fs::copy_file(from / name, dir.work() / name);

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
  if (HasFailure()) {
    dir.keep();
    std::cout << "files kept in " << dir.root() << "\n";
  }
}

std::string test_name(const testing::TestParamInfo<std::string>& info) {
  std::string name = info.param.empty() ? "absent" : info.param;
  std::replace_if(
      name.begin(), name.end(),
      [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Recorded, Corpus, testing::ValuesIn(case_names()), test_name);

}  // namespace
