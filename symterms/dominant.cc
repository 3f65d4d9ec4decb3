/*
 * Draws the largest terms of each named statement from an enumeration and prints them as
 * tab-separated records. One enumeration serves all names of a call; it runs on the graph itself,
 * or on a split of the graph when there are names to keep. The selection loop adds each term to a
 * running sum, and that sum decides whether another term is needed.
 */
#include "symterms/dominant.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "symterms/best_terms.h"

namespace terms {

long double relative_error(long double exact, long double sum) {
  const long double d = std::fabs(exact - sum);
  // An exact value of 2e-12 and a sum of 1e-12 give 0.5.
  return exact == 0 ? d : d / std::fabs(exact);
}

namespace {

// Terms of node n of the enumeration, from the first, while `more` says so.
template <typename More>
void take(BestTerms& e, int n, std::vector<KeptTerm>& out, long double& sum, More more) {
  if (n < 0) {
    return;
  }
  // The condition is asked again before each term, so the term that brings the sum within the
  // error is still listed and the next one is not.
  for (std::size_t k = 0; more(); ++k) {
    const Term* t = e.term(n, k);
    if (t == nullptr) {
      return;
    }
    out.push_back(KeptTerm{t->value, e.factors(n, k)});
    sum += t->value;
  }
}

Selection select_one(const ResultGraph& r, const KeptSplit* split, BestTerms& e,
                     const std::string& name, const Settings& settings) {
  const Node& root = r.graph.node(r.statements[r.index.at(name)].node);
  Selection s;
  s.name = name;
  s.exact = root.value;
  s.total = root.count;
  long double sum = 0;
  const int node = r.statements[r.index.at(name)].node;
  const std::size_t limit = settings.limit;
  if (split != nullptr) {
    // Every term with a kept name first, then the others by magnitude.
    std::vector<KeptTerm> kept;
    // Only the limit stops this pass. Its sum carries over, so the second pass has just the
    // remaining error to close.
    take(e, split->kept[static_cast<std::size_t>(node)], kept, sum,
         [&] { return kept.size() < limit; });
    std::vector<KeptTerm> rest;
    take(e, split->rest[static_cast<std::size_t>(node)], rest, sum, [&] {
      // Both lists share one limit: with a limit of 5 and 3 kept terms, at most 2 others follow.
      return kept.size() + rest.size() < limit &&
             (settings.error <= 0 || relative_error(s.exact, sum) > settings.error);
    });
    s.terms.resize(kept.size() + rest.size());
    // The merge relies on both lists already being in non-increasing magnitude, and writes into
    // elements that the resize must have created.
    std::merge(kept.begin(), kept.end(), rest.begin(), rest.end(), s.terms.begin(),
               [](const KeptTerm& a, const KeptTerm& b) {
                 return std::fabs(a.value) > std::fabs(b.value);
               });
  } else {
    take(e, node, s.terms, sum, [&] {
      return s.terms.size() < limit &&
             (settings.error <= 0 || relative_error(s.exact, sum) > settings.error);
    });
  }
  s.error = relative_error(s.exact, sum);
  return s;
}

}  // namespace

std::vector<Selection> select_terms(const ResultGraph& r, const std::vector<std::string>& names,
                                    const Settings& settings) {
  std::vector<Selection> out;
  if (settings.keep.empty()) {
    BestTerms e(r.graph);
    for (const std::string& n : names) {
      out.push_back(select_one(r, nullptr, e, n, settings));
    }
    return out;
  }
  const KeptSplit split = split_kept(r.graph, settings.keep);
  BestTerms e(split.split);
  for (const std::string& n : names) {
    out.push_back(select_one(r, &split, e, n, settings));
  }
  return out;
}

void write_selection(const Selection& s, std::ostream& out) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17Lg", s.exact);
  out << "coef\t" << s.name << '\t' << buffer << '\t' << s.total.get_str() << '\t' << s.terms.size()
      << '\t';
  std::snprintf(buffer, sizeof buffer, "%.17Lg", s.error);
  out << buffer << '\n';
  for (const KeptTerm& t : s.terms) {
    std::snprintf(buffer, sizeof buffer, "%.17Lg", t.value);
    out << "term\t" << s.name << '\t' << buffer << '\t';
    if (t.factors.empty()) {
      out << '1';
    }
    for (std::size_t i = 0; i < t.factors.size(); ++i) {
      out << (i == 0 ? "" : "*") << t.factors[i];
    }
    out << '\n';
  }
}

}  // namespace terms
