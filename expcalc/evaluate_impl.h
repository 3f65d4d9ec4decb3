// The evaluation of one expression, written over a kind of values
// (table_values.h). `+` and `-` group from the left, `*` and `/` bind
// tighter, and the right operand of `/` is the whole product chain that
// follows it. The recursion runs once per parenthesis level and per operator
// whose right operand is read. An error ends the input (fail_inside), after
// which every level returns at once.
//
// This header holds the template. evaluate.cc instantiates it for the values
// of a normal run and recorder.cc for the recording of a sweep, each in a
// file of its own, so that the compiler inlines each instance as it would a
// single evaluator.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "expcalc/evaluate.h"
#include "expcalc/operand.h"
#include "expcalc/reader.h"
#include "expcalc/token.h"

namespace calc {
namespace {
// The definitions below are meant to be in the header: each of the two files
// that include it gets an instance of its own (see above).
// NOLINTBEGIN(misc-definitions-in-headers)

// Evaluates into acc, which the caller provides: a value that the x87 unit
// has just stored is then read back by it, not copied as a whole, and no
// copy has to wait for the store to complete. acc is set to 0 first, so
// the caller's value may be any (blank, evaluate.h).
template <class V>
void evaluate_into(Reader& r, char context, typename V::Value& acc);

const char kBadEndAfterStar[] = "\n\n\r Bad end of expression past '*'";
const char kBadEndInChain[] = "\n\n\r Bad end of expression past '*' ";
const char kTooDeep[] = "\n\n\r Expression nested too deeply \n";

// The character at the cursor; 0 at the end of the line, since a line holds
// no NUL (nextline cuts it there) and its string ends in one.
char current(const Reader& r) { return r.line[r.cursor]; }

// A set of characters, looked up by their byte.
using CharSet = std::array<bool, 256>;

// Letters and everything above '?', digits and the point make up factors.
constexpr CharSet kTokenChars = [] {
  CharSet set{};
  for (int u = 0; u < 256; ++u) set[u] = u > '?' || (u >= '0' && u <= '9') || u == '.';
  return set;
}();

// The characters that end a run of a token in the main loop: those it acts
// on, and the end of the line.
constexpr CharSet kRunEnds = [] {
  CharSet set{};
  for (unsigned char c : std::string_view(" ;)=(+-/*")) set[c] = true;
  set[0] = true;
  return set;
}();

bool is_token_char(char c) { return kTokenChars[static_cast<unsigned char>(c)]; }
bool ends_run(char c) { return kRunEnds[static_cast<unsigned char>(c)]; }

// True when a sign after the token belongs to it: the token is a number so
// far and ends in an exponent mark. A name ends at every sign.
bool takes_exponent_sign(const Token& t) {
  if (t.empty() || !begins_number(t.text[0])) return false;
  char last = t.text.back();
  return last == 'e' || last == 'E';
}

// The longest the token may grow: a number (it begins with a digit or a
// point) may be longer than a name. `next` is the character that would
// begin an empty token.
std::size_t token_limit(std::string_view token, char next) {
  return begins_number(token.empty() ? next : token[0]) ? kMaxNumber : kMaxToken;
}

// An error whose message quotes text. Building it here keeps the string
// temporaries out of the frames of the recursion.
void fail_quoting(Reader& r, const char* before, std::string_view text, const char* after) {
  std::string message = before;
  message.append(text);
  fail_inside(r, message + after);
}

// The value of a token into out.
template <class V>
void value_of(Reader& r, std::string_view token, typename V::Value& out) {
  Operand kind = V::operand(r, token, out);
  if (kind == Operand::kNotDefined) fail_inside(r, not_defined(token));
  if (kind == Operand::kBadNumber) fail_inside(r, bad_number(token, r.statement_line));
}

void skip_blanks_and_lines(Reader& r, const char* end_message) {
  for (;;) {
    while (current(r) == ' ') ++r.cursor;
    if (!at_line_end(r)) return;
    nextline(r);
    if (r.input_end) return fail_inside(r, end_message);
  }
}

// True when skip_to_char has blanks or a line end to move over.
bool at_blank_or_line_end(const Reader& r) {
  char c = current(r);
  return c == ' ' || c == '\0';
}

// Moves over blanks and line ends to the next character; the end of the
// input there is an error with the given message.
void skip_to_char(Reader& r, const char* end_message) {
  if (at_blank_or_line_end(r)) skip_blanks_and_lines(r, end_message);
}

// One sign is allowed after '*': '+' is skipped, '-' negates the product.
template <class V>
void sign_after_star(Reader& r, typename V::Value& acc) {
  if (current(r) == '+') {
    ++r.cursor;
  } else if (current(r) == '-') {
    ++r.cursor;
    V::negate(r, acc);
  }
}

// A factor of a product chain; blanks and line ends inside it are skipped,
// and a sign after the exponent mark of a number stays in it.
void read_factor(Reader& r, Token& f) {
  f.clear();
  const std::size_t most = token_limit(f.text, current(r));
  for (;;) {
    if (f.size() == most) {
      fail_quoting(r, "\n\n\r Identifier too long ", f.text, "...\n");
      return;
    }
    // The character at the cursor and the token characters that follow it
    // on the line, as far as the factor has room.
    std::size_t end = r.cursor + 1;
    std::size_t limit = r.cursor + (most - f.size());
    while (end < limit && is_token_char(r.line[end])) ++end;
    f.append(r.line.data() + r.cursor, end - r.cursor);
    r.cursor = end;
    if (at_blank_or_line_end(r)) {
      f.own();
      skip_blanks_and_lines(r, kBadEndInChain);
    }
    char c = current(r);
    bool exponent_sign = (c == '+' || c == '-') && takes_exponent_sign(f);
    if (!is_token_char(c) && !exponent_sign) return;
  }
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

// What evaluate(r, '*') gives for the group at the cursor, without the call
// it would take: it counts as a nested evaluation, reads the group and
// returns its value in g.
template <class V>
void group_factor(Reader& r, typename V::Value& g) {
  DepthGuard guard(r);
  g = V::zero(r);
  if (r.stmt_end) return;
  ++r.cursor;
  evaluate_into<V>(r, ' ', g);
  if (!r.stmt_end && current(r) == ')') ++r.cursor;
}

// The factors after a '*' (the cursor is past it), multiplied into acc.
// Returns true when the chain stopped at a ')' that ends the evaluation.
template <class V>
bool product_chain(Reader& r, typename V::Value& acc) {
  skip_to_char(r, kBadEndAfterStar);
  sign_after_star<V>(r, acc);
  skip_to_char(r, kBadEndInChain);
  Token f;
  while (is_token_char(current(r))) {
    read_factor(r, f);
    typename V::Value factor;
    value_of<V>(r, f.text, factor);
    V::mul(r, acc, factor);
    if (current(r) == ')') return true;
    if (current(r) == '*') {
      ++r.cursor;
      skip_to_char(r, kBadEndInChain);
      sign_after_star<V>(r, acc);
      skip_to_char(r, kBadEndInChain);
    }
  }
  char c = current(r);
  if (c == '+' || c == '-' || c == '/' || c == ';') return false;
  // A parenthesised factor, or a group written directly after a factor.
  typename V::Value t = blank<V>(r);
  if (c == '(') {
    group_factor<V>(r, t);
  } else {
    evaluate_into<V>(r, '*', t);
  }
  V::mul(r, acc, t);
  return false;
}

// One level of evaluation. Every nested evaluation starts after the token
// has been flushed, so the token of a level that waits for one is empty,
// and the line changes under a token only at a line end of its own level.
template <class V>
struct Evaluation {
  Reader& r;
  char context;
  typename V::Value& acc;
  // Normally at most kMaxToken characters, or kMaxNumber for a number; a
  // sign after the exponent mark of a number can take a full token past
  // that, and then it has no limit.
  Token token;

  // The token, once read, replaces the accumulated value.
  void flush() {
    if (token.empty()) return;
    value_of<V>(r, token.text, acc);
    token.clear();
  }
  // The value of the evaluation, left in acc.
  void result() {
    if (!token.empty()) value_of<V>(r, token.text, acc);
  }

  void group();
  bool sign(char c);
  void append();
};

// '(' at the cursor: the group's value replaces acc.
template <class V>
void Evaluation<V>::group() {
  if (!token.empty()) {
    return fail_quoting(r,
                        "\n\n\rSign missing before the begin parenthesis: "
                        "'+','-','*' or '/' : ",
                        token.text, "( \n");
  }
  ++r.cursor;
  evaluate_into<V>(r, ' ', acc);
  bool closed = !r.stmt_end && current(r) == ')';
  if (closed) ++r.cursor;
}

// '+' or '-' at the cursor. Returns true when the evaluation must return
// acc and leave the sign to its caller.
template <class V>
bool Evaluation<V>::sign(char c) {
  if (takes_exponent_sign(token)) {
    token.append(r.line.data() + r.cursor, 1);
    if (token.size() == token_limit(token.text, 0)) {
      fail_quoting(r, "\n\n\rIdentifier too long: ", token.text, "...\n");
    }
    ++r.cursor;
    return false;
  }
  flush();
  if (context != ' ') return true;
  ++r.cursor;
  typename V::Value t = blank<V>(r);
  evaluate_into<V>(r, c, t);
  if (c == '+') {
    V::add(r, acc, t);
  } else {
    V::sub(r, acc, t);
  }
  return false;
}

// The character at the cursor and the ordinary characters after it on the
// line join the token, as far as it has room; one more is an error.
template <class V>
void Evaluation<V>::append() {
  std::size_t end = r.cursor + 1;
  while (!ends_run(r.line[end])) ++end;
  // A token already past the limit takes the whole run.
  const std::size_t most = token_limit(token.text, current(r));
  std::size_t room = token.size() > most ? end - r.cursor : most - token.size();
  std::size_t n = std::min(end - r.cursor, room);
  token.append(r.line.data() + r.cursor, n);
  r.cursor += n;
  if (r.cursor < end) {
    return fail_quoting(r, "\n\n\r Identifier too long: ", token.text.substr(0, most - 1), "...\n");
  }
}

template <class V>
void evaluate_into(Reader& r, char context, typename V::Value& acc) {
  DepthGuard guard(r);
  acc = V::zero(r);
  Evaluation<V> e{r, context, acc, {}};
  for (;;) {
    if (r.stmt_end) return;
    char c = current(r);
    switch (c) {
      case '\0':  // the end of the line
        e.token.own();
        nextline(r);
        if (r.input_end) return e.result();
        break;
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
        fail_quoting(r, "\n\n\r Bad character in expression: '", e.token.text, "=' \n");
        break;
      case '(':
        e.group();
        if (context == '*') return;
        break;
      case '+':
      case '-':
        if (e.sign(c)) return;
        break;
      case '/': {
        e.flush();
        ++r.cursor;
        typename V::Value t = blank<V>(r);
        evaluate_into<V>(r, '*', t);
        V::div(r, acc, t);
        break;
      }
      case '*':
        e.flush();
        ++r.cursor;
        if (product_chain<V>(r, acc)) return;
        break;
      default:
        e.append();
    }
    if (r.input_end) return;
  }
}

// NOLINTEND(misc-definitions-in-headers)
}  // namespace

template <class V>
void evaluate(Reader& r, char context, typename V::Value& acc) {
  evaluate_into<V>(r, context, acc);
}

}  // namespace calc
