// What the replays of recorded runs share (golden_test.cc, corpus_test.cc):
// the cases under a folder as test parameters with their names, the case's
// files copied into a scratch directory, and the directory kept when the
// case fails.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/process.h"

namespace e2e {

// The case folders under folder in sorted order; a single empty name when
// there are none, so that the suite reports a skip rather than nothing.
std::vector<std::string> case_names(const std::filesystem::path& folder);

// The test name of a case: its name with every character other than a
// letter or digit as '_', "absent" for the empty name.
std::string case_test_name(const testing::TestParamInfo<std::string>& info);

// Copies the named files of a case folder into dir's work directory.
void copy_case_files(const std::filesystem::path& from, const ScratchDir& dir,
                     std::initializer_list<const char*> names);

// Keeps dir, and says where, when the running test has failed.
void keep_if_failed(ScratchDir& dir);

}  // namespace e2e
