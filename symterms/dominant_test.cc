// The enumeration and the selection against a brute-force expansion of
// random statements, written as a result file and read back; the reader's
// and the command line's errors.
#include "symterms/dominant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/big_stack.h"
#include "platform/fatal.h"
#include "symterms/best_terms.h"
#include "symterms/symterms.h"

namespace terms {
namespace {

// A term of the brute-force expansion: its value and its factors, sorted.
struct Expanded {
  long double value;
  std::vector<std::string> factors;
};

// A generated expression. When atomic is true, the text can stand beside '*' or after '-' without
// parentheses.
struct Written {
  std::string text;
  std::vector<Expanded> terms;
  bool atomic;
};

// Random statements of names, numbers, earlier statements, sums,
// differences and products, with their full expansion computed beside the
// text (never by the reader under test).
class RandomResult {
 public:
  explicit RandomResult(unsigned seed) : rng_(seed) {
    std::uniform_real_distribution<double> exponent(-3, 3);
    // Six values with magnitudes from 0.001 to 1000, about a quarter of them negative, so that
    // sums can cancel.
    for (int i = 1; i <= 6; ++i) {
      const std::string n = "a" + std::to_string(i);
      const long double v = std::pow(10.0L, exponent(rng_)) * (coin(0.25) ? -1 : 1);
      values_[n] = v;
      char b[64];
      // Twenty digits may not give back the last bit of a long double, which is one reason why the
      // checks compare with a tolerance.
      std::snprintf(b, sizeof b, "%.20Lg", v);
      file_ += n + "=" + b + ";\r\n";
    }
    file_ += "s=1;\r\n\r\n";
    // The c statements come first so that the d statements can refer to them. Only d0 to d3 have
    // coefficient names, and the selection test counts on exactly four.
    for (int i = 1; i <= 4; ++i) {
      add("c" + std::to_string(i), 3);
    }
    for (int p = 0; p < 4; ++p) {
      add("d" + std::to_string(p), 4);
    }
    // The reader passes over this section, so it needs no expansion here.
    file_ += "det= \r\nd0+s*(d1+s*(d2+s*d3));\r\n";
  }
  const std::string& file() const { return file_; }
  const std::vector<Expanded>& expansion(const std::string& n) const { return statements_.at(n); }
  long double value(const std::string& n) const {
    // Adds the expanded terms one by one, which gives a value that does not depend on the graph's
    // own arithmetic.
    long double v = 0;
    for (const Expanded& e : statements_.at(n)) {
      v += e.value;
    }
    return v;
  }

 private:
  bool coin(double p) { return std::bernoulli_distribution(p)(rng_); }

  void add(const std::string& name, int depth) {
    Written w = expression(depth);
    // A long statement is wrapped over lines, as symexp does.
    std::string text = w.text;
    // Breaks after the first '+' or '*' at position 40 or later, then again at least 40 characters
    // on. Breaking behind an operator never cuts a name or number in two.
    for (std::size_t at = text.find_first_of("+*", 40); at != std::string::npos;
         at = text.find_first_of("+*", at + 40)) {
      text.insert(at + 1, "\r\n");
    }
    file_ += name + "=" + text + ";\r\n";
    // The name is stored only after its expression is complete, so a statement can refer to
    // earlier ones but not to itself.
    statements_[name] = std::move(w.terms);
  }

  Written leaf() {
    std::uniform_int_distribution<int> pick(0, 9);
    // Draws 0 to 5 give a1 to a6, 6 and 7 give a number, and 8 and 9 give an earlier statement, or
    // a number while there is none yet.
    const int k = pick(rng_);
    if (k < 6) {
      const std::string n = "a" + std::to_string(k + 1);
      return {n, {{values_[n], {n}}}, true};
    }
    if (k < 8 || statements_.empty()) {
      // Draw 6 picks "1" and 7 picks "3"; "2" and "0.5" come from 8 and 9, thus only before the
      // first statement exists.
      static const char* numbers[] = {"2", "0.5", "1", "3"};
      const std::string n = numbers[k % 4];
      // The number 1 adds no factor to a term, while any other number counts as a factor under its
      // own text.
      return {n, {{std::stold(n), n == "1" ? std::vector<std::string>{} : std::vector{n}}}, true};
    }
    auto it = statements_.begin();
    std::advance(it, std::uniform_int_distribution<std::size_t>(0, statements_.size() - 1)(rng_));
    // Copies the whole expansion of the earlier statement but writes only its name, so the reader
    // has to resolve the reference to reach the same terms.
    return {it->first, it->second, true};
  }

  Written expression(int depth) {
    if (depth == 0 || coin(0.2)) {
      return leaf();
    }
    Written a = expression(depth - 1);
    Written b = expression(depth - 1);
    auto paren = [](const Written& w) { return w.atomic ? w.text : "(" + w.text + ")"; };
    // The expansion of a product has as many terms as the two counts multiplied, 60 by 50 giving
    // 3000. Larger products become sums instead, which keeps the brute force affordable.
    if (coin(0.5) && a.terms.size() * b.terms.size() <= 3000) {
      Written p{paren(a) + "*" + paren(b), {}, false};
      for (const Expanded& x : a.terms) {
        for (const Expanded& y : b.terms) {
          // Each pair of terms gives one term: the values multiply and the factor lists are
          // joined, repeated factors included. Equal terms are not combined.
          Expanded e{x.value * y.value, x.factors};
          e.factors.insert(e.factors.end(), y.factors.begin(), y.factors.end());
          p.terms.push_back(std::move(e));
        }
      }
      return p;
    }
    const bool minus = coin(0.3);
    // Only the right operand needs parentheses: a-(b+c) differs from a-b+c, while a left operand
    // reads the same without them.
    Written s{a.text + (minus ? "-" : "+") + paren(b), a.terms, false};
    for (Expanded e : b.terms) {
      // A minus before the parentheses changes the sign of every term inside.
      e.value = minus ? -e.value : e.value;
      s.terms.push_back(std::move(e));
    }
    return s;
  }

  std::mt19937 rng_;
  std::map<std::string, long double> values_;
  std::map<std::string, std::vector<Expanded>> statements_;
  std::string file_ = "% random statements\r\n\r\n";
};

ResultGraph read(const std::string& text) {
  std::istringstream in(text);
  try {
    return read_result(in, "random.out");
  } catch (const platform::Fatal& f) {
    // Puts the generated text beside the reader's message, since the text is otherwise not visible
    // in a failure. The rethrow then ends the test.
    ADD_FAILURE() << f.message << "\n" << text;
    throw;
  }
}

std::string joined(std::vector<std::string> f) {
  // Sorting makes the key independent of the order in which factors were multiplied: a2, a1 and
  // a1, a2 both give "a1*a2*". A term without factors gives an empty key.
  std::sort(f.begin(), f.end());
  std::string s;
  for (const std::string& x : f) {
    s += x + "*";
  }
  return s;
}

// |a - b| small against the terms' own sizes.
void expect_close(long double a, long double b, long double scale) {
  // The scale is the sum of the terms' magnitudes, because cancelling terms can leave a result far
  // smaller than their rounding errors would suggest. A scale of 1000 allows a difference of about
  // 1e-12.
  EXPECT_LE(std::fabs(a - b), 1e-15L * scale + 1e-300L) << a << " vs " << b;
}

long double magnitude_sum(const std::vector<Expanded>& t) {
  long double s = 0;
  for (const Expanded& e : t) {
    s += std::fabs(e.value);
  }
  return s;
}

TEST(BestTermsTest, EveryTermOnceInNonIncreasingMagnitudeAndCountedOnTheGraph) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    const RandomResult random(seed);
    const ResultGraph r = read(random.file());
    BestTerms e(r.graph);
    for (const Statement& s : r.statements) {
      const std::vector<Expanded>& want = random.expansion(s.name);
      const Node& node = r.graph.node(s.node);
      // The count comes from the graph without enumerating anything, so it is checked apart from
      // the number of terms walked below.
      ASSERT_EQ(node.count, mpz_class(static_cast<unsigned long>(want.size()))) << seed << s.name;
      expect_close(node.value, random.value(s.name), magnitude_sum(want));
      // A multimap, because different paths through the sums can give terms with the same factors,
      // and each of them must be reported.
      std::multimap<std::string, long double> expected;
      for (const Expanded& x : want) {
        expected.emplace(joined(x.factors), x.value);
      }
      // Starting at infinity lets the first term pass the order check whatever its size.
      long double last = INFINITY;
      std::size_t k = 0;
      for (; const Term* t = e.term(s.node, k); ++k) {
        ASSERT_LE(std::fabs(t->value), last) << seed << s.name << " term " << k;
        last = std::fabs(t->value);
        // The same factors with the same value, once each.
        auto range = expected.equal_range(joined(e.factors(s.node, k)));
        // The values are compared with a tolerance because the graph may multiply the factors in
        // another order and round differently.
        auto hit = std::find_if(range.first, range.second, [&](const auto& x) {
          return std::fabs(x.second - t->value) <= 1e-15L * std::fabs(t->value);
        });
        ASSERT_NE(hit, range.second) << seed << s.name << ": " << joined(e.factors(s.node, k));
        // Removing the match means that a term reported twice finds nothing left the second time.
        expected.erase(hit);
      }
      // Every term walked has removed one expected entry, so an equal count also shows that no
      // expected term was missed.
      EXPECT_EQ(k, want.size()) << seed << s.name;
    }
  }
}

TEST(SelectTermsTest, ReportedErrorIsTheMeasuredOneAndThePrefixIsTheShortest) {
  struct Case {
    long double error;
    std::vector<std::string> keep;
    std::size_t limit;
  };
  // An error of 0 asks for all terms, the small limits 7 and 5 cut the list short, and the cases
  // with names to keep go through the split graph.
  const Case cases[] = {{0, {}, 10000}, {0.3L, {}, 10000},      {0.01L, {}, 10000},
                        {1e-6L, {}, 7}, {0.05L, {"a1"}, 10000}, {0.2L, {"a2", "a5"}, 10000},
                        {0, {"a3"}, 5}};
  for (unsigned seed = 1; seed <= 25; ++seed) {
    const RandomResult random(seed);
    const ResultGraph r = read(random.file());
    std::vector<std::string> names;
    for (const Statement& s : r.statements) {
      if (is_coefficient(s.name)) {
        names.push_back(s.name);
      }
    }
    // Guards against a loop over no names, which would pass without checking anything.
    ASSERT_EQ(names.size(), 4U);
    for (const Case& c : cases) {
      const Settings settings{c.error, c.keep, c.limit};
      for (const Selection& s : select_terms(r, names, settings)) {
        const std::vector<Expanded>& all = random.expansion(s.name);
        const long double exact = random.value(s.name);
        expect_close(s.exact, exact, magnitude_sum(all));
        long double sum = 0;
        long double last = INFINITY;
        std::size_t with_kept = 0;
        for (const KeptTerm& t : s.terms) {
          sum += t.value;
          EXPECT_LE(std::fabs(t.value), last);
          last = std::fabs(t.value);
          // Counts a term once however many of its factors are in the keep list, since any_of adds
          // 0 or 1.
          with_kept += std::any_of(t.factors.begin(), t.factors.end(), [&](const std::string& f) {
            return std::find(c.keep.begin(), c.keep.end(), f) != c.keep.end();
          });
        }
        ASSERT_LE(s.terms.size(), c.limit);
        // The error reported is the error of the terms listed.
        const long double measured = relative_error(exact, sum);
        // Cancellation magnifies rounding in the relative error, so the allowance grows with it:
        // magnitudes adding up to 1000 around an exact value of 1 allow about 1e-9.
        EXPECT_LE(std::fabs(s.error - measured),
                  1e-12L * (1 + magnitude_sum(all) / std::fabs(exact)))
            << seed << s.name;
        // Within the error unless every term or the limit was reached.
        if (s.error > c.error + 1e-12L && s.terms.size() < c.limit) {
          EXPECT_EQ(s.terms.size(), all.size()) << seed << s.name;
        }
        std::size_t all_kept = 0;
        for (const Expanded& x : all) {
          all_kept += std::any_of(x.factors.begin(), x.factors.end(), [&](const std::string& f) {
            return std::find(c.keep.begin(), c.keep.end(), f) != c.keep.end();
          });
        }
        // Terms with a kept name are taken first and regardless of the error, so only the limit
        // can leave some out: 9 of them under a limit of 5 give 5.
        EXPECT_EQ(with_kept, std::min(all_kept, c.limit)) << seed << s.name;
        // With nothing kept, one term fewer is not within the error.
        if (c.keep.empty() && c.error > 0 && s.error <= c.error && !s.terms.empty()) {
          // Without names to keep, the last term listed is also the last one taken. It was taken
          // because the sum before it was still outside the error, so subtracting it must lead
          // back outside; the small factor allows for rounding.
          const long double shorter = relative_error(exact, sum - s.terms.back().value);
          EXPECT_GT(shorter, c.error * (1 - 1e-9L)) << seed << s.name;
        }
      }
    }
  }
}

TEST(SymtermsTest, RecordsOfASmallResultFile) {
  // Covers a title line, value lines, a section spread over lines, and a quotient in xout that the
  // reader must pass over.
  const std::string file =
      "% Sallen-Key\r\n\r\naR1=0.0001;\r\naR2=0.0001;\r\naC1=2.2e-08;\r\naC2=1e-08;\r\n"
      "bVin=1;\r\ns=1;\r\n\r\nd0=aR1*aR2;\r\nd1=aR1*aC2+aC2*aR2;\r\nd2=aC2*aC1;\r\n"
      "det= \r\nd0+s*(d1+s*d2);\r\nn1p0=bVin*aR1*aR2;\r\nxout= \r\n(\r\nn1p0\r\n)/det\r\n;   \r\n";
  const ResultGraph r = read(file);
  std::ostringstream out;
  // Both terms of d1 are 1e-12, so one of them leaves an error of 0.5, which is within 0.6, and
  // the second is not listed. The single term of n1p0 leaves an error of 0.
  for (const Selection& s : select_terms(r, {"d1", "n1p0"}, Settings{0.6L, {}, 10})) {
    write_selection(s, out);
  }
  EXPECT_EQ(out.str(),
            "coef\td1\t2e-12\t2\t1\t0.5\n"
            "term\td1\t1e-12\taR1*aC2\n"
            "coef\tn1p0\t1e-08\t1\t1\t0\n"
            "term\tn1p0\t1e-08\tbVin*aR1*aR2\n");
}

// aR1, then c1 = aR1 + aR1 and c<k> = c<k-1> * c<k-1> up to c<n>.
std::string squares(int n) {
  std::string text = "aR1=2;\r\nc1=aR1+aR1;\r\n";
  for (int k = 2; k <= n; ++k) {
    text += "c" + std::to_string(k) + "=c" + std::to_string(k - 1) + "*c" + std::to_string(k - 1) +
            ";\r\n";
  }
  return text;
}

// Nesting deeper than the stack is refused, by the reader and by the
// enumeration, on a stack of 8 MiB.
TEST(SymtermsTest, NestingDeeperThanTheStackIsRefused) {
  const std::size_t depth = 1000000;
  const std::string parens =
      "aR1=1;\r\nd0=" + std::string(depth, '(') + "aR1" + std::string(depth, ')') + ";\r\n";
  std::string chain = "aR1=1;\r\nc0=aR1;\r\n";
  // Each statement refers to the one before, so the graph gets deep while no single statement
  // nests. The reader gets through it without deep recursion, and only the enumeration meets the
  // depth.
  for (std::size_t k = 1; k < depth / 4; ++k) {
    chain += "c" + std::to_string(k) + "=c" + std::to_string(k - 1) + "+aR1;\r\n";
  }
  chain += "d0=c" + std::to_string(depth / 4 - 1) + ";\r\n";
  std::string message;
  platform::run_with_stack(std::size_t{8} << 20, [&] {
    std::istringstream in(parens);
    // The exception is caught inside the function that runs on the small stack, and only its
    // message is carried out.
    try {
      read_result(in, "deep.out");
    } catch (const platform::Fatal& f) {
      message = f.message;
    }
    return 0;
  });
  EXPECT_EQ(message, "deep.out:2: parentheses and signs nested too deep in the statement d0");
  std::istringstream in(chain);
  const ResultGraph r = read_result(in, "chain.out");
  // Without this, the parser's message would still be there if the enumeration threw nothing.
  message.clear();
  platform::run_with_stack(std::size_t{8} << 20, [&] {
    try {
      // The error setting stays 0 and the limit at its default, so the refusal comes from the
      // depth alone.
      select_terms(r, {"d0"}, Settings{});
    } catch (const TooLarge& e) {
      message = e.what();
    }
    return 0;
  });
  EXPECT_EQ(message, "statements nested too deep for the stack");
}

TEST(SymtermsTest, BadFilesAndCommandLines) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case files[] = {
      {"aR1=1;\r\nd0=aR1*\r\n",
       "bad.out:2: the statement d0 has no ';' before the end of the file"},
      {"aR1=1;\r\nd0=aR1*aR9;\r\n",
       "bad.out:2: the name aR9, defined nowhere before, in the statement d0"},
      {"aR1=1;\r\nd0=aR1/2;\r\n", "bad.out:2: a division in the statement d0"},
      {"aR1=1;\r\nd0=(aR1+2;\r\n", "bad.out:2: a '(' without its ')' in the statement d0"},
      {"aR1=1;\r\nd0=aR1+;\r\n", "bad.out:2: an operand missing at the end in the statement d0"},
      {"aR1=1+2j;\r\n", "bad.out:1: the value of aR1 is not a real number"},
      {"aR1=1;\r\nd0=s*aR1;\r\n", "bad.out:2: s, a power of s, in the statement d0"},
      {"aR1=1;\r\nd0=aR1; d1=aR1;\r\n", "bad.out:2: text after the ';'"},
      {"aR1=1;\r\nd0=aR1;\r\nd0=aR1;\r\n", "bad.out:3: d0 defined twice"},
      {"aR1=1;\r\njunk\r\n", "bad.out:2: not a statement NAME=...;"},
      {"aR1=inf;\r\n", "bad.out:1: the value of aR1 is not a real number"},
      {"aR1=nan;\r\n", "bad.out:1: the value of aR1 is not a real number"},
      // Squared statements: 2^k factors a term after k of them.
      {squares(11),
       "bad.out:12: terms of more than 1000 factors in the statement c11: not a result of "
       "symexp"},
  };
  for (const Case& c : files) {
    std::istringstream in(c.text);
    try {
      read_result(in, "bad.out");
      // Reached only when the text was accepted, which is a failure for each of these cases.
      ADD_FAILURE() << "read: " << c.text;
    } catch (const platform::Fatal& f) {
      EXPECT_EQ(f.message, c.message);
      EXPECT_EQ(f.status, 1);
    }
  }
  struct Line {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  // Mistakes in the arguments end with status 2, and a file that cannot be read with status 1.
  const Line lines[] = {
      {{}, 2, "symterms: no result file given\n"},
      {{"--error", "-1", "x.out"}, 2, "symterms: --error needs a number of 0 or more, not -1\n"},
      {{"--limit", "2.5", "x.out"},
       2,
       "symterms: --limit needs a whole number of 1 or more, not 2.5\n"},
      {{"--only"}, 2, "symterms: --only needs a value\n"},
      {{"--frobnicate", "x.out"}, 2, "symterms: unknown option --frobnicate\n"},
      {{"a.out", "b.out"}, 2, "symterms: more than one file: a.out and b.out\n"},
      {{"/nonexistent/x.out"}, 1, "/nonexistent/x.out: cannot be read\n"},
  };
  for (const Line& l : lines) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(run_symterms(l.args, out, err), l.status);
    // Compares only the beginning of the error output, so further text may follow the message.
    EXPECT_EQ(err.str().substr(0, l.message.size()), l.message);
    EXPECT_EQ(out.str(), "");
  }
}

}  // namespace
}  // namespace terms
