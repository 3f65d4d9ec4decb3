// Reading a file in text mode: carriage returns are dropped and a byte 26
// ends the file, so lines may end in CR LF or LF. Lines are read with a
// length limit, a longer line coming through in pieces.
#pragma once

#include <cstddef>
#include <streambuf>
#include <string>

namespace calc {

// Most bytes taken from the source at once. Never more than its buffer
// holds, so that it reads the file in the same pieces as it would for single
// characters.
constexpr std::size_t kTextChunk = 4096;

struct TextInput {
  std::streambuf* source = nullptr;
  bool ended = false;  // a read has met the end of the file
  // Bytes taken from the source; those from pos to len are not yet read.
  char chunk[kTextChunk] = {};
  std::size_t pos = 0;
  std::size_t len = 0;
  std::size_t end_mark = 0;  // the first byte 26 in the chunk, else len
};

// The next character, or -1 at the end of the file.
int read_char(TextInput& in);

// Reads up to max_chars characters into line (replacing its text), stopping
// after a newline, which is kept. Sets in.ended when the end of the file
// stops the read.
void read_line(TextInput& in, std::size_t max_chars, std::string& line);
std::string read_line(TextInput& in, std::size_t max_chars);

}  // namespace calc
