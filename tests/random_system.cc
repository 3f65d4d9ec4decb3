#include "tests/random_system.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <set>
#include <utility>

#include "tests/oracle.h"

namespace e2e {

namespace {

using Rng = std::mt19937_64;

int uniform(Rng& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

bool chance(Rng& rng, double p) { return std::bernoulli_distribution(p)(rng); }

template <typename T>
const T& pick(Rng& rng, const std::vector<T>& items) {
  return items[uniform(rng, 0, static_cast<int>(items.size()) - 1)];
}

std::string signed_text(Rng& rng, const std::string& magnitude) {
  return (chance(rng, 0.4) ? "-" : "") + magnitude;
}

// A value text of at most six significant digits, in one of the spellings
// the reader accepts.
std::string value_text(Rng& rng) {
  static const std::vector<std::string> dyadic = {"0.5", "0.25",  "0.125", "1.5", "1.75",
                                                  "2.5", "3.375", "0.75",  "6.25"};
  static const std::vector<std::string> decimal = {"0.1",  "0.3",  "1.2",     "2.7",
                                                   "0.04", "12.5", "3.14159", "0.007"};
  static const std::vector<std::string> exponent = {"1e3", "2.5e-2", "1.25e+2", "3E0",
                                                    "4e1", "5e-1",   "1.5e-05", "2e6"};
  static const std::vector<std::string> wide = {"1234.5", "123456", "0.00125", "98765"};
  int kind = uniform(rng, 0, 99);
  if (kind < 50) return signed_text(rng, std::to_string(uniform(rng, 1, 9)));
  if (kind < 58) return signed_text(rng, std::to_string(uniform(rng, 10, 60)));
  if (kind < 72) return signed_text(rng, pick(rng, dyadic));
  if (kind < 82) return signed_text(rng, pick(rng, decimal));
  if (kind < 89) return signed_text(rng, pick(rng, exponent));
  if (kind < 93) return chance(rng, 0.5) ? "0" : "0.0";
  if (kind < 97) return "+" + std::to_string(uniform(rng, 1, 9));
  return signed_text(rng, pick(rng, wide));
}

long double parse(const std::string& text) { return std::strtold(text.c_str(), nullptr); }

// Name tokens: letters, digits and '_', at most 9 characters, never ending
// in 'e' or 'E' (the evaluator would read a following sign as an exponent)
// nor in 'j' (the mark of an imaginary number).
std::string name_token(Rng& rng) {
  static const std::string chars =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";
  std::string token;
  switch (uniform(rng, 0, 3)) {
    case 0:
      token = "R" + std::to_string(uniform(rng, 0, 999));
      break;
    case 1:
      token = std::to_string(uniform(rng, 1, 99));
      break;
    default: {
      int length = uniform(rng, 1, 9);
      for (int i = 0; i < length; ++i)
        token += chars[uniform(rng, 0, static_cast<int>(chars.size()) - 1)];
    }
  }
  if (!token.empty() && std::string("eEj").find(token.back()) != std::string::npos)
    token.back() = 'q';
  return token;
}

// Draws unused name tokens; the empty token is drawn now and then.
class Names {
 public:
  std::string draw(Rng& rng) {
    for (;;) {
      std::string token = chance(rng, 0.02) ? "" : name_token(rng);
      if (used_.insert(token).second) return token;
    }
  }

 private:
  std::set<std::string> used_;
};

// The structure of A under construction: coefficients per position (two
// make a pair of parallel entries) and the ideal positions.
struct Pattern {
  int n;
  std::vector<std::vector<int>> count;
  std::vector<std::pair<int, int>> ideals;
  // Column of each row along a permutation that the pattern is meant to
  // hold (the diagonal of the structured families); empty when there is none.
  std::vector<int> transversal;

  explicit Pattern(int size) : n(size), count(size, std::vector<int>(size)) {}

  bool row_used(int i) const {
    for (int j = 0; j < n; ++j)
      if (count[i][j] > 0) return true;
    return std::any_of(ideals.begin(), ideals.end(), [&](auto p) { return p.first == i; });
  }
  bool col_used(int j) const {
    for (int i = 0; i < n; ++i)
      if (count[i][j] > 0) return true;
    return std::any_of(ideals.begin(), ideals.end(), [&](auto p) { return p.second == j; });
  }
};

// Random positions, mostly around a random permutation so that most of the
// matrices are not singular by their structure alone.
void fill_sparse(Pattern& p, Rng& rng) {
  if (chance(rng, 0.75)) {
    p.transversal.resize(p.n);
    std::iota(p.transversal.begin(), p.transversal.end(), 0);
    std::shuffle(p.transversal.begin(), p.transversal.end(), rng);
    for (int i = 0; i < p.n; ++i) p.count[i][p.transversal[i]] = 1;
  }
  const double per_row = std::uniform_real_distribution<double>(1.0, 3.0)(rng);
  const double density = std::min(1.0, per_row / p.n);
  for (int i = 0; i < p.n; ++i)
    for (int j = 0; j < p.n; ++j)
      if (chance(rng, density)) p.count[i][j] = 1;
}

// Diagonal blocks of 1 to 4, with a few entries above them now and then
// (block triangular, so the determinant still factors).
void fill_blocks(Pattern& p, Rng& rng) {
  std::vector<int> starts;
  for (int at = 0; at < p.n;) {
    starts.push_back(at);
    at += uniform(rng, 1, std::min(4, p.n - at));
  }
  starts.push_back(p.n);
  const double density = std::uniform_real_distribution<double>(0.5, 1.0)(rng);
  for (std::size_t b = 0; b + 1 < starts.size(); ++b)
    for (int i = starts[b]; i < starts[b + 1]; ++i)
      for (int j = starts[b]; j < starts[b + 1]; ++j)
        if (i == j || chance(rng, density)) p.count[i][j] = 1;
  if (chance(rng, 0.5) && starts.size() > 2) {
    for (int k = uniform(rng, 1, 3); k > 0; --k) {
      int i = uniform(rng, 0, starts[starts.size() - 2] - 1);
      auto above = std::upper_bound(starts.begin(), starts.end(), i);
      int j = uniform(rng, *above, p.n - 1);
      p.count[i][j] = 1;
    }
  }
}

// Nodal matrix of a w x h grid: a diagonal entry per node and a pair of
// entries per grid edge, some of them missing.
void fill_grid(Pattern& p, int w, Rng& rng) {
  auto couple = [&](int u, int v) {
    if (!chance(rng, 0.85)) return;
    if (chance(rng, 0.9)) p.count[u][v] = 1;
    if (chance(rng, 0.9)) p.count[v][u] = 1;
  };
  for (int u = 0; u < p.n; ++u) {
    if (chance(rng, 0.95)) p.count[u][u] = 1;
    if (u % w + 1 < w && u + 1 < p.n) couple(u, u + 1);
    if (u + w < p.n) couple(u, u + w);
  }
}

void fill_ladder(Pattern& p, Rng& rng) {
  for (int i = 0; i < p.n; ++i) {
    if (chance(rng, 0.9)) p.count[i][i] = 1;
    if (i + 1 < p.n && chance(rng, 0.9)) p.count[i][i + 1] = 1;
    if (i + 1 < p.n && chance(rng, 0.9)) p.count[i + 1][i] = 1;
  }
}

int draw_size(Family family, Rng& rng, int* grid_width) {
  switch (family) {
    case Family::kBlocks:
      return uniform(rng, 2, 10);
    case Family::kGrid: {
      static const std::vector<std::pair<int, int>> shapes = {
          {2, 2}, {2, 3}, {3, 2}, {3, 3}, {2, 4}, {4, 2}, {2, 5}, {5, 2}, {1, 4}};
      auto [w, h] = pick(rng, shapes);
      *grid_width = w;
      return w * h;
    }
    default:
      return uniform(rng, 1, 10);
  }
}

// Ideal entries, mostly on distinct rows along the transversal (where their
// product has a non-zero coefficient), else anywhere.
void add_ideals(Pattern& p, Rng& rng) {
  if (!chance(rng, 0.3)) return;
  std::vector<int> rows(p.n);
  std::iota(rows.begin(), rows.end(), 0);
  std::shuffle(rows.begin(), rows.end(), rng);
  const bool along = !p.transversal.empty() && chance(rng, 0.75);
  for (int k = uniform(rng, 1, std::min(3, p.n)); k > 0; --k) {
    int i = along ? rows[k - 1] : uniform(rng, 0, p.n - 1);
    int j = along ? p.transversal[i] : uniform(rng, 0, p.n - 1);
    if (!chance(rng, 0.2)) p.count[i][j] = 0;  // mostly a position of its own
    p.ideals.emplace_back(i, j);
  }
}

// Every column gets an entry; so does every row unless empty rows are wanted.
void cover(Pattern& p, bool rows_too, Rng& rng) {
  for (int j = 0; j < p.n; ++j)
    if (!p.col_used(j)) p.count[uniform(rng, 0, p.n - 1)][j] = 1;
  if (!rows_too) return;
  for (int i = 0; i < p.n; ++i)
    if (!p.row_used(i)) p.count[i][uniform(rng, 0, p.n - 1)] = 1;
}

// Renumbers rows and columns by one permutation (the determinant keeps its
// value, the order in which the expansion meets the nodes changes).
void relabel(Pattern& p, Rng& rng) {
  std::vector<int> to(p.n);
  std::iota(to.begin(), to.end(), 0);
  std::shuffle(to.begin(), to.end(), rng);
  Pattern moved(p.n);
  for (int i = 0; i < p.n; ++i)
    for (int j = 0; j < p.n; ++j) moved.count[to[i]][to[j]] = p.count[i][j];
  for (auto [i, j] : p.ideals) moved.ideals.emplace_back(to[i], to[j]);
  if (!p.transversal.empty()) {
    moved.transversal.resize(p.n);
    for (int i = 0; i < p.n; ++i) moved.transversal[to[i]] = to[p.transversal[i]];
  }
  p = moved;
}

Pattern draw_pattern(Family family, Rng& rng) {
  int width = 1;
  Pattern p(draw_size(family, rng, &width));
  if (family != Family::kSparse) {
    p.transversal.resize(p.n);
    std::iota(p.transversal.begin(), p.transversal.end(), 0);
  }
  switch (family) {
    case Family::kSparse:
      fill_sparse(p, rng);
      break;
    case Family::kBlocks:
      fill_blocks(p, rng);
      break;
    case Family::kGrid:
      fill_grid(p, width, rng);
      break;
    case Family::kLadder:
      fill_ladder(p, rng);
      break;
  }
  add_ideals(p, rng);
  cover(p, !chance(rng, 0.12), rng);
  for (auto& row : p.count)
    for (int& c : row)
      if (c > 0 && chance(rng, 0.04)) c = 2;  // a parallel pair
  if (family != Family::kSparse && chance(rng, 0.5)) relabel(p, rng);
  return p;
}

// Values of row `from` scaled into row `to`, so that A is singular.
void copy_row(LinearSystem& s, int from, int to, Names& names, Rng& rng) {
  if (from == to) return;
  std::erase_if(s.entries, [&](const MatrixEntry& e) { return e.row == to; });
  const long double factor = pick(rng, std::vector<long double>{1, -1, 2});
  std::vector<MatrixEntry> copies;
  for (const MatrixEntry& e : s.entries) {
    if (e.row != from || e.ideal) continue;
    MatrixEntry c = e;
    c.row = to;
    c.token = names.draw(rng);
    char text[32];
    std::snprintf(text, sizeof text, "%.6Lg", e.value * factor);
    c.value_text = text;
    c.value = parse(text);
    if (c.value != e.value * factor) {  // not carried by six digits
      c.value_text = e.value_text;
      c.value = e.value;
    }
    copies.push_back(c);
  }
  s.entries.insert(s.entries.end(), copies.begin(), copies.end());
}

LinearSystem draw_system(Family family, Rng& rng) {
  Pattern p = draw_pattern(family, rng);
  LinearSystem s;
  s.n = p.n;
  Names a_names, b_names;
  for (int i = 0; i < p.n; ++i)
    for (int j = 0; j < p.n; ++j)
      for (int k = 0; k < p.count[i][j]; ++k) {
        MatrixEntry e{i, j, false, a_names.draw(rng), value_text(rng), 0};
        e.value = parse(e.value_text);
        s.entries.push_back(e);
      }
  if (p.n > 1 && chance(rng, 0.08))
    copy_row(s, uniform(rng, 0, p.n - 1), uniform(rng, 0, p.n - 1), a_names, rng);
  for (auto [i, j] : p.ideals)
    s.entries.push_back({i, j, true, name_token(rng), value_text(rng), 0});
  for (int k = uniform(rng, 1, p.n); k > 0; --k) {
    RhsItem r{uniform(rng, 0, p.n - 1), b_names.draw(rng), value_text(rng), 0};
    r.value = parse(r.value_text);
    s.rhs.push_back(r);
  }
  if (chance(rng, 0.85)) {
    std::vector<int> cols(p.n);
    std::iota(cols.begin(), cols.end(), 0);
    std::shuffle(cols.begin(), cols.end(), rng);
    cols.resize(uniform(rng, 1, p.n));
    s.unknowns = cols;
  }
  s.det_request = s.unknowns.empty() || chance(rng, 0.5);
  std::shuffle(s.entries.begin(), s.entries.end(), rng);
  std::shuffle(s.rhs.begin(), s.rhs.end(), rng);
  return s;
}

// Number of products in the determinant and in the largest numerator,
// counted over the positions that hold an entry.
double terms(const LinearSystem& s) {
  Coefficients det = determinant_matrix(s, true);
  double most = ideal_coefficient(det.a, det.ideals).terms;
  for (int col : s.unknowns) {
    Coefficients num = numerator_matrix(s, col, true);
    most = std::max(most, ideal_coefficient(num.a, num.ideals).terms);
  }
  return most;
}

bool columns_covered(const LinearSystem& s) {
  std::vector<bool> used(s.n, false);
  for (const MatrixEntry& e : s.entries) used[e.col] = true;
  return std::all_of(used.begin(), used.end(), [](bool u) { return u; });
}

// Writes the lines of a matrix description, keeping the three fields that
// the reader carries from line to line, so that trailing tokens equal to
// them can be left out.
class MatWriter {
 public:
  MatWriter(Rng& rng) : rng_(rng), eol_(chance(rng, 0.5) ? "\r\n" : "\n") {}

  void line(const std::string& text) { text_ += text + eol_; }

  // kind + token, then the numbers; `fields` says which carried field each
  // number is (0 first, 1 second, 2 value).
  void entry(const std::string& head, std::vector<std::string> numbers,
             const std::vector<int>& fields) {
    std::vector<long double> values;
    for (const std::string& n : numbers) values.push_back(parse(n));
    std::size_t same = 0;
    while (same < numbers.size()) {
      std::size_t k = numbers.size() - 1 - same;
      if (!known_[fields[k]] || carried_[fields[k]] != values[k]) break;
      ++same;
    }
    std::size_t keep = numbers.size();
    if (same > 0 && chance(rng_, 0.35)) keep -= uniform(rng_, 1, static_cast<int>(same));
    std::string text = head;
    for (std::size_t k = 0; k < keep; ++k) {
      text += separator() + numbers[k];
      known_[fields[k]] = true;
      carried_[fields[k]] = values[k];
    }
    line(text);
  }

  std::string separator() {
    static const std::vector<std::string> seps = {" ", " ", " ", "  ", "\t", " \t", "   "};
    return pick(rng_, seps);
  }

  std::string kind(char letter) {
    return std::string(1, chance(rng_, 0.25) ? letter - 'a' + 'A' : letter);
  }

  std::string finish() { return text_; }
  const std::string& eol() const { return eol_; }

 private:
  Rng& rng_;
  std::string eol_;
  std::string text_;
  bool known_[3] = {false, false, false};
  long double carried_[3] = {0, 0, 0};
};

void write_noise(MatWriter& w, Rng& rng) {
  switch (uniform(rng, 0, 2)) {
    case 0:
      w.line("* a comment line");
      break;
    case 1:
      w.line("");
      break;
    case 2:
      w.line("\tskipped: it begins with a tab");
      break;
  }
}

}  // namespace

const char* family_name(Family family) {
  switch (family) {
    case Family::kSparse:
      return "sparse";
    case Family::kBlocks:
      return "blocks";
    case Family::kGrid:
      return "grid";
    case Family::kLadder:
      return "ladder";
  }
  return "?";
}

std::string unknown_name(int col) { return "x" + std::to_string(col + 1); }

Coefficients determinant_matrix(const LinearSystem& s, bool shape) {
  Coefficients c{Matrix(s.n, std::vector<long double>(s.n)), {}};
  for (const MatrixEntry& e : s.entries) {
    if (e.ideal)
      c.ideals.emplace_back(e.row, e.col);
    else
      c.a[e.row][e.col] = shape ? 1 : c.a[e.row][e.col] + e.value;
  }
  return c;
}

Coefficients numerator_matrix(const LinearSystem& s, int col, bool shape) {
  Coefficients c = determinant_matrix(s, shape);
  for (auto& row : c.a) row[col] = 0;
  for (const RhsItem& r : s.rhs) c.a[r.row][col] = shape ? 1 : c.a[r.row][col] + r.value;
  std::erase_if(c.ideals, [col](auto ij) { return ij.second == col; });
  return c;
}

LinearSystem make_system(Family family, std::uint64_t seed, double max_terms) {
  Rng rng(seed);
  for (;;) {
    LinearSystem s = draw_system(family, rng);
    if (columns_covered(s) && terms(s) <= max_terms) return s;
  }
}

std::string mat_text(const LinearSystem& s, std::uint64_t seed) {
  Rng rng(seed ^ 0x5bd1e995u);
  MatWriter w(rng);
  w.line("Random system n=" + std::to_string(s.n));
  // Items: entries, then right-hand sides, unknowns and the determinant
  // request, each a number in this list; the file states them shuffled,
  // keeping the entries and the right-hand sides in their own order.
  std::vector<int> order;
  for (std::size_t k = 0; k < s.entries.size(); ++k) order.push_back(0);
  for (std::size_t k = 0; k < s.rhs.size(); ++k) order.push_back(1);
  for (std::size_t k = 0; k < s.unknowns.size(); ++k) order.push_back(2);
  if (s.det_request) order.push_back(3);
  std::shuffle(order.begin(), order.end(), rng);
  std::size_t next[3] = {0, 0, 0};
  for (int item : order) {
    if (chance(rng, 0.05)) write_noise(w, rng);
    if (item == 0) {
      const MatrixEntry& e = s.entries[next[0]++];
      std::vector<std::string> numbers = {std::to_string(e.row + 1), std::to_string(e.col + 1)};
      if (!e.ideal || chance(rng, 0.7)) numbers.push_back(e.value_text);
      w.entry(w.kind(e.ideal ? 'n' : 'a') + e.token, numbers, {0, 1, 2});
    } else if (item == 1) {
      const RhsItem& r = s.rhs[next[1]++];
      w.entry(w.kind('b') + r.token, {std::to_string(r.row + 1), r.value_text}, {0, 2});
    } else if (item == 2) {
      int col = s.unknowns[next[2]++];
      std::string head =
          "." + w.kind('x') + (chance(rng, 0.3) ? " " : "") + unknown_name(col).substr(1);
      w.entry(head, {std::to_string(col + 1)}, {0});
    } else {
      w.line("." + w.kind('d') + (chance(rng, 0.3) ? "et" : ""));
    }
  }
  std::string text;
  if (chance(rng, 0.85)) {
    w.line("." + w.kind('e') + (chance(rng, 0.3) ? "nd" : ""));
    if (chance(rng, 0.3)) w.line(" not read: it would be an error");
    text = w.finish();
  } else {
    text = w.finish();
    if (chance(rng, 0.3)) text += "\x1a a 1 1 1" + w.eol();
  }
  return text;
}

}  // namespace e2e
