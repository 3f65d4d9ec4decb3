/*
 * Turns the text of a result file into graph nodes in two stages. The lines are first joined into
 * one text per statement, each with the number of its first line for error messages. Then, in file
 * order, value lines fill a table and every other statement outside the skipped sections is parsed
 * by recursive descent. Names resolve only to what came earlier, so the order of the file matters.
 * The table of leaves is shared by all statements, so a named value becomes a graph factor once,
 * at its first use.
 */
#include "symterms/result_reader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/big_stack.h"
#include "platform/fatal.h"

namespace terms {

namespace {

// Moves at past a run of digits; false when there is none.
bool skip_digits(const std::string& s, std::size_t& at) {
  const std::size_t start = at;
  while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
  return at > start;
}

}  // namespace

// d<p>, dm<p> or n<k>p<p>, n<k>m<p>, as symexp --powers names them.
bool is_coefficient(const std::string& name) {
  std::size_t at = 1;
  // Tested before the plain "d", since in dm3 the character after the d is not a digit and the
  // name would be refused.
  if (name.starts_with("dm")) {
    at = 2;
  } else if (name.starts_with("n")) {
    if (!skip_digits(name, at) || at >= name.size() || (name[at] != 'p' && name[at] != 'm'))
      return false;
    ++at;
  } else if (!name.starts_with("d")) {
    return false;
  }
  // The digits must reach the end of the name: n2p1 passes, while det and d1x do not.
  return skip_digits(name, at) && at == name.size();
}

namespace {

// The cast matters for bytes above 127, because isalpha is undefined for negative values.
bool is_name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; }

bool is_name_char(char c) {
  // Anything that is not an operator, parenthesis, '=', ';' or white space may be part of a name.
  // The zero character needs its own test, as the string view does not contain it.
  return c != '\0' && std::string_view("+-*/();= \t\r\n").find(c) == std::string_view::npos;
}

// One statement's text (its line ends removed) and where it is.
struct Text {
  std::string name;
  std::string body;  // after '=', without the ';'
  int line = 0;
};

// Parses one statement. Each grammar method consumes its part of the body and returns the number
// of the node it made or found. The object only holds references to the reader's tables, so it
// must not outlive them.
class Parser {
 public:
  Parser(ResultGraph& r, const std::string& file, const Text& t,
         std::unordered_map<std::string, int>& leaves,
         const std::unordered_map<std::string, long double>& values)
      : r_(r), file_(file), t_(t), leaves_(leaves), values_(values) {}

  int statement() {
    skip();
    const int n = sum();
    skip();
    // A complete sum can still leave text behind, such as a stray ')' or a second operand without
    // an operator.
    if (at_ < t_.body.size()) {
      fail(std::string("unexpected '") + t_.body[at_] + "'");
    }
    return n;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw platform::Fatal(
        file_ + ":" + std::to_string(t_.line) + ": " + what + " in the statement " + t_.name, 1);
  }
  void skip() {
    while (at_ < t_.body.size() && std::isspace(static_cast<unsigned char>(t_.body[at_])) != 0) {
      ++at_;
    }
  }
  char peek() {
    skip();
    return at_ < t_.body.size() ? t_.body[at_] : '\0';
  }

  int sum() {
    std::vector<int> parts{signed_product()};
    // The sign is only looked at here and left for signed_product to consume, so a1-a2 becomes the
    // sum of a1 and the negation of a2.
    while (peek() == '+' || peek() == '-') {
      parts.push_back(signed_product());
    }
    return r_.graph.sum(std::move(parts));
  }
  int signed_product() {
    bool negative = false;
    while (peek() == '+' || peek() == '-') {
      // Each minus flips the sign, so "--a1" is a1 again. The preceding peek has skipped white
      // space, so at_ is on the sign itself.
      negative = negative != (t_.body[at_] == '-');
      ++at_;
    }
    const int p = product();
    return negative ? r_.graph.negation(p) : p;
  }
  int product() {
    std::vector<int> factors{factor()};
    while (peek() == '*') {
      ++at_;
      factors.push_back(factor());
    }
    if (peek() == '/') {
      fail("a division");
    }
    return r_.graph.product(factors);
  }
  int factor() {
    // Every recursion, through parentheses or through signs, passes here, so this one check covers
    // both and turns a stack overflow into an ordinary error.
    if (platform::stack_nearly_full()) {
      fail("parentheses and signs nested too deep");
    }
    const char c = peek();
    if (c == '(') {
      ++at_;
      const int n = sum();
      if (peek() != ')') {
        fail("a '(' without its ')'");
      }
      ++at_;
      return n;
    }
    // Handles a sign behind '*': in a1*-a2*a3 the negation takes in a2*a3, which leaves the value
    // of the whole product unchanged.
    if (c == '-' || c == '+') {
      return signed_product();
    }
    if (std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '.') {
      return number();
    }
    if (is_name_start(c)) {
      return name();
    }
    fail(c == '\0' ? std::string("an operand missing at the end")
                   : std::string("unexpected '") + c + "'");
  }
  int number() {
    const char* begin = t_.body.c_str() + at_;
    char* end = nullptr;
    // Stops at the first character that cannot belong to the number. For "2x" the x is left over
    // and refused below; a lone '.' consumes nothing and is refused the same way.
    const long double v = std::strtold(begin, &end);
    const std::string text(begin, static_cast<std::size_t>(end - begin));
    at_ += text.size();
    if (at_ < t_.body.size() && is_name_char(t_.body[at_])) {
      fail("a malformed number");
    }
    return r_.graph.factor(text, v);
  }
  int name() {
    const std::size_t begin = at_;
    while (at_ < t_.body.size() && is_name_char(t_.body[at_])) {
      ++at_;
    }
    const std::string n = t_.body.substr(begin, at_ - begin);
    if (auto s = r_.index.find(n); s != r_.index.end()) {
      return r_.statements[s->second].node;
    }
    if (auto l = leaves_.find(n); l != leaves_.end()) {
      return l->second;
    }
    auto v = values_.find(n);
    // The name s may well have a value line, but it is refused inside a statement all the same.
    if (v == values_.end() || n == "s") {
      fail(n == "s" ? std::string("s, a power of s,")
                    : "the name " + n + ", defined nowhere before,");
    }
    const int leaf = r_.graph.factor(n, v->second);
    leaves_.emplace(n, leaf);
    return leaf;
  }

  ResultGraph& r_;
  const std::string& file_;
  const Text& t_;
  std::unordered_map<std::string, int>& leaves_;
  const std::unordered_map<std::string, long double>& values_;
  std::size_t at_ = 0;
};

std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) {
    return "";
  }
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// The statements of the file, each with the text up to its ';'. The title
// line and comment lines begin with '%'.
std::vector<Text> statement_texts(std::istream& in, const std::string& file) {
  std::vector<Text> out;
  std::string line;
  int number = 0;
  // True from a statement's '=' until its ';'. Meanwhile blank lines and lines starting with '%'
  // are taken as part of the body.
  bool open = false;
  while (std::getline(in, line)) {
    ++number;
    std::string rest = line;
    if (!open) {
      const std::string t = trimmed(rest);
      if (t.empty() || t[0] == '%') {
        continue;
      }
      const auto eq = t.find('=');
      if (eq == std::string::npos || eq == 0) {
        throw platform::Fatal(file + ":" + std::to_string(number) + ": not a statement NAME=...;",
                              1);
      }
      out.push_back(Text{trimmed(t.substr(0, eq)), "", number});
      rest = t.substr(eq + 1);
      open = true;
    }
    const auto semi = rest.find(';');
    out.back().body += semi == std::string::npos ? rest : rest.substr(0, semi);
    if (semi != std::string::npos) {
      if (!trimmed(rest.substr(semi + 1)).empty()) {
        throw platform::Fatal(file + ":" + std::to_string(number) + ": text after the ';'", 1);
      }
      open = false;
    } else {
      // Stands for the line end, so that words on two lines do not run together into one name.
      out.back().body += ' ';
    }
  }
  if (open) {
    // Reports the line where the statement begins, not the last line of the file.
    throw platform::Fatal(file + ":" + std::to_string(out.back().line) + ": the statement " +
                              out.back().name + " has no ';' before the end of the file",
                          1);
  }
  return out;
}

// A value line's value: a real number and nothing else.
bool value_of(const std::string& body, long double& v) {
  const std::string t = trimmed(body);
  if (t.empty()) {
    return false;
  }
  char* end = nullptr;
  v = std::strtold(t.c_str(), &end);
  // In "1+2j" the conversion stops at the '+', short of the end. Text such as "inf" converts
  // completely, so it takes the test for a finite value to refuse it.
  return end == t.c_str() + t.size() && std::isfinite(v);
}

bool is_section(const std::string& name) { return name == "det" || name[0] == 'x'; }

}  // namespace

ResultGraph read_result(std::istream& in, const std::string& file_name) {
  ResultGraph r;
  std::unordered_map<std::string, long double> values;
  std::unordered_map<std::string, int> leaves;
  for (const Text& t : statement_texts(in, file_name)) {
    if (!is_name_start(t.name[0]) ||
        !std::all_of(t.name.begin(), t.name.end(), [](char c) { return is_name_char(c); })) {
      throw platform::Fatal(file_name + ":" + std::to_string(t.line) + ": not a name: " + t.name,
                            1);
    }
    // The first letter alone decides that this is a value line, so no statement can have a name
    // starting with a or b.
    if (t.name[0] == 'a' || t.name[0] == 'b' || t.name == "s") {
      long double v = 0;
      if (!value_of(t.body, v)) {
        throw platform::Fatal(file_name + ":" + std::to_string(t.line) + ": the value of " +
                                  t.name + " is not a real number",
                              1);
      }
      values[t.name] = v;
      continue;
    }
    // Sections must be passed over before parsing, as the parser would refuse their s and their
    // division.
    if (is_section(t.name)) {
      continue;
    }
    if (r.index.contains(t.name)) {
      throw platform::Fatal(
          file_name + ":" + std::to_string(t.line) + ": " + t.name + " defined twice", 1);
    }
    Parser p(r, file_name, t, leaves, values);
    int node = -1;
    try {
      node = p.statement();
    } catch (const TooLarge& e) {
      throw platform::Fatal(file_name + ":" + std::to_string(t.line) + ": " + e.what() +
                                " in the statement " + t.name + ": not a result of symexp",
                            1);
    }
    // The size before the push is the new statement's position. Entering it only after parsing
    // means that c1=c1+a1 reports c1 as not defined before.
    r.index.emplace(t.name, r.statements.size());
    r.statements.push_back(Statement{t.name, node, t.line});
  }
  return r;
}

}  // namespace terms
