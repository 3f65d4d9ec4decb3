/*
 * Parses a result text by recursive descent into one flat vector of nodes. The constructor strips
 * blanks and line ends, then run() takes the statements in turn: each goes from expression()
 * through term() to factor(), which calls expression() again for a group in parentheses. A node is
 * appended once its parts exist, so `det=a1*(a2-a3);` gives a1, a2, a3, the sum and the product as
 * nodes 0 to 4. Signs travel upward as flags and are stored only in the parts of sums. The text
 * position and the name tables last for the whole run, so a Parser serves one text.
 */
#include "symexp/driver/formula.h"

#include <unordered_map>

#include "platform/fatal.h"

namespace sym {
namespace {

bool ends_name(char c) {
  switch (c) {
    case '+':
    case '-':
    case '*':
    case '/':
    case '(':
    case ')':
    case '=':
    case ';':
      return true;
    default:
      return false;
  }
}

class Parser {
 public:
  explicit Parser(std::string_view raw) {
    text_.reserve(raw.size());
    for (char c : raw)
      if (c != ' ' && c != '\r' && c != '\n') text_ += c;
  }

  Formula run() {
    while (pos_ < text_.size()) statement();
    return std::move(f_);
  }

 private:
  [[noreturn]] void fail() const {
    throw platform::Fatal(
        "\n            Cannot take the expressions apart by powers of s at character " +
            std::to_string(pos_) + " of their text (a name with one of +-*/()=; in it?)\n",
        1);
  }
  // The '\0' at the end matches no expected character, so a text cut short ends in fail().
  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  void expect(char c) {
    if (peek() != c) fail();
    ++pos_;
  }
  std::string token() {
    std::size_t start = pos_;
    while (pos_ < text_.size() && !ends_name(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }
  std::int32_t add(FormulaNode n) {
    f_.nodes.push_back(std::move(n));
    return static_cast<std::int32_t>(f_.nodes.size() - 1);
  }
  std::int32_t constant(FormulaNode::Kind k) {
    std::int32_t& c = k == FormulaNode::Kind::kOne ? one_ : zero_;
    if (c < 0) {
      FormulaNode n;
      n.kind = k;
      c = add(std::move(n));
    }
    return c;
  }

  void statement() {
    std::string name = token();
    expect('=');
    if (name == "det") {
      f_.sections.push_back({name, expression()});
    } else if (!name.empty() && name[0] == 'x') {
      expect('(');
      // Empty parentheses mean a numerator of zero; expression() would fail on them. The divisor
      // is checked but not stored.
      std::int32_t root = peek() == ')' ? constant(FormulaNode::Kind::kZero) : expression();
      expect(')');
      expect('/');
      if (token() != "det") fail();
      f_.sections.push_back({name, root});
    } else if (!name.empty() && name[0] == 's') {
      // Adds no section: later uses resolve to this root through shared_.
      shared_[name] = expression();
    } else {
      fail();
    }
    expect(';');
  }

  // Terms joined by '+' and '-', the first one perhaps with a '-'.
  std::int32_t expression() {
    FormulaNode sum;
    sum.kind = FormulaNode::Kind::kSum;
    bool negative = false;
    if (peek() == '-') {
      negative = true;
      ++pos_;
    }
    for (;;) {
      FormulaPart t = term();
      // Two signs cancel: in `-a*-b` both flags are true, so the term is positive.
      t.negative = t.negative != negative;
      sum.parts.push_back(t);
      if (peek() != '+' && peek() != '-') break;
      negative = peek() == '-';
      ++pos_;
    }
    // The returned index cannot carry a sign, so a lone negative term keeps its sum of one part.
    if (sum.parts.size() == 1 && !sum.parts[0].negative) return sum.parts[0].node;
    return add(std::move(sum));
  }

  // Factors joined by '*', each perhaps with a '-' that negates the rest.
  FormulaPart term() {
    FormulaNode product;
    product.kind = FormulaNode::Kind::kProduct;
    bool negative = false;
    for (;;) {
      product.parts.push_back({factor(), false});
      if (peek() != '*') break;
      ++pos_;
      if (peek() == '-') {
        // Toggled, not set: `a*-b*-c` comes out positive.
        negative = !negative;
        ++pos_;
      }
    }
    if (product.parts.size() == 1) return {product.parts[0].node, negative};
    return {add(std::move(product)), negative};
  }

  std::int32_t factor() {
    if (peek() == '(') {
      ++pos_;
      std::int32_t inner = expression();
      expect(')');
      return inner;
    }
    std::string name = token();
    if (name.empty()) fail();
    if (name == "1") return constant(FormulaNode::Kind::kOne);
    if (name == "0") return constant(FormulaNode::Kind::kZero);
    if (name[0] == 's') {
      auto found = shared_.find(name);
      // A shared name must be defined before its use, which also keeps the graph free of cycles.
      if (found == shared_.end()) fail();
      return found->second;
    }
    // One node per name, however often it stands in the text.
    auto [at, added] = names_.emplace(name, 0);
    if (added) {
      FormulaNode n;
      n.kind = FormulaNode::Kind::kName;
      n.name = std::move(name);
      at->second = add(std::move(n));
    }
    return at->second;
  }

  std::string text_;
  std::size_t pos_ = 0;
  Formula f_;
  std::unordered_map<std::string, std::int32_t> shared_;
  std::unordered_map<std::string, std::int32_t> names_;
  // Index of the single node for this constant, -1 until its first use.
  std::int32_t one_ = -1;
  std::int32_t zero_ = -1;
};

}  // namespace

Formula read_formula(std::string_view text) { return Parser(text).run(); }

}  // namespace sym
