// Text files as symexp reads them: CR bytes dropped, a byte 26 ends the
// text, and lines taken in pieces of bounded length.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sym {

// The text of raw file bytes: CR bytes dropped, cut at the first byte 26.
std::string text_mode(std::string_view raw);

// Reads the whole file (at most max_bytes of it) into raw; false when the
// file cannot be opened or read.
bool read_file(const std::string& path, std::string& raw,
               std::size_t max_bytes = std::size_t{64} << 20);

// Hands out a text line by line, as a fixed-size line buffer would: each
// piece holds at most max characters and ends after its line end when that
// fits.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}
  // False at the end of the text.
  bool next(std::string& piece, std::size_t max);
  bool at_end() const { return pos_ >= text_.size(); }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace sym
