/*
 * Computes the value of an expression while reading it, with no tree in between. evaluate sets up
 * a Parser, whose rule methods call each other downwards from sum to atom, move the shared
 * position at_ forward and hand their values back up. A fault at any depth is thrown as a Fault
 * and turned into the caller's message in evaluate. Parameter values come in only through the
 * lookup callback. The two functions at the end look at the text alone and evaluate nothing.
 */
#include "cir2mat/expression.h"

#include <cmath>
#include <numbers>

#include "cir2mat/names.h"
#include "cir2mat/value.h"

namespace cir {
namespace {

// Plain range comparisons keep the answer free of the locale, and a char with a negative value
// simply does not match.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
// A point may continue a name but not start one: x1.rf is one name, while .5 goes to number().
bool is_name_part(char c) { return is_name_start(c) || is_digit(c) || c == '.'; }

// Carries the message from Parser::fail to the catch in evaluate.
struct Fault {
  std::string why;
};

// Recursive descent over the text, one value per rule:
//   sum     = product { (+|-) product }
//   product = unary { (*|/) unary }
//   unary   = (+|-) unary | power
//   power   = atom [ (^|**) unary ]
//   atom    = number | name | name ( sum {, sum} ) | ( sum )
class Parser {
 public:
  // Keeps a view and a reference, so the text and the lookup must outlive the parser.
  Parser(std::string_view text, const Lookup& lookup) : text_(text), lookup_(lookup) {}

  // The whole text has to be used up. For "2 3" sum() returns 2 and stops before the 3, which is
  // then reported as unexpected.
  long double run() {
    const long double v = sum();
    skip();
    if (at_ < text_.size()) fail("unexpected '" + std::string(text_.substr(at_)) + "'");
    return v;
  }

 private:
  // Being noreturn, it lets atom() and name() end in a call of it without returning a value.
  [[noreturn]] void fail(const std::string& why) const { throw Fault{why}; }

  void skip() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
  }

  // Blanks are skipped even when op does not follow. The comparison is by prefix, so take("*")
  // would also accept the first half of "**".
  bool take(std::string_view op) {
    skip();
    if (text_.substr(at_, op.size()) != op) return false;
    at_ += op.size();
    return true;
  }

  long double sum() {
    long double v = product();
    // Adding up in a loop makes the operators left-associative: 10-4-3 is (10-4)-3 = 3.
    for (;;) {
      if (take("+")) {
        v += product();
      } else if (take("-")) {
        v -= product();
      } else {
        return v;
      }
    }
  }

  long double product() {
    long double v = unary();
    for (;;) {
      skip();
      if (text_.substr(at_, 2) == "**") return v;  // a power, taken by unary's atom
      if (take("*")) {
        v *= unary();
      } else if (take("/")) {
        const long double d = unary();
        // Checked here because evaluate sees only the final result: in 1/(1/0) the infinity would
        // turn back into a finite 0.
        if (d == 0) fail("division by 0");
        v /= d;
      } else {
        return v;
      }
    }
  }

  long double unary() {
    // Parentheses, signs, exponents and function arguments all come back through unary(), so
    // counting its active calls bounds the recursion and protects the stack. The 201st nested call
    // fails. A throw leaves depth_ raised, which does not matter because the parser is then
    // discarded.
    if (++depth_ > 200) fail("nested too deep");
    long double v;
    if (take("-")) {
      // The sign applies to a whole power: in -2^2 the minus is taken first, the rest gives 4, and
      // the result is -4.
      v = -unary();
    } else if (take("+")) {
      v = unary();
    } else {
      v = power();
    }
    --depth_;
    return v;
  }

  long double power() {
    const long double base = atom();
    // Reading the exponent with unary() allows a sign, as in 2^-1, and groups to the right: 2^3^2
    // is 2^(3^2) = 2^9 = 512.
    if (take("**") || take("^")) return std::pow(base, unary());
    return base;
  }

  long double atom() {
    skip();
    // Must come before text_[at_] is read, since skip() may have stopped at the end of the text.
    if (at_ == text_.size()) fail("a value is missing at the end");
    const char c = text_[at_];
    if (c == '(') {
      ++at_;
      const long double v = sum();
      if (!take(")")) fail("a ')' is missing");
      return v;
    }
    if (is_digit(c) || c == '.') return number();
    if (is_name_start(c)) return name();
    fail("unexpected '" + std::string(text_.substr(at_)) + "'");
  }

  // Digits, point, exponent, then the letters of a suffix.
  long double number() {
    // Only finds where the number ends; whether the token is valid is left to parse_value. at_
    // stays put until the value is known.
    std::size_t end = at_;
    while (end < text_.size() && (is_digit(text_[end]) || text_[end] == '.')) ++end;
    if (end < text_.size() && (text_[end] == 'e' || text_[end] == 'E')) {
      std::size_t j = end + 1;
      if (j < text_.size() && (text_[j] == '+' || text_[j] == '-')) ++j;
      // An 'e' counts as an exponent only with a digit after it and its optional sign. Otherwise
      // it is left to the suffix scan: "2e+k" splits into the token "2e", a plus and the name k.
      if (j < text_.size() && is_digit(text_[j])) {
        while (j < text_.size() && is_digit(text_[j])) ++j;
        end = j;
      }
    }
    // Bytes from 0x80 up belong to non-ASCII letters, and taking them hands such a suffix to
    // parse_value whole. The cast is needed because char may be signed. A digit ends the suffix,
    // so "1k2" stops after "1k".
    while (end < text_.size() &&
           (is_name_start(text_[end]) || static_cast<unsigned char>(text_[end]) >= 0x80))
      ++end;
    const std::string token(text_.substr(at_, end - at_));
    const std::optional<long double> v = parse_value(token);
    if (!v) fail("bad number '" + token + "'");
    at_ = end;
    return *v;
  }

  long double name() {
    const std::size_t start = at_;
    while (at_ < text_.size() && is_name_part(text_[at_])) ++at_;
    const std::string written(text_.substr(start, at_ - start));
    // The lower-case key serves the comparisons and the lookup; messages show the name as written.
    const std::string key = lower_case(written);
    // Tested before the lookup, so a name followed by '(' is a function call even if a parameter
    // has the same name.
    if (take("(")) return call(key, written);
    if (std::optional<long double> v = lookup_(key)) return *v;
    if (key == "pi") return std::numbers::pi_v<long double>;
    if (key == "e") return std::numbers::e_v<long double>;
    fail("undefined parameter " + written);
  }

  // Lets call() reject an unknown function before its arguments are read. A function added to
  // call() must be listed here too, or it is refused.
  static bool known(const std::string& key) {
    static constexpr std::string_view kNames[] = {"sqrt", "exp",  "ln",   "log",   "log10", "abs",
                                                  "sin",  "cos",  "tan",  "asin",  "acos",  "atan",
                                                  "sinh", "cosh", "tanh", "floor", "ceil",  "int",
                                                  "pow",  "pwr",  "min",  "max",   "atan2"};
    for (std::string_view n : kNames)
      if (n == key) return true;
    return false;
  }

  long double call(const std::string& key, const std::string& written) {
    if (key == "v" || key == "i")
      fail(written + "(...) in an expression: the value of an element is a number");
    if (!known(key)) fail("unknown function " + written);
    std::vector<long double> args;
    // An empty list such as sqrt() is read without complaint here and fails at the argument count
    // below.
    if (!take(")")) {
      do args.push_back(sum());
      while (take(","));
      if (!take(")")) fail("a ')' is missing after the arguments of " + written);
    }
    using F1 = long double (*)(long double);
    // Lambdas without captures convert to plain function pointers and settle on the long double
    // overloads. ln and log are both the natural logarithm. int cuts towards zero: int(-2.5) is
    // -2, where floor gives -3.
    static constexpr struct {
      const char* name;
      F1 f;
    } kOne[] = {
        {"sqrt", [](long double x) { return std::sqrt(x); }},
        {"exp", [](long double x) { return std::exp(x); }},
        {"ln", [](long double x) { return std::log(x); }},
        {"log", [](long double x) { return std::log(x); }},
        {"log10", [](long double x) { return std::log10(x); }},
        {"abs", [](long double x) { return std::fabs(x); }},
        {"sin", [](long double x) { return std::sin(x); }},
        {"cos", [](long double x) { return std::cos(x); }},
        {"tan", [](long double x) { return std::tan(x); }},
        {"asin", [](long double x) { return std::asin(x); }},
        {"acos", [](long double x) { return std::acos(x); }},
        {"atan", [](long double x) { return std::atan(x); }},
        {"sinh", [](long double x) { return std::sinh(x); }},
        {"cosh", [](long double x) { return std::cosh(x); }},
        {"tanh", [](long double x) { return std::tanh(x); }},
        {"floor", [](long double x) { return std::floor(x); }},
        {"ceil", [](long double x) { return std::ceil(x); }},
        {"int", [](long double x) { return std::trunc(x); }},
    };
    for (const auto& f : kOne)
      if (key == f.name) {
        if (args.size() != 1) fail(written + " takes one argument");
        return f.f(args[0]);
      }
    if (key == "pow" || key == "pwr" || key == "min" || key == "max" || key == "atan2") {
      if (args.size() != 2) fail(written + " takes two arguments");
      if (key == "pow") return std::pow(args[0], args[1]);
      // Raises the magnitude and puts the sign of the first argument back: pwr(-2, 2) is -4, where
      // pow gives 4.
      if (key == "pwr") return std::copysign(std::pow(std::fabs(args[0]), args[1]), args[0]);
      if (key == "min") return std::fmin(args[0], args[1]);
      if (key == "max") return std::fmax(args[0], args[1]);
      return std::atan2(args[0], args[1]);
    }
    fail("unknown function " + written);
  }

  std::string_view text_;
  const Lookup& lookup_;
  // Never exceeds text_.size(), which substr requires in order not to throw.
  std::size_t at_ = 0;
  int depth_ = 0;
};

}  // namespace

std::optional<long double> evaluate(std::string_view text, const Lookup& lookup, std::string& why) {
  try {
    const long double v = Parser(text, lookup).run();
    // Catches what the rules let through, such as the NaN of sqrt(-1) or an overflowing power. why
    // is written only on failure.
    if (!std::isfinite(v)) {
      why = "the result is not a finite number";
      return std::nullopt;
    }
    return v;
  } catch (const Fault& f) {
    why = f.why;
    return std::nullopt;
  }
}

std::string lone_name(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  // A leading digit or sign rules the text out, so "1k" gives "". Whether a parameter of that name
  // exists is not asked.
  if (first == std::string_view::npos || !is_name_start(text[first])) return "";
  std::size_t end = first;
  while (end < text.size() && is_name_part(text[end])) ++end;
  // Anything but blanks after the name makes it more than a lone name, as in "Rf/2".
  if (text.find_first_not_of(" \t", end) != std::string_view::npos) return "";
  return std::string(text.substr(first, end - first));
}

std::string braced(std::string_view token) {
  // The size test keeps a single quote character from counting as both the opening and the closing
  // one.
  if (token.size() >= 2 && ((token.front() == '{' && token.back() == '}') ||
                            (token.front() == '\'' && token.back() == '\'')))
    return std::string(token.substr(1, token.size() - 2));
  return "";
}

}  // namespace cir
