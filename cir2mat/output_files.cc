/*
 * Works in two passes over the same indices, staging every text and then committing each in turn,
 * and returns at the first failure in either.
 */
#include "cir2mat/output_files.h"

#include <cstdio>

#include "platform/staged_file.h"

namespace cir {

std::string write_files(const std::vector<OutputFile>& files) {
  std::vector<platform::StagedFile> staged(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    const OutputFile& f = files[i];
    platform::StagedFile& s = staged[i];
    if (s.create(f.path.string())) {
      if (!f.text.empty()) std::fwrite(f.text.data(), 1, f.text.size(), s.file());
      // Forces buffered bytes out before ok() is asked.
      std::fflush(s.file());
    }
    if (!s.file() || !s.ok())
      return "cannot write " + f.path.string() + ": " + s.reason();  // all are discarded
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!staged[i].commit()) {
      std::string failed = "cannot write " + files[i].path.string() + ": " + staged[i].reason();
      // Files before i are already renamed: a failure at i = 2 names files 0 and 1.
      for (std::size_t j = 0; j < i; ++j) failed += " (" + files[j].path.string() + " is written)";
      return failed;
    }
  }
  return "";
}

}  // namespace cir
