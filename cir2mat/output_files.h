// Writing the results so that no half-written file is ever left in their
// place: each text goes to a temporary file beside its target, and only
// when all are complete are they renamed over the targets.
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
// targets are then as they were, unless a rename itself failed.
std::string write_files(const std::vector<OutputFile>& files);

}  // namespace cir
