// The dominant terms of a coefficient: its terms in non-increasing
// magnitude until their sum is within a relative error of the exact value,
// every term that holds a kept name among them, and never more than a
// limit. Then the records that symterms prints for it.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "symterms/result_reader.h"

namespace terms {

struct Settings {
  long double error = 0;          // relative; 0 lists every term
  std::vector<std::string> keep;  // a term with one of these is kept
  std::size_t limit = 10000;      // at most this many terms
};

struct KeptTerm {
  long double value = 0;
  std::vector<std::string> factors;  // empty for the term 1
};

struct Selection {
  std::string name;
  long double exact = 0;        // the value on the graph
  mpz_class total;              // terms of the full expansion
  std::vector<KeptTerm> terms;  // non-increasing magnitude
  long double error = 0;        // |exact - sum of terms| / |exact|; absolute if exact is 0
};

// The relative error of `sum` against `exact` (absolute when exact is 0).
long double relative_error(long double exact, long double sum);

// The selection for each statement named (in that order), from the graph
// of r. A term that holds a kept name is listed however small; the other
// terms in non-increasing magnitude, until the error is within
// settings.error (when that is more than 0) or the limit is reached.
std::vector<Selection> select_terms(const ResultGraph& r, const std::vector<std::string>& names,
                                    const Settings& settings);

// The records of one selection: `coef` with name, exact value, total,
// count kept and error, then a `term` line for each kept term.
void write_selection(const Selection& s, std::ostream& out);

}  // namespace terms
