// Writing the results so that no half-written file is ever left in their
// place and the files stay one result: each text is staged under a
// temporary name of its own beside its target (platform/staged_file), and
// only when every one is written out completely are they renamed over the
// targets.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace cir {

struct OutputFile {
  std::filesystem::path path;
  std::string text;
};

// Returns "" when every file is in place, else what went wrong; the
// targets are then as they were, unless a rename itself failed after an
// earlier one had succeeded (the message then says which file is new).
std::string write_files(const std::vector<OutputFile>& files);

}  // namespace cir
