#include "symexp/driver/matrix_reader.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/fatal.h"
#include "symexp/driver/text_file.h"

namespace sym {
namespace {

// Each read takes at most this many characters (a 100-character buffer).
constexpr std::size_t kPiece = 99;
// Tokens are looked for in columns 1 to 79 only.
constexpr std::size_t kLastColumn = 79;

bool is_separator(char ch) { return ch == ' ' || ch == '\t'; }

// Splits one line into its tokens. The line end ends the last token and is
// never part of one; a token that is missing comes out empty.
class Tokens {
 public:
  explicit Tokens(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (line.size() > kLastColumn + 1) line = line.substr(0, kLastColumn + 1);
    line_ = line;
  }
  // The name: from column `from` up to the first separator; empty when
  // column `from` holds a separator (skip_blanks: separators skipped first).
  std::string name(std::size_t from, bool skip_blanks) {
    pos_ = from;
    if (skip_blanks) skip();
    return run();
  }
  // The next token after the previous one, separators skipped.
  std::string next() {
    skip();
    return run();
  }

 private:
  void skip() {
    while (pos_ < line_.size() && is_separator(line_[pos_])) ++pos_;
  }
  std::string run() {
    std::size_t start = pos_;
    while (pos_ < line_.size() && !is_separator(line_[pos_])) ++pos_;
    return std::string(line_.substr(start, pos_ - start));
  }
  std::string_view line_;
  std::size_t pos_ = 1;
};

// The fields that carry from line to line when a token is missing.
struct Carried {
  long first = 0;
  long second = 0;
  long double value = 0;
};

class Reader {
 public:
  Reader(const std::string& file_name, std::FILE* out) : file_(file_name), out_(out) {}

  void header(const std::string& title) {
    // The title keeps its own line end when it fitted into the piece.
    std::string line = "% ";
    line += title;
    if (line.back() == '\n') {
      line.pop_back();
      line += "\r\n";
    }
    line += "\r\n";
    write(line);
  }

  // Handles one piece of line `number` (counted from the title as line 1);
  // false at the end line.
  bool line(const std::string& piece, int number) {
    line_number_ = number;
    piece_ = &piece;
    char kind = piece.empty() ? '\n' : piece[0];
    char second = piece.size() > 1 ? piece[1] : '\0';
    switch (kind) {
      case '*':
      case '\n':
      case '\t':
        return true;
      case '.':
        return request(piece, second);
      case 'a':
      case 'A':
        coefficient(piece, false);
        return true;
      case 'n':
      case 'N':
        coefficient(piece, true);
        return true;
      case 'b':
      case 'B':
        right_hand_side(piece);
        return true;
      case 'g':
      case 'G':
        element(piece);
        return true;
      case 'o':
      case 'O':
        nullor(piece);
        return true;
      case 'c':
      case 'C':
        source(piece);
        return true;
      default:
        cannot_execute();
    }
    return true;
  }

  MatrixDescription take() { return std::move(m_); }

 private:
  bool request(const std::string& piece, char letter) {
    switch (letter) {
      case 'e':
      case 'E':
        return false;
      case 'd':
      case 'D':
        m_.determinant = true;
        return true;
      case 'x':
      case 'X':
        unknown(piece);
        return true;
      default:
        cannot_execute();
    }
    return true;
  }

  void coefficient(const std::string& piece, bool is_ideal) {
    Tokens tok(piece);
    std::string name = checked_name(tok.name(1, false));
    set_number(carried_.first, tok.next());
    set_number(carried_.second, tok.next());
    set_value(tok.next());
    Element e;
    e.row_a = node_char(carried_.first);
    e.col_a = node_char(carried_.second);
    if (is_ideal) {
      e.weight = -1;
      e.name = "1";
    } else {
      e.name = "a" + name;
    }
    add(std::move(e), {is_ideal ? Origin::kIdealEntry : Origin::kEntry, 0});
    if (!is_ideal) value_line('a', name, carried_.value);
  }

  // gNAME i j k l VALUE [POWER]: row edge i->j, column edge k->l. Nothing
  // is carried from earlier lines, nor to later ones.
  void element(const std::string& piece) {
    Tokens tok(piece);
    std::string name = checked_name(tok.name(1, false));
    Element e = four_ends(tok);
    long double value = value_of(required(tok.next(), "value"));
    std::string power = tok.next();
    int p = power.empty() ? 0 : power_of(power);
    no_more(tok);
    e.name = "a" + name;
    add(std::move(e), {Origin::kElement, static_cast<std::int8_t>(p)});
    value_line('a', name, value);
  }

  // oNAME i j k l [VALUE]: norator i->j, nullator k->l, forced; the name and
  // the value are read and not used.
  void nullor(const std::string& piece) {
    Tokens tok(piece);
    checked_name(tok.name(1, false));
    Element e = four_ends(tok);
    std::string value = tok.next();
    if (!value.empty()) value_of(value);
    no_more(tok);
    e.weight = -1;
    e.name = "1";
    add(std::move(e), {Origin::kNullor, 0});
  }

  // cNAME i j VALUE: b[i] += VALUE, b[j] -= VALUE.
  void source(const std::string& piece) {
    Tokens tok(piece);
    std::string name = checked_name(tok.name(1, false));
    NodeChar row = end_node(tok);
    NodeChar row_b = end_node(tok);
    long double value = value_of(required(tok.next(), "value"));
    no_more(tok);
    if (m_.rhs.size() >= kMaxListEntries) fail("Too many right-hand-side entries (more than 200)");
    value_line('b', name, value);
    m_.rhs.push_back({row, "b" + name, row_b});
  }

  void right_hand_side(const std::string& piece) {
    Tokens tok(piece);
    std::string name = checked_name(tok.name(1, false));
    set_number(carried_.first, tok.next());
    set_value(tok.next());
    NodeChar row = node_char(carried_.first);
    if (m_.rhs.size() >= kMaxListEntries) fail("Too many right-hand-side entries (more than 200)");
    value_line('b', name, carried_.value);
    m_.rhs.push_back({row, "b" + name});
  }

  void unknown(const std::string& piece) {
    Tokens tok(piece);
    std::string name = checked_name(tok.name(2, true));
    set_number(carried_.first, tok.next());
    NodeChar column = node_char(carried_.first);
    if (m_.unknowns.size() >= kMaxListEntries) fail("Too many unknowns (more than 200)");
    m_.unknowns.push_back({column, "x" + name});
  }

  std::string checked_name(std::string name) {
    if (name.size() > kMaxNameToken) fail("Name " + name + " is longer than 9 characters");
    return name;
  }

  static void set_number(long& field, const std::string& token) {
    if (!token.empty()) field = std::strtol(token.c_str(), nullptr, 10);
  }

  // A value token is a decimal number as a whole: "1m" or "2k2" is not
  // read as 1 or 2.
  void set_value(const std::string& token) {
    if (!token.empty()) carried_.value = value_of(token);
  }

  long double value_of(const std::string& token) {
    if (!is_decimal_number(token))
      fail("Value " + token + " is not a number (write a number such as 1e-3 for 1m)");
    long double v = std::strtold(token.c_str(), nullptr);
    if (std::isinf(v)) fail("Value " + token + " is too large");
    return v;
  }

  std::string required(std::string token, const char* what) {
    if (token.empty()) fail(std::string("Missing ") + what);
    return token;
  }

  void no_more(Tokens& tok) {
    std::string extra = tok.next();
    if (!extra.empty()) fail("Token " + extra + " after the last field");
  }

  // The row edge and the column edge of a g or o line.
  Element four_ends(Tokens& tok) {
    Element e;
    e.row_a = end_node(tok);
    e.row_b = end_node(tok);
    e.col_a = end_node(tok);
    e.col_b = end_node(tok);
    return e;
  }

  // A node number of a g, o or c line, 0 (the datum) to 190, in digits.
  NodeChar end_node(Tokens& tok) {
    const std::string token = required(tok.next(), "node number");
    if (!whole_number(token) || std::strtol(token.c_str(), nullptr, 10) > kMaxNode)
      fail("Node " + token + " is not a number from 0 to 190");
    return static_cast<NodeChar>('0' + std::strtol(token.c_str(), nullptr, 10));
  }

  int power_of(const std::string& token) {
    if (!whole_number(token.substr(token[0] == '-' || token[0] == '+')) ||
        std::abs(std::strtol(token.c_str(), nullptr, 10)) > kMaxPower)
      fail("Power " + token + " is not a whole number from -9 to 9");
    return static_cast<int>(std::strtol(token.c_str(), nullptr, 10));
  }

  // One to three digits.
  static bool whole_number(const std::string& token) {
    if (token.empty() || token.size() > 3) return false;
    for (char c : token)
      if (c < '0' || c > '9') return false;
    return true;
  }

  void add(Element e, ElementSource source) {
    if (m_.master.size() >= kMaxElements)
      fail("Too many coefficients and ideal entries (more than 500)");
    m_.master.push_back(std::move(e));
    m_.sources.push_back(source);
  }

  // Row and column 0 name the datum node, which no matrix row or column is.
  NodeChar node_char(long n) {
    if (n < 1 || n > kMaxNode) fail("Row or column " + std::to_string(n) + " is outside 1 to 190");
    return static_cast<NodeChar>('0' + n);
  }

  void value_line(char kind, const std::string& name, long double value) {
    std::string line(1, kind);
    line += name;
    line += '=';
    line += value_text(value);
    line += ";\r\n";
    write(line);
  }

  void write(const std::string& s) { std::fwrite(s.data(), 1, s.size(), out_); }

  [[noreturn]] void cannot_execute() {
    throw platform::Fatal("\n         Cannot execution " + file_ + " file! (line " +
                              std::to_string(line_number_) + ": \"" + shown(*piece_) + "\")\n",
                          1);
  }

  [[noreturn]] void fail(const std::string& what) {
    throw platform::Fatal("\n         " + what + " in line " + std::to_string(line_number_) +
                              " of " + file_ + " file!\n",
                          1);
  }

  // A line as a message shows it: without its line end, control bytes as '?'.
  static std::string shown(std::string line) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    for (char& c : line)
      if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    return line;
  }

  std::string file_;
  std::FILE* out_;
  MatrixDescription m_;
  Carried carried_;
  int line_number_ = 0;
  const std::string* piece_ = nullptr;  // the piece being handled
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Skips a run of digits from i; returns how many there were.
std::size_t digits(const std::string& s, std::size_t& i) {
  std::size_t from = i;
  while (i < s.size() && is_digit(s[i])) ++i;
  return i - from;
}

}  // namespace

bool is_decimal_number(const std::string& token) {
  std::size_t i = 0;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
  std::size_t mantissa = digits(token, i);
  if (i < token.size() && token[i] == '.') {
    ++i;
    mantissa += digits(token, i);
  }
  if (mantissa == 0) return false;
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    if (digits(token, i) == 0) return false;
  }
  return i == token.size();
}

std::string value_text(long double v) {
  char text[64];
  for (int p = kValueDigits; p < kExactDigits; ++p) {
    std::snprintf(text, sizeof text, "%.*Lg", p, v);
    if (std::strtold(text, nullptr) == v) return text;
  }
  std::snprintf(text, sizeof text, "%.*Lg", kExactDigits, v);
  return text;
}

MatrixDescription read_matrix(std::string_view raw, const std::string& file_name, std::FILE* out) {
  std::string text = text_mode(raw);
  LineReader lines(text);
  Reader reader(file_name, out);
  std::string piece;
  lines.next(piece, kPiece);
  reader.header(piece);
  // Pieces of one long line share its number.
  int number = 1;
  bool line_ended = !piece.empty() && piece.back() == '\n';
  for (int n = 0; n < kMaxLines && lines.next(piece, kPiece); ++n) {
    if (line_ended) ++number;
    line_ended = piece.back() == '\n';
    if (!reader.line(piece, number)) break;
  }
  return reader.take();
}

}  // namespace sym
