/*
 * Reads a file's bytes, filters bytes into text and cuts text into bounded pieces; only the line
 * reader keeps state, a position in text it does not own.
 */
#include "symexp/driver/text_file.h"

#include <cstdio>

namespace sym {

std::string text_mode(std::string_view raw) {
  std::string text;
  text.reserve(raw.size());
  for (char ch : raw) {
    if (ch == 26) break;
    if (ch != '\r') text += ch;
  }
  return text;
}

bool read_file(const std::string& path, std::string& raw, std::size_t max_bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  raw.clear();
  char chunk[65536];
  std::size_t got;
  while (raw.size() < max_bytes && (got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
    raw.append(chunk, got);
  // The last chunk can overshoot: with max_bytes 100000, two full reads leave 131072 bytes.
  if (raw.size() > max_bytes) raw.resize(max_bytes);
  // A name that opens but cannot be read (a directory) is no file to read.
  bool read_well = !std::ferror(f);
  std::fclose(f);
  return read_well;
}

bool LineReader::next(std::string& piece, std::size_t max) {
  piece.clear();
  if (pos_ >= text_.size()) return false;
  std::size_t end = pos_;
  // max must be at least 1, or pos_ never advances; with max 3, "abcd\n" yields "abc", then "d\n".
  while (end < text_.size() && end - pos_ < max) {
    if (text_[end++] == '\n') break;
  }
  piece.assign(text_.substr(pos_, end - pos_));
  pos_ = end;
  return true;
}

}  // namespace sym
