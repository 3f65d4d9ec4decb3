#include "expcalc/text_input.h"

#include <algorithm>
#include <cstring>

namespace calc {
namespace {

// Takes what the source has buffered, letting it read the next piece of the
// file first when it has nothing. False at the end of the file.
bool refill(TextInput& in) {
  if (in.source->sgetc() == std::streambuf::traits_type::eof()) return false;
  std::streamsize avail = std::max<std::streamsize>(in.source->in_avail(), 1);
  std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(avail), kTextChunk);
  in.len = static_cast<std::size_t>(in.source->sgetn(in.chunk, static_cast<std::streamsize>(n)));
  in.pos = 0;
  return in.len > 0;
}

// The next byte as it is in the file, or -1 at its end.
int next_byte(TextInput& in) {
  if (in.pos == in.len && !refill(in)) return -1;
  return static_cast<unsigned char>(in.chunk[in.pos++]);
}

// Length of the run at the start of p[0..n) before the first byte c, n
// when there is none.
std::size_t before(const char* p, std::size_t n, char c) {
  const void* at = std::memchr(p, c, n);
  return at ? static_cast<std::size_t>(static_cast<const char*>(at) - p) : n;
}

// Length of the run at the start of p[0..n) that holds no newline, no CR
// and no byte 26.
std::size_t plain_run(const char* p, std::size_t n) {
  n = before(p, n, '\n');
  n = before(p, n, '\r');
  return before(p, n, 26);
}

}  // namespace

int read_char(TextInput& in) {
  if (in.ended) return -1;
  int c;
  do {
    c = next_byte(in);
  } while (c == '\r');
  if (c < 0 || c == 26) {
    in.ended = true;
    return -1;
  }
  return c;
}

void read_line(TextInput& in, std::size_t max_chars, std::string& line) {
  line.clear();
  while (line.size() < max_chars && !in.ended) {
    // Ordinary bytes go over in one piece; the others one by one.
    const char* p = in.chunk + in.pos;
    std::size_t run = plain_run(p, std::min(in.len - in.pos, max_chars - line.size()));
    if (run > 0) {
      line.append(p, run);
      in.pos += run;
      continue;
    }
    int c = read_char(in);
    if (c < 0) break;
    line += static_cast<char>(c);
    if (c == '\n') break;
  }
}

std::string read_line(TextInput& in, std::size_t max_chars) {
  std::string line;
  read_line(in, max_chars, line);
  return line;
}

}  // namespace calc
