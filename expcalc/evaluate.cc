// Evaluation of one expression. `+` and `-` group from the left, `*` and `/`
// bind tighter, and the right operand of `/` is the whole product chain that
// follows it. The recursion runs once per parenthesis level and per operator
// whose right operand is read. An error ends the input (fail_inside), after
// which every level returns at once.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "expcalc/operand.h"
#include "expcalc/reader.h"

namespace calc {
namespace {

const char kBadEndAfterStar[] = "\n\n\r Bad end of expression past '*'";
const char kBadEndInChain[] = "\n\n\r Bad end of expression past '*' ";
const char kTooDeep[] = "\n\n\r Expression nested too deeply \n";

// The character at the cursor; 0 at the end of the line.
char current(const Reader& r) { return at_line_end(r) ? '\0' : r.line[r.cursor]; }

// A set of characters, looked up by their byte.
using CharSet = std::array<bool, 256>;

// Letters and everything above '?', digits and the point make up factors.
constexpr CharSet kTokenChars = [] {
  CharSet set{};
  for (int u = 0; u < 256; ++u) set[u] = u > '?' || (u >= '0' && u <= '9') || u == '.';
  return set;
}();

// The characters that end a token or act on it in the main loop.
constexpr CharSet kSpecialChars = [] {
  CharSet set{};
  for (unsigned char c : std::string_view(" ;)=(+-/*")) set[c] = true;
  return set;
}();

bool is_token_char(char c) { return kTokenChars[static_cast<unsigned char>(c)]; }
bool is_special(char c) { return kSpecialChars[static_cast<unsigned char>(c)]; }

// A factor of a product chain: at most kMaxToken characters, held in place.
struct Factor {
  char text[kMaxToken];
  std::size_t size = 0;

  bool empty() const { return size == 0; }
  std::string_view view() const { return {text, size}; }
  std::string str() const { return std::string(view()); }
  // The caller makes sure the text has room.
  void append(const char* p, std::size_t n) {
    std::memcpy(text + size, p, n);
    size += n;
  }
  void push(char c) { text[size++] = c; }
  void clear() { size = 0; }
};

bool ends_in_exponent_mark(std::string_view t) {
  return !t.empty() && (t.back() == 'e' || t.back() == 'E');
}

// The length of the run of characters from `from` on the line that pass
// the test, but no further than `limit`.
template <class Test>
std::size_t run_end(const Reader& r, std::size_t from, std::size_t limit, Test test) {
  const char* line = r.line.data();
  limit = std::min(limit, r.line.size());
  while (from < limit && test(line[from])) ++from;
  return from;
}

// True when the sign at the cursor follows an 'e' or 'E' on the same line,
// and so belongs to the exponent of a number.
bool is_exponent_sign(const Reader& r) {
  if (r.cursor == 0) return false;
  char before = r.line[r.cursor - 1];
  return before == 'e' || before == 'E';
}

// An error whose message quotes text. Building it here keeps the string
// temporaries out of the frames of the recursion.
void fail_quoting(Reader& r, const char* before, const std::string& text,
                  const char* after) {
  fail_inside(r, before + text + after);
}

Complex value_of(Reader& r, std::string_view token) {
  std::string error;
  Complex v = operand(*r.table, token, error);
  if (!error.empty()) fail_inside(r, error);
  return v;
}

void skip_blanks_and_lines(Reader& r, const char* end_message) {
  for (;;) {
    while (current(r) == ' ') ++r.cursor;
    if (!at_line_end(r)) return;
    nextline(r);
    if (r.input_end) return fail_inside(r, end_message);
  }
}

// Moves over blanks and line ends to the next character; the end of the
// input there is an error with the given message.
inline void skip_to_char(Reader& r, const char* end_message) {
  if (!at_line_end(r) && r.line[r.cursor] != ' ') return;
  skip_blanks_and_lines(r, end_message);
}

// One sign is allowed after '*': '+' is skipped, '-' negates the product.
void sign_after_star(Reader& r, Complex& acc) {
  if (current(r) == '+') {
    ++r.cursor;
  } else if (current(r) == '-') {
    ++r.cursor;
    acc = negate(acc);
  }
}

// A factor of a product chain; blanks and line ends inside it are skipped,
// and a sign after an exponent mark stays in it.
void read_factor(Reader& r, Factor& f) {
  f.clear();
  for (;;) {
    if (f.size == kMaxToken) {
      fail_quoting(r, "\n\n\r Identifier too long ", f.str(), "...\n");
      return;
    }
    // The character at the cursor and the token characters that follow it
    // on the line, as far as the factor has room.
    std::size_t end = run_end(r, r.cursor + 1, r.cursor + (kMaxToken - f.size), is_token_char);
    f.append(r.line.data() + r.cursor, end - r.cursor);
    r.cursor = end;
    skip_to_char(r, kBadEndInChain);
    char c = current(r);
    bool exponent_sign = (c == '+' || c == '-') && ends_in_exponent_mark(f.view());
    if (!is_token_char(c) && !exponent_sign) return;
  }
}

// The factors after a '*' (the cursor is past it), multiplied into acc.
// Returns true when the chain stopped at a ')' that ends the evaluation.
bool product_chain(Reader& r, Complex& acc) {
  skip_to_char(r, kBadEndAfterStar);
  sign_after_star(r, acc);
  skip_to_char(r, kBadEndInChain);
  Factor f;
  while (is_token_char(current(r))) {
    read_factor(r, f);
    acc = mul(acc, value_of(r, f.view()));
    if (current(r) == ')') return true;
    if (current(r) == '*') {
      ++r.cursor;
      skip_to_char(r, kBadEndInChain);
      sign_after_star(r, acc);
      skip_to_char(r, kBadEndInChain);
    }
  }
  char c = current(r);
  if (c == '+' || c == '-' || c == '/' || c == ';') return false;
  // A parenthesised factor, or a group written directly after a factor.
  acc = mul(acc, evaluate(r, '*'));
  return false;
}

// Counts one nested evaluation for as long as it runs.
struct DepthGuard {
  Reader& r;
  explicit DepthGuard(Reader& reader) : r(reader) {
    if (++r.depth > r.max_depth) {
      fail_inside(r, kTooDeep);
    }
  }
  ~DepthGuard() { --r.depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

struct Evaluation {
  Reader& r;
  char context;
  Complex acc;
  // Normally at most kMaxToken characters; a sign after an exponent mark
  // can take a full token past that, and then it has no limit.
  std::string token;

  // The token, once read, replaces the accumulated value.
  void flush() {
    if (token.empty()) return;
    acc = value_of(r, token);
    token.clear();
  }
  Complex result() { return token.empty() ? acc : value_of(r, token); }

  void group();
  bool sign(char c);
  void append();
};

// '(' at the cursor: the group's value replaces acc.
void Evaluation::group() {
  if (!token.empty()) {
    return fail_quoting(r,
                        "\n\n\rSign missing before the begin parenthesis: "
                        "'+','-','*' or '/' : ",
                        token, "( \n");
  }
  ++r.cursor;
  acc = evaluate(r, ' ');
  bool closed = !r.stmt_end && current(r) == ')';
  if (closed) ++r.cursor;
}

// '+' or '-' at the cursor. Returns true when the evaluation must return
// acc and leave the sign to its caller.
bool Evaluation::sign(char c) {
  if (is_exponent_sign(r)) {
    token += c;
    if (token.size() == kMaxToken) {
      fail_quoting(r, "\n\n\rIdentifier too long: ", token, "...\n");
    }
    ++r.cursor;
    return false;
  }
  flush();
  if (context != ' ') return true;
  ++r.cursor;
  Complex t = evaluate(r, c);
  acc = c == '+' ? add(acc, t) : sub(acc, t);
  return false;
}

// The character at the cursor and the ordinary characters after it on the
// line join the token, as far as it has room; one more is an error.
void Evaluation::append() {
  auto ordinary = [](char c) { return !is_special(c); };
  std::size_t end = run_end(r, r.cursor + 1, r.line.size(), ordinary);
  // A token already past the limit takes the whole run.
  std::size_t room = token.size() > kMaxToken ? end - r.cursor : kMaxToken - token.size();
  std::size_t n = std::min(end - r.cursor, room);
  token.append(r.line.data() + r.cursor, n);
  r.cursor += n;
  if (r.cursor < end) {
    return fail_quoting(r, "\n\n\r Identifier too long: ",
                        token.substr(0, kMaxToken - 1), "...\n");
  }
}

}  // namespace

Complex evaluate(Reader& r, char context) {
  DepthGuard guard(r);
  Evaluation e{r, context, {}, {}};
  for (;;) {
    if (r.stmt_end) return e.acc;
    if (at_line_end(r)) {
      nextline(r);
      if (r.input_end) return e.result();
    } else {
      char c = current(r);
      switch (c) {
        case ' ':
          while (current(r) == ' ') ++r.cursor;
          break;
        case ';':
          ++r.cursor;
          r.stmt_end = true;
          return e.result();
        case ')':
          return e.result();
        case '=':
          fail_quoting(r, "\n\n\r Bad character in expression: '", e.token, "=' \n");
          break;
        case '(':
          e.group();
          if (context == '*') return e.acc;
          break;
        case '+':
        case '-':
          if (e.sign(c)) return e.acc;
          break;
        case '/':
          e.flush();
          ++r.cursor;
          e.acc = div(e.acc, evaluate(r, '*'));
          break;
        case '*':
          e.flush();
          ++r.cursor;
          if (product_chain(r, e.acc)) return e.acc;
          break;
        default:
          e.append();
      }
    }
    if (r.input_end) return e.acc;
  }
}

}  // namespace calc
