#include "expcalc/text_input.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace calc {
namespace {

// A file read as a file stream reads it: in pieces of at most `piece`
// bytes, each fetched when the one before has been used up. Counts the
// fetches.
class PieceBuf : public std::streambuf {
 public:
  PieceBuf(std::string data, std::size_t piece) : data_(std::move(data)), piece_(piece) {}
  int fetches = 0;

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    ++fetches;
    if (next_ >= data_.size()) return traits_type::eof();
    std::size_t n = std::min(piece_, data_.size() - next_);
    char* p = data_.data() + next_;
    next_ += n;
    setg(p, p, p + n);
    return traits_type::to_int_type(*p);
  }

 private:
  std::string data_;
  std::size_t piece_;
  std::size_t next_ = 0;
};

// Text-mode lines read one character at a time from the source.
std::string oracle_line(std::streambuf& src, bool& ended, std::size_t max_chars) {
  std::string line;
  while (!ended && line.size() < max_chars) {
    int c;
    do c = src.sbumpc();
    while (c == '\r');
    if (c == std::streambuf::traits_type::eof() || c == 26) {
      ended = true;
      break;
    }
    line += static_cast<char>(c);
    if (c == '\n') break;
  }
  return line;
}

std::string random_text(std::mt19937& rng) {
  const char alphabet[] = {'a', 'b', ' ', '\r', '\n', '\0', ';', '\xff'};
  std::string text(rng() % 3000, 'x');
  for (char& c : text) c = alphabet[rng() % std::size(alphabet)];
  // Long lines, CR LF pairs and, now and then, a byte 26 that ends the file.
  for (int i = 0; i < 3; ++i) {
    text.insert(rng() % (text.size() + 1), std::string(rng() % 1200, 'z'));
  }
  if (rng() % 4 == 0) text.insert(rng() % (text.size() + 1), "\r\n\r\n");
  if (rng() % 3 == 0) text.insert(rng() % (text.size() + 1), 1, '\x1a');
  return text;
}

TEST(TextInputTest, LinesAndReadsAsCharacterByCharacter) {
  std::mt19937 rng(5);
  const std::size_t limits[] = {1, 2, 70, 99, 199, 999, 5000};
  for (int round = 0; round < 300; ++round) {
    std::string text = random_text(rng);
    // Pieces as a 512-byte stream buffer gives them, smaller ones, and
    // larger ones than are taken at once.
    std::size_t pieces[] = {511, 1 + rng() % 700, kTextChunk - 5 + rng() % 3000};
    std::size_t piece = pieces[round % 3];
    PieceBuf mine(text, piece), theirs(text, piece);
    TextInput in{&mine};
    bool ended = false;
    std::string line;
    for (;;) {
      std::size_t max_chars = limits[rng() % std::size(limits)];
      read_line(in, max_chars, line);
      ASSERT_EQ(line, oracle_line(theirs, ended, max_chars)) << round;
      ASSERT_EQ(in.ended, ended) << round;
      // The file is fetched in the same pieces at the same points.
      ASSERT_EQ(mine.fetches, theirs.fetches) << round;
      if (ended) break;
      if (rng() % 5 == 0) {
        std::string one = oracle_line(theirs, ended, 1);
        ASSERT_EQ(read_char(in), one.empty() ? -1 : static_cast<unsigned char>(one[0]));
        if (ended) break;
      }
    }
  }
}

}  // namespace
}  // namespace calc
