#include "tests/recorded_cases.h"

#include <algorithm>
#include <cctype>
#include <iostream>

namespace e2e {

namespace fs = std::filesystem;

std::vector<std::string> case_names(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_directory()) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  if (names.empty()) names.push_back("");
  return names;
}

std::string case_test_name(const testing::TestParamInfo<std::string>& info) {
  std::string name = info.param.empty() ? "absent" : info.param;
  std::replace_if(
      name.begin(), name.end(),
      [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
  return name;
}

void copy_case_files(const fs::path& from, const ScratchDir& dir,
                     std::initializer_list<const char*> names) {
  for (const char* name : names) fs::copy_file(from / name, dir.work() / name);
}

void keep_if_failed(ScratchDir& dir) {
  if (!testing::Test::HasFailure()) return;
  dir.keep();
  std::cout << "files kept in " << dir.root() << "\n";
}

}  // namespace e2e
