/*
 * Builds elements, tables and input texts for tests, mostly at random from a generator the caller
 * seeds or passes in. The table samples come from a maker that draws a fresh table together with
 * the numbers of its names; the table is then often sent through a few graph operations, and each
 * state on the way is kept with the same numbers. The file builders write text line by line under
 * one running counter, and the element file also keeps its lines as records from which the text is
 * written at the end.
 */
#include "symexp/testing/tables.h"

#include <algorithm>

#include "symexp/decompose/connectivity.h"
#include "symexp/graph/element_table.h"
#include "symexp/graph/ideal.h"
#include "symexp/graph/node_reduction.h"
#include "symexp/graph/simplify.h"

namespace sym::testing {

// edges must hold at least four characters, as they are read without a length check; each node is
// the character's own code, not the digit's value.
Element el(std::string_view edges, int weight, std::string name) {
  Element e;
  e.row_a = static_cast<NodeChar>(edges[0]);
  e.row_b = static_cast<NodeChar>(edges[1]);
  e.col_a = static_cast<NodeChar>(edges[2]);
  e.col_b = static_cast<NodeChar>(edges[3]);
  e.weight = static_cast<std::int16_t>(weight);
  e.name = std::move(name);
  return e;
}

std::string show(const Table& t) {
  std::string out;
  for (const Element& e : t) {
    if (!out.empty()) out += ' ';
    out += {static_cast<char>(e.row_a), static_cast<char>(e.row_b), static_cast<char>(e.col_a),
            static_cast<char>(e.col_b)};
    out += '/' + std::to_string(e.weight) + '/' + e.name;
  }
  return out;
}

std::string show(const NodeList& list) { return std::string(list.begin(), list.end()); }

namespace {

using Rng = std::mt19937;

int pick(Rng& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

bool chance(Rng& rng, double p) { return std::bernoulli_distribution(p)(rng); }

// A fresh name with its number; sometimes a sum of two, weighted 2.
void name_element(Rng& rng, Sample& s, Element& e) {
  // The count of values so far makes the name, so each call gives a new one: a0, a1 and so on. Its
  // number is a whole one from 1 to 20 with either sign, never 0.
  auto fresh = [&] {
    std::string n = "a" + std::to_string(s.values.size());
    const int v = pick(rng, 1, 20) * (chance(rng, 0.5) ? 1 : -1);
    s.values[n] = v;
    return n;
  };
  int sign = e.weight < 0 ? -1 : 1;
  if (chance(rng, 0.15)) {
    e.name = fresh() + (chance(rng, 0.5) ? "+" : "-") + fresh();
    // The weight keeps its sign, so a forced element stays forced: -1 becomes -2 when the name is
    // a sum of two.
    e.weight = static_cast<std::int16_t>(2 * sign);
  } else {
    e.name = fresh();
  }
}

NodeChar node_char(int n) { return static_cast<NodeChar>(kDatum + n); }

Sample matrix_sample(Rng& rng) {
  Sample s;
  int size = pick(rng, 1, 4);
  double density = 0.3 + 0.6 * std::uniform_real_distribution<double>()(rng);
  for (int i = 1; i <= size; ++i)
    for (int j = 1; j <= size; ++j) {
      if (!chance(rng, density)) continue;
      // Entry (i, j) is a row edge from node i to the datum and a column edge from node j to the
      // datum, so size 4 uses at most five nodes.
      Element e{node_char(i), kDatum, node_char(j), kDatum, 1, ""};
      if (chance(rng, 0.1)) {
        e.weight = -1;
        e.name = "1";
      } else {
        name_element(rng, s, e);
      }
      s.table.push_back(e);
    }
  // The loops fill the table row by row; shuffling keeps tests from leaning on that order.
  std::shuffle(s.table.begin(), s.table.end(), rng);
  return s;
}

Sample arbitrary_sample(Rng& rng) {
  Sample s;
  // At least two nodes are needed, or the redraws below that look for a different second end would
  // never finish.
  int nodes = pick(rng, 2, 6);
  int count = pick(rng, 1, 9);
  auto any = [&] { return node_char(pick(rng, 0, nodes - 1)); };
  for (int k = 0; k < count; ++k) {
    Element e{any(), any(), any(), any(), 1, ""};
    if (!chance(rng, 0.1)) {  // mostly proper edges, a few loops
      while (e.row_b == e.row_a) e.row_b = any();
      while (e.col_b == e.col_a) e.col_b = any();
    }
    // Forced elements here keep a drawn name and value, unlike the ideal entries of the matrix
    // samples, which are all named "1".
    if (chance(rng, 0.2)) e.weight = -1;
    name_element(rng, s, e);
    s.table.push_back(e);
  }
  return s;
}

// Tables as circuits give them: conductances (the same edge in both
// graphs), transconductances and nullors (forced, named 1).
Sample circuit_sample(Rng& rng) {
  Sample s;
  int nodes = pick(rng, 2, 6);
  int count = pick(rng, 1, 10);
  auto any = [&] { return node_char(pick(rng, 0, nodes - 1)); };
  auto other = [&](NodeChar x) {
    NodeChar y = any();
    while (y == x) y = any();
    return y;
  };
  for (int k = 0; k < count; ++k) {
    const NodeChar i = any(), j = other(i);
    Element e{i, j, i, j, 1, ""};
    // Of the 20 equally likely kinds, 0 to 11 keep the same edge in both graphs, 12 to 16 get a
    // column edge of their own, and 17 to 19 get one too and are forced as well.
    const int kind = pick(rng, 0, 19);
    if (kind >= 12) {
      e.col_a = any();
      e.col_b = other(e.col_a);
    }
    if (kind >= 17) {
      e.weight = -1;
      e.name = "1";
    } else {
      name_element(rng, s, e);
    }
    s.table.push_back(e);
  }
  return s;
}

// One random step of the kind the expansion takes; false when the table
// is used up.
bool random_step(Rng& rng, Table& t, SimplifyScratch& scratch) {
  // Simplification comes before every step, and a table it finds to be zero or leaves empty ends
  // the run.
  if (simply(t, scratch).zero || t.empty()) return false;
  switch (pick(rng, 0, 5)) {
    case 0:
      maxsou(t);
      break;
    case 1:
      // When no such pair is found the step changes nothing more, and the simplified table still
      // counts as a new state.
      if (const auto k = degener(t)) uniact(k->unite_a, k->unite_b, t);
      break;
    case 2:
      nodred(t);
      break;
    case 3:
      if (const auto k = ideal(t)) tighten(k->row_from, k->row_to, k->col_from, k->col_to, t);
      break;
    case 4: {  // a pivot's first branch
      Element& e = t[static_cast<std::size_t>(pick(rng, 0, int(t.size()) - 1))];
      // Only the sign changes, so an element of weight 2 becomes forced with weight -2, and one
      // already forced is left alone.
      if (e.weight > 0) e.weight = static_cast<std::int16_t>(-e.weight);
      break;
    }
    default:  // a pivot's second branch
      remove_element(t, static_cast<std::size_t>(pick(rng, 0, int(t.size()) - 1)));
  }
  return !t.empty();
}

}  // namespace

namespace {

// Samples of `make`, each followed at times through a few steps of the
// expansion; every state is a sample.
template <typename Make>
std::vector<Sample> followed(unsigned seed, int count, Make make) {
  // The generator is local, so the same seed and count give the same samples again.
  Rng rng(seed);
  SimplifyScratch scratch;
  std::vector<Sample> out;
  while (static_cast<int>(out.size()) < count) {
    Sample s = make(rng);
    if (s.table.empty()) continue;
    // A copy is stored because s goes on changing in the steps below. Its values are never
    // altered, so names that survive or are merged later can still be evaluated.
    out.push_back(s);
    if (!chance(rng, 0.6)) continue;
    // Both loops test the count, so exactly count samples come back even when a run is cut short.
    for (int step = 0; step < 6 && static_cast<int>(out.size()) < count; ++step) {
      if (!random_step(rng, s.table, scratch)) break;
      out.push_back(s);
    }
  }
  return out;
}

}  // namespace

std::vector<Sample> random_samples(unsigned seed, int count) {
  return followed(seed, count, [](Rng& rng) {
    return chance(rng, 0.5) ? matrix_sample(rng) : arbitrary_sample(rng);
  });
}

std::vector<Sample> circuit_samples(unsigned seed, int count) {
  return followed(seed, count, circuit_sample);
}

SplitTable random_split(std::mt19937& rng, int k, bool circuit) {
  SplitTable s;
  // Separators are the digits from 1 up and the parts' own nodes begin at 6, so k must be at most
  // 5 to keep them apart, and at least 1 so that a part always has two nodes to join.
  for (int i = 0; i < k; ++i) s.seps.push_back(static_cast<NodeChar>('1' + i));
  std::vector<bool> in_a;
  for (int part = 0; part < 2; ++part) {
    std::string own = part == 0 ? "67" : "89";
    own.resize(1 + rng() % 2);
    const std::string pool = std::string(s.seps.begin(), s.seps.end()) + own;
    // Enough elements for trees through the part, with one edge at every
    // separator and every own node.
    const int count = static_cast<int>(pool.size()) + 1 + static_cast<int>(rng() % 2);
    for (int i = 0; i < count; ++i) {
      auto pick = [&] { return pool[rng() % pool.size()]; };
      const std::size_t n = pool.size();
      // The first ends walk through the pool, the column edge one place ahead of the row edge. As
      // count exceeds the pool size, each node of the part starts some row edge: with pool "1267",
      // element 0 starts at 1 and 2, element 1 at 2 and 6.
      std::string e{pool[i % n], pick(), pool[(i + 1) % n], pick()};
      // A loop is turned into an edge to the next node of the pool, which differs because the pool
      // has two nodes or more.
      if (e[0] == e[1]) e[1] = pool[(i + 1) % n];
      if (e[2] == e[3]) e[3] = pool[(i + 2) % n];
      if (rng() % 2) std::swap(e[0], e[1]);
      if (rng() % 2) std::swap(e[2], e[3]);
      // Three times in four the row edge is copied over the column edge. This follows the swaps,
      // so both edges also run in the same direction.
      if (circuit && rng() % 4 != 0) e.replace(2, 2, e.substr(0, 2));
      const std::string name = "x" + std::to_string(s.t.size());
      s.t.push_back(el(e, rng() % 9 == 0 ? -1 : 1, name));
      s.values[name] = 0.5 + (rng() % 1000) / 1000.0;
      in_a.push_back(part == 0);
    }
  }
  const int E = transfor(s.t, s.edges);
  // The edge list holds two edges per element, so edges 6 and 7 belong to element 3.
  for (int i = 0; i < E; ++i)
    if (in_a[i / 2]) s.edges[i].end_a = kVisited;
  return s;
}

std::span<const char* const> setup_files() {
  // The four records: threshold and tolerance of the splits at five, four,
  // three and two nodes.
  static const char* const kSetups[] = {
      "5\n0 0\n4\n0 0\n3\n0 0\n2\n0 0\n",
      "5\n0 0\n4\n0 0\n3\n0 0\n2\n2 0.4\n",
      "5\n0 0\n4\n0 0\n3\n3 0.3\n2\n2 0.4\n",
      "5\n5 0.3\n4\n4 0.3\n3\n3 0.3\n2\n2 0.4\n",
      "5\n-1 0.5\n4\n-1 0.5\n3\n-1 0.5\n2\n-1 0.5\n",
      "5\n3 0.2\n4\n2 0.1\n3\n-2 0.25\n2\n1 0.5\n",
  };
  return kSetups;
}

std::string random_matrix_file(std::mt19937& rng, int n, int most_density) {
  auto pick = [&](int below) { return static_cast<int>(rng() % static_cast<unsigned>(below)); };
  // most_density must be at least 25, as pick needs a positive bound; 75 gives 25 + pick(51), a
  // density from 25 to 75.
  const int density = 25 + pick(most_density - 24);
  std::string text = "random\n";
  int k = 0;
  // One counter numbers all lines whatever their kind, so names may run a0, a1, n2, b3.
  auto line = [&](char kind, int i, int j) {
    text += kind + std::to_string(k++) + " " + std::to_string(i) + " " + std::to_string(j) + " " +
            std::to_string(1 + pick(9)) + "\n";
  };
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      if (pick(100) >= density) continue;
      line('a', i, j);
      if (pick(10) == 0) line('a', i, j);
    }
  for (int ideal = pick(3); ideal > 0; --ideal) line('n', 1 + pick(n), 1 + pick(n));
  for (int b = 1 + pick(3); b > 0; --b)
    text += "b" + std::to_string(k++) + " " + std::to_string(1 + pick(n)) + " 1\n";
  text += ".d\n";
  // The unknown's label and its column are drawn apart, so a line such as ".x3 5" can occur.
  for (int x = 1 + pick(2); x > 0; --x)
    text += ".x" + std::to_string(1 + pick(n)) + " " + std::to_string(1 + pick(n)) + "\n";
  return text + ".e\n";
}

ElementFile random_element_file(std::mt19937& rng, int n) {
  ElementFile f;
  auto node = [&] { return pick(rng, 0, n); };
  auto row = [&] { return pick(rng, 1, n); };
  auto other = [&](int x) {  // mostly another node than x
    int y = node();
    while (y == x && !chance(rng, 0.05)) y = node();
    return y;
  };
  int nullors = 0, ideals = 0;
  const int count = pick(rng, 2, 3 * n);
  // This first line names node 1, so the list of used nodes below is never empty.
  f.lines.push_back({'g', {1, 0, 1, 0}, pick(rng, 1, 9)});
  for (int k = 1; k < count; ++k) {
    const int kind = pick(rng, 0, 99);
    FileLine l{'g', {}, pick(rng, 1, 9)};
    if (kind < 30) {
      const int i = node();
      const int j = other(i);
      l.ends = {i, j, i, j};
    } else if (kind < 50) {
      const int i = node(), k2 = node();
      l.ends = {i, other(i), k2, other(k2)};
    } else if (kind < 65) {
      // Matrix entries take rows and columns from 1 up, with the datum as the second end of both
      // edges.
      l = {'a', {row(), 0, row(), 0}, l.value};
    } else if (kind < 75 && nullors < 2) {
      ++nullors;
      const int i = node(), k2 = node();
      l = {'o', {i, other(i), k2, other(k2)}, 0};
    } else if (kind < 80 && ideals < 1) {
      ++ideals;
      l = {'n', {row(), 0, row(), 0}, 0};
    } else {  // parallel to an earlier line
      const FileLine& e = f.lines[static_cast<std::size_t>(pick(rng, 0, k - 1))];
      // Copies of nullors and ideal entries become 'g' lines, so the limits on both still hold;
      // the value drawn for l is kept.
      l.kind = e.kind == 'a' ? 'a' : 'g';
      l.ends = e.ends;
    }
    f.lines.push_back(l);
  }
  // Sources and unknowns on nodes of the matrix only, whose rows and
  // columns are the nodes its lines name.
  std::vector<int> used;
  for (const FileLine& l : f.lines)
    for (int x : l.ends)
      if (x != 0 && std::find(used.begin(), used.end(), x) == used.end()) used.push_back(x);
  auto used_node = [&] {
    return used[static_cast<std::size_t>(pick(rng, 0, int(used.size()) - 1))];
  };
  for (int b = pick(rng, 1, 3); b > 0; --b) {
    if (chance(rng, 0.5)) {
      f.lines.push_back({'b', {used_node(), 0, 0, 0}, pick(rng, 1, 9)});
    } else {
      const int i = chance(rng, 0.2) ? 0 : used_node();
      int j = chance(rng, 0.3) ? 0 : used_node();
      // Equal ends are mostly parted: two datum ends get a used node for j, and a node paired with
      // itself gets the datum. One time in ten they stay equal.
      if (j == i && chance(rng, 0.9)) j = i == 0 ? used_node() : 0;
      f.lines.push_back({'c', {i, j, 0, 0}, pick(rng, 1, 9)});
    }
  }
  for (int x = pick(rng, 1, 2); x > 0; --x) f.unknowns.push_back(used_node());
  f.text = "elements\n";
  for (std::size_t k = 0; k < f.lines.size(); ++k) {
    const FileLine& l = f.lines[k];
    const int ends = l.kind == 'b' ? 1 : l.kind == 'c' ? 2 : l.kind == 'a' || l.kind == 'n' ? 0 : 4;
    f.text += l.kind + std::to_string(k);
    if (ends == 0) {
      f.text += " " + std::to_string(l.ends[0]) + " " + std::to_string(l.ends[2]);
    } else {
      for (int e = 0; e < ends; ++e) f.text += " " + std::to_string(l.ends[e]);
    }
    if (l.kind != 'o' && l.kind != 'n') f.text += " " + std::to_string(l.value);
    f.text += "\n";
  }
  f.text += ".d\n";
  for (int x : f.unknowns) f.text += ".x" + std::to_string(x) + " " + std::to_string(x) + "\n";
  f.text += ".e\n";
  return f;
}

}  // namespace sym::testing
