// Reading a file in text mode: carriage returns are dropped and a byte 26
// ends the file, so lines may end in CR LF or LF. Lines are read with a
// length limit, a longer line coming through in pieces.
#pragma once

#include <cstddef>
#include <streambuf>
#include <string>

namespace calc {

struct TextInput {
  std::streambuf* source = nullptr;
  bool ended = false;  // a read has met the end of the file
};

// The next character, or -1 at the end of the file.
int read_char(TextInput& in);

// Reads up to max_chars characters, stopping after a newline, which is kept.
// Sets in.ended when the end of the file stops the read.
std::string read_line(TextInput& in, std::size_t max_chars);

}  // namespace calc
