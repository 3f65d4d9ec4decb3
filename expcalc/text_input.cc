#include "expcalc/text_input.h"

namespace calc {

int read_char(TextInput& in) {
  if (in.ended) return -1;
  int c;
  do {
    c = in.source->sbumpc();
  } while (c == '\r');
  if (c == std::streambuf::traits_type::eof() || c == 26) {
    in.ended = true;
    return -1;
  }
  return c;
}

std::string read_line(TextInput& in, std::size_t max_chars) {
  std::string line;
  while (line.size() < max_chars) {
    int c = read_char(in);
    if (c < 0) break;
    line += static_cast<char>(c);
    if (c == '\n') break;
  }
  return line;
}

}  // namespace calc
