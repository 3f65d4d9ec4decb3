#include "symexp/driver/powers.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/fatal.h"

namespace sym {
namespace {

// A coefficient: a node of the coefficient graph with a sign, or zero.
struct Coef {
  std::int32_t node = -1;
  bool negative = false;
  bool zero() const { return node < 0; }
};

// A polynomial: c[i] is the coefficient of s^(lo + i); the first and the
// last are not zero, and no coefficient at all is the polynomial 0.
struct Poly {
  int lo = 0;
  std::vector<Coef> c;
};

struct CoefNode {
  enum class Kind : std::uint8_t { kName, kOne, kSum, kProduct };
  Kind kind = Kind::kOne;
  std::string name;         // kName
  std::vector<Coef> parts;  // kSum: signed terms; kProduct: factors, positive
};
using Kind = CoefNode::Kind;

// The graph of the coefficient expressions; a node refers only to nodes
// before it. With merging, equal nodes are one.
class CoefGraph {
 public:
  explicit CoefGraph(bool merge) : merge_(merge) {}

  std::int32_t name(const std::string& n) {
    scratch_.kind = Kind::kName;
    scratch_.name = n;
    scratch_.parts.clear();
    return add_scratch();
  }
  std::int32_t one() {
    scratch_.kind = Kind::kOne;
    scratch_.name.clear();
    scratch_.parts.clear();
    return add_scratch();
  }
  // The product of the factors (units dropped) with the sign.
  Coef product(std::vector<std::int32_t>::const_iterator first,
               std::vector<std::int32_t>::const_iterator last, bool negative) {
    start(Kind::kProduct);
    for (auto f = first; f != last; ++f)
      if (nodes_[static_cast<std::size_t>(*f)].kind != Kind::kOne) {
        scratch_.parts.push_back({*f, false});
      }
    if (scratch_.parts.empty()) return {one(), negative};
    if (scratch_.parts.size() == 1) return {scratch_.parts[0].node, negative};
    return {add_scratch(), negative};
  }
  // The sum of the terms (zeros dropped).
  Coef sum(const std::vector<Coef>& terms) {
    start(Kind::kSum);
    for (const Coef& t : terms)
      if (!t.zero()) scratch_.parts.push_back(t);
    if (scratch_.parts.empty()) return {};
    if (scratch_.parts.size() == 1) return scratch_.parts[0];
    return {add_scratch(), false};
  }
  const std::vector<CoefNode>& nodes() const { return nodes_; }

 private:
  static std::uint64_t hash_of(const CoefNode& x) {
    std::uint64_t h = static_cast<std::uint64_t>(x.kind) * 0x9e3779b97f4a7c15ULL;
    if (x.kind == Kind::kName) return h ^ std::hash<std::string>{}(x.name);
    for (const Coef& p : x.parts) {
      const std::uint64_t v = static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.node)) << 1 |
                              (p.negative ? 1u : 0u);
      h = (h ^ v) * 0xff51afd7ed558ccdULL;
      h ^= h >> 29;
    }
    return h;
  }
  static bool same(const CoefNode& a, const CoefNode& b) {
    if (a.kind != b.kind || a.parts.size() != b.parts.size() || a.name != b.name) return false;
    for (std::size_t k = 0; k < a.parts.size(); ++k) {
      if (a.parts[k].node != b.parts[k].node || a.parts[k].negative != b.parts[k].negative) {
        return false;
      }
    }
    return true;
  }

  void start(Kind kind) {
    scratch_.kind = kind;
    scratch_.name.clear();
    scratch_.parts.clear();
  }
  // The id of the node equal to the scratch node, or of a copy of it added
  // as a new node; the scratch keeps its storage for the next.
  std::int32_t add_scratch() {
    if (!merge_) return push(0);
    const std::uint64_t h = hash_of(scratch_);
    if (2 * (nodes_.size() + 1) > slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
      const std::int32_t id = slots_[i];
      if (id < 0) {
        slots_[i] = static_cast<std::int32_t>(nodes_.size());
        return push(h);
      }
      const auto k = static_cast<std::size_t>(id);
      if (hashes_[k] == h && same(nodes_[k], scratch_)) return id;
    }
  }
  std::int32_t push(std::uint64_t h) {
    nodes_.push_back(scratch_);
    hashes_.push_back(h);
    return static_cast<std::int32_t>(nodes_.size() - 1);
  }
  // Twice the slots, the nodes placed again.
  void grow() {
    slots_.assign(std::max<std::size_t>(64, 2 * slots_.size()), -1);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t k = 0; k < nodes_.size(); ++k) {
      std::size_t i = hashes_[k] & mask;
      while (slots_[i] >= 0) i = (i + 1) & mask;
      slots_[i] = static_cast<std::int32_t>(k);
    }
  }

  bool merge_;
  std::vector<CoefNode> nodes_;
  std::vector<std::uint64_t> hashes_;  // of each node, when merging
  std::vector<std::int32_t> slots_;    // open addressing over the nodes' ids; -1 free
  CoefNode scratch_;                   // the node being looked up
};

Poly trimmed(int lo, std::vector<Coef> c) {
  std::size_t first = 0;
  while (first < c.size() && c[first].zero()) ++first;
  std::size_t end = c.size();
  while (end > first && c[end - 1].zero()) --end;
  Poly p;
  if (first == end) return p;
  p.lo = lo + static_cast<int>(first);
  p.c.assign(c.begin() + static_cast<std::ptrdiff_t>(first),
             c.begin() + static_cast<std::ptrdiff_t>(end));
  return p;
}

// The products of coefficients not yet made nodes at one power of s. Every
// product of a polynomial being multiplied out has as many factors as the
// others (`width`), so they lie one after the other in `factors`.
struct Terms {
  std::vector<std::int32_t> factors;
  std::vector<bool> negative;  // of each product
  std::size_t size() const { return negative.size(); }
};

class PolyBuilder {
 public:
  PolyBuilder(const NamePowers& powers, CoefGraph& g) : powers_(powers), g_(g) {}

  std::vector<Poly> run(const Formula& f) {
    std::vector<Poly> polys(f.nodes.size());
    for (std::size_t i = 0; i < f.nodes.size(); ++i) polys[i] = of(f.nodes[i], polys);
    return polys;
  }

 private:
  Poly of(const FormulaNode& n, const std::vector<Poly>& polys) {
    switch (n.kind) {
      case FormulaNode::Kind::kName: {
        auto found = powers_.find(n.name);
        if (found == powers_.end()) {
          throw platform::Fatal(
              "\n            Cannot take the expressions apart by powers of s: " + n.name +
                  " is no name of the matrix file (a name with one of +-*/()=; "
                  "in it?)\n",
              1);
        }
        return {found->second, {{g_.name(n.name), false}}};
      }
      case FormulaNode::Kind::kOne:
        return {0, {{g_.one(), false}}};
      case FormulaNode::Kind::kZero:
        return {};
      case FormulaNode::Kind::kSum:
        return sum(n, polys);
      case FormulaNode::Kind::kProduct:
        return product(n, polys);
    }
    return {};
  }

  Poly sum(const FormulaNode& n, const std::vector<Poly>& polys) {
    int lo = 0;
    int hi = 0;
    bool any = false;
    for (const FormulaPart& part : n.parts) {
      const Poly& p = polys[static_cast<std::size_t>(part.node)];
      if (p.c.empty()) continue;
      const int top = p.lo + static_cast<int>(p.c.size()) - 1;
      lo = any ? std::min(lo, p.lo) : p.lo;
      hi = any ? std::max(hi, top) : top;
      any = true;
    }
    if (!any) return {};
    std::vector<std::vector<Coef>>& at = sum_at_;
    emptied(at, static_cast<std::size_t>(hi - lo) + 1);
    for (const FormulaPart& part : n.parts) {
      const Poly& p = polys[static_cast<std::size_t>(part.node)];
      for (std::size_t i = 0; i < p.c.size(); ++i) {
        if (p.c[i].zero()) continue;
        Coef c = p.c[i];
        c.negative = c.negative != part.negative;
        at[static_cast<std::size_t>(p.lo - lo) + i].push_back(c);
      }
    }
    std::vector<Coef> c;
    c.reserve(at.size());
    for (const std::vector<Coef>& terms : at) c.push_back(g_.sum(terms));
    return trimmed(lo, std::move(c));
  }

  // The factors with one coefficient first, then the others by convolution;
  // the coefficients of the product so far become nodes only before a
  // factor with several coefficients multiplies a product with several.
  Poly product(const FormulaNode& n, const std::vector<Poly>& polys) {
    std::vector<const Poly*> factors;
    for (const FormulaPart& part : n.parts) {
      const Poly& p = polys[static_cast<std::size_t>(part.node)];
      if (p.c.empty()) return {};
      factors.push_back(&p);
    }
    std::stable_partition(factors.begin(), factors.end(),
                          [](const Poly* p) { return p->c.size() == 1; });
    int lo = 0;
    std::size_t width = 0;
    std::vector<Terms>& at = product_at_;
    std::vector<Terms>& next = product_next_;
    emptied(at, 1);
    at[0].negative.push_back(false);
    for (const Poly* q : factors) {
      if (q->c.size() > 1 && at.size() > 1) {
        for (Terms& terms : at) {
          const Coef c = made(terms, width);
          terms.factors.clear();
          terms.negative.clear();
          if (!c.zero()) {
            terms.factors.push_back(c.node);
            terms.negative.push_back(c.negative);
          }
        }
        width = 1;
      }
      emptied(next, at.size() + q->c.size() - 1);
      for (std::size_t i = 0; i < at.size(); ++i) {
        for (std::size_t j = 0; j < q->c.size(); ++j) {
          const Coef& c = q->c[j];
          if (c.zero()) continue;
          const Terms& from = at[i];
          Terms& to = next[i + j];
          for (std::size_t t = 0; t < from.size(); ++t) {
            const auto first = static_cast<std::ptrdiff_t>(t * width);
            to.factors.insert(to.factors.end(), from.factors.begin() + first,
                              from.factors.begin() + first + static_cast<std::ptrdiff_t>(width));
            to.factors.push_back(c.node);
            to.negative.push_back(from.negative[t] != c.negative);
          }
        }
      }
      std::swap(at, next);
      ++width;
      lo += q->lo;
    }
    std::vector<Coef> c;
    c.reserve(at.size());
    for (const Terms& terms : at) c.push_back(made(terms, width));
    return trimmed(lo, std::move(c));
  }

  Coef made(const Terms& terms, std::size_t width) {
    std::vector<Coef>& parts = made_parts_;
    parts.clear();
    for (std::size_t t = 0; t < terms.size(); ++t) {
      const auto first = static_cast<std::ptrdiff_t>(t * width);
      parts.push_back(g_.product(terms.factors.begin() + first,
                                 terms.factors.begin() + first + static_cast<std::ptrdiff_t>(width),
                                 terms.negative[t]));
    }
    return g_.sum(parts);
  }

  // n empty lists, their storage kept from earlier uses.
  static void emptied(std::vector<std::vector<Coef>>& v, std::size_t n) {
    v.resize(n);
    for (std::vector<Coef>& x : v) x.clear();
  }
  static void emptied(std::vector<Terms>& v, std::size_t n) {
    v.resize(n);
    for (Terms& x : v) x.factors.clear(), x.negative.clear();
  }

  const NamePowers& powers_;
  CoefGraph& g_;
  // Scratch of sum, product and made, which do not call one another
  // recursively; kept so that their storage is allocated once.
  std::vector<std::vector<Coef>> sum_at_;
  std::vector<Terms> product_at_, product_next_;
  std::vector<Coef> made_parts_;
};

// The name of a section's coefficient of s^p: the determinant's, or the
// numerator's of the k-th unknown.
std::string coefficient_name(int k, int p) {
  std::string name = k == 0 ? "d" : "n" + std::to_string(k) + "p";
  if (p < 0) {
    if (k != 0) name.pop_back();
    name += 'm';
  }
  return name + std::to_string(p < 0 ? -p : p);
}

// s^k as a product, k >= 1.
std::string power_of_s(int k) {
  std::string text = "s";
  for (int i = 1; i < k; ++i) text += "*s";
  return text;
}

std::string grouped(const std::string& text) {
  return text.find_first_of("+-/") == std::string::npos ? text : "(" + text + ")";
}

// The Horner form of a polynomial whose coefficient of s^powers[i] is the
// statement names[i].
std::string horner(const std::vector<int>& powers, const std::vector<std::string>& names) {
  if (names.empty()) return "0";
  std::string text = names.back();
  for (std::size_t i = names.size() - 1; i-- > 0;)
    text = names[i] + "+" + power_of_s(powers[i + 1] - powers[i]) + "*" + grouped(text);
  const int lo = powers.front();
  if (lo > 0) return power_of_s(lo) + "*" + grouped(text);
  if (lo < 0) return grouped(text) + "/" + (lo == -1 ? "s" : "(" + power_of_s(-lo) + ")");
  return text;
}

// Writes the coefficient statements and the sections.
class Writer {
 public:
  Writer(const CoefGraph& g, OutputStream& out, bool inline_short)
      : nodes_(g.nodes()), out_(out), inline_short_(inline_short) {}

  std::size_t run(const Formula& f, const std::vector<Poly>& polys) {
    decide(f, polys);
    visited_.assign(nodes_.size(), false);
    int numerator = 0;
    for (const FormulaSection& s : f.sections) {
      const int k = s.name == "det" ? 0 : ++numerator;
      const Poly& p = polys[static_cast<std::size_t>(s.root)];
      std::vector<int> powers;
      std::vector<std::string> names;
      for (std::size_t i = 0; i < p.c.size(); ++i) {
        const Coef& c = p.c[i];
        if (c.zero()) continue;
        need(c.node);
        powers.push_back(p.lo + static_cast<int>(i));
        names.push_back(coefficient_name(k, powers.back()));
        begin_statement(names.back());
        if (c.negative) out_.append('-');
        if (c.negative && !statement_[static_cast<std::size_t>(c.node)] &&
            nodes_[static_cast<std::size_t>(c.node)].kind == Kind::kSum) {
          bracketed(c.node);
        } else {
          use(c.node);
        }
        end_statement();
      }
      out_.start_expression();
      out_.write(k == 0 ? "\r\ndet= \r\n" : "\r\n" + s.name + "= \r\n(\r\n");
      out_.append(horner(powers, names));
      out_.kontrol();
      out_.finish_expression();
      out_.write(k == 0 ? ";" : "\r\n)/det\r\n;");
    }
    out_.flush();
    return written_;
  }

 private:
  // Which nodes get statements: those used by two or more nodes (or
  // sections), unless their text written at every use is shorter.
  void decide(const Formula& f, const std::vector<Poly>& polys) {
    const std::size_t n = nodes_.size();
    std::vector<std::uint32_t> uses(n, 0);
    std::vector<bool> reached(n, false);
    for (const FormulaSection& s : f.sections) {
      for (const Coef& c : polys[static_cast<std::size_t>(s.root)].c) {
        if (c.zero()) continue;
        reached[static_cast<std::size_t>(c.node)] = true;
        ++uses[static_cast<std::size_t>(c.node)];
      }
    }
    for (std::size_t i = n; i-- > 0;) {
      if (!reached[i]) continue;
      for (const Coef& p : nodes_[i].parts) {
        reached[static_cast<std::size_t>(p.node)] = true;
        ++uses[static_cast<std::size_t>(p.node)];
      }
    }
    statement_.assign(n, false);
    names_.assign(n, std::string());
    std::vector<std::uint64_t> length(n, 0);
    constexpr std::uint64_t kName = 6;  // a statement's name, about
    for (std::size_t i = 0; i < n; ++i) {
      if (!reached[i]) continue;
      const CoefNode& x = nodes_[i];
      if (x.kind == Kind::kName) {
        length[i] = x.name.size();
        continue;
      }
      if (x.kind == Kind::kOne) {
        length[i] = 1;
        continue;
      }
      std::uint64_t len = x.parts.size() - 1 + (x.parts[0].negative ? 1 : 0);
      for (const Coef& p : x.parts) {
        const auto k = static_cast<std::size_t>(p.node);
        len += statement_[k] ? kName : length[k] + (nodes_[k].kind == Kind::kSum ? 2 : 0);
      }
      length[i] = len;
      const std::uint64_t u = uses[i];
      statement_[i] = u >= 2 && (!inline_short_ || (u - 1) * len > 8 + 4 * u);
    }
  }

  // Writes the statements that node i's text uses, and its own.
  void need(std::int32_t i) {
    const auto k = static_cast<std::size_t>(i);
    if (visited_[k]) return;
    visited_[k] = true;
    for (const Coef& p : nodes_[k].parts) need(p.node);
    if (!statement_[k]) return;
    names_[k] = "c" + std::to_string(++numbered_);
    begin_statement(names_[k]);
    text(i);
    end_statement();
  }

  void begin_statement(const std::string& name) {
    out_.start_expression();
    out_.write("\r\n");
    out_.append(name);
    out_.append('=');
  }
  void end_statement() {
    out_.finish_text();
    out_.write(";");
    ++written_;
  }

  // Node i where it is used: its statement's name, or its text.
  void use(std::int32_t i) {
    const auto k = static_cast<std::size_t>(i);
    if (statement_[k]) {
      out_.append(names_[k]);
      out_.kontrol();
    } else {
      text(i);
    }
  }
  // A use as a factor or a term: a sum written in place is bracketed.
  void part(std::int32_t i) {
    const auto k = static_cast<std::size_t>(i);
    if (!statement_[k] && nodes_[k].kind == Kind::kSum) {
      bracketed(i);
    } else {
      use(i);
    }
  }
  void bracketed(std::int32_t i) {
    out_.append('(');
    text(i);
    out_.append(')');
    out_.kontrol();
  }

  void text(std::int32_t i) {
    const CoefNode& x = nodes_[static_cast<std::size_t>(i)];
    switch (x.kind) {
      case Kind::kName:
        out_.append(x.name);
        break;
      case Kind::kOne:
        out_.append('1');
        break;
      case Kind::kProduct:
        for (std::size_t k = 0; k < x.parts.size(); ++k) {
          if (k > 0) out_.append('*');
          part(x.parts[k].node);
        }
        break;
      case Kind::kSum:
        for (std::size_t k = 0; k < x.parts.size(); ++k) {
          if (x.parts[k].negative) {
            out_.append('-');
          } else if (k > 0) {
            out_.append('+');
          }
          part(x.parts[k].node);
        }
        break;
    }
    out_.kontrol();
  }

  const std::vector<CoefNode>& nodes_;
  OutputStream& out_;
  const bool inline_short_;
  std::vector<bool> statement_;
  std::vector<bool> visited_;
  std::vector<std::string> names_;
  std::size_t numbered_ = 0;
  std::size_t written_ = 0;
};

}  // namespace

NamePowers name_powers(const MatrixDescription& m, const std::string& file_name) {
  NamePowers powers;
  for (std::size_t i = 0; i < m.master.size(); ++i) {
    const Element& e = m.master[i];
    if (e.weight < 0) continue;
    const int p = i < m.sources.size() ? m.sources[i].power : 0;
    auto [at, added] = powers.emplace(e.name.str(), p);
    if (!added && at->second != p) {
      throw platform::Fatal("\n            The name " + e.name.str().substr(1) +
                                " stands for elements of the powers of s " +
                                std::to_string(at->second) + " and " + std::to_string(p) + " in " +
                                file_name + " file: give them names of their own!\n",
                            1);
    }
  }
  for (const RhsEntry& r : m.rhs) powers.emplace(r.name, 0);
  return powers;
}

std::size_t write_powers(const Formula& f, const NamePowers& powers, OutputStream& out,
                         const PowerSettings& settings) {
  CoefGraph g(settings.merge_equal);
  const std::vector<Poly> polys = PolyBuilder(powers, g).run(f);
  return Writer(g, out, settings.inline_short).run(f, polys);
}

}  // namespace sym
