/*
 * Writes a group of files in two passes: first every text to its temporary, then every rename. A
 * failure in either pass removes the temporaries that are left and returns the message.
 */
#include "cir2mat/output_files.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace cir {
namespace {

std::filesystem::path temporary(const std::filesystem::path& target) {
  std::filesystem::path p = target;
  // += appends to the file name, so "a.mat" becomes "a.mat.tmp" in the same directory.
  p += ".tmp";
  return p;
}

void remove_temporaries(const std::vector<OutputFile>& files) {
  std::error_code ignored;
  // Errors are ignored: some temporaries may not exist yet or have been renamed already.
  for (const OutputFile& f : files) std::filesystem::remove(temporary(f.path), ignored);
}

}  // namespace

std::string write_files(const std::vector<OutputFile>& files) {
  for (const OutputFile& f : files) {
    std::ofstream out(temporary(f.path), std::ios::binary | std::ios::trunc);
    if (out) out.write(f.text.data(), static_cast<std::streamsize>(f.text.size()));
    // Closing flushes the buffer, so a full disk may show only here.
    if (out) out.close();
    if (!out) {
      // Read before the clean-up, which could change errno.
      const std::string why = std::strerror(errno);
      remove_temporaries(files);
      return "cannot write " + f.path.string() + ": " + why;
    }
  }
  for (const OutputFile& f : files) {
    std::error_code error;
    std::filesystem::rename(temporary(f.path), f.path, error);
    if (error) {
      // Files renamed before this one stay in place.
      remove_temporaries(files);
      return "cannot write " + f.path.string() + ": " + error.message();
    }
  }
  return "";
}

}  // namespace cir
