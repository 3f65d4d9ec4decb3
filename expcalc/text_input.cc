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
  const void* mark = std::memchr(in.chunk, 26, in.len);
  in.end_mark = mark ? static_cast<std::size_t>(static_cast<const char*>(mark) - in.chunk) : in.len;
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

// Length of the run of unread bytes, at most max of them, that holds no
// newline, no CR and no byte 26.
std::size_t plain_run(const TextInput& in, std::size_t max) {
  const char* p = in.chunk + in.pos;
  std::size_t n = in.pos < in.end_mark ? std::min(in.end_mark - in.pos, max) : 0;
  n = before(p, n, '\n');
  return before(p, n, '\r');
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
    std::size_t run = plain_run(in, max_chars - line.size());
    if (run > 0) {
      line.append(in.chunk + in.pos, run);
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
