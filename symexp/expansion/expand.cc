#include "symexp/expansion/expand.h"

#include <cstdint>
#include <optional>
#include <string>

#include "platform/big_stack.h"
#include "platform/fatal.h"
#include "symexp/expansion/combination.h"
#include "symexp/expansion/sharing.h"
#include "symexp/expansion/statement_scope.h"
#include "symexp/expansion/term_emission.h"
#include "symexp/graph/element_table.h"
#include "symexp/graph/ideal.h"
#include "symexp/graph/node_reduction.h"
#include "symexp/graph/shortcuts.h"
#include "symexp/graph/simplify.h"

namespace sym {
namespace {

// The state of one contraction run: the factors taken so far and the sign
// of their product.
struct Run {
  std::string factors;
  int parity = 0;
};

// Adds a taken element to the run: its sign, and its name as a factor
// unless the name begins with '1' (ideal entries and coupling elements).
void take(Run& run, const Contraction& k) {
  run.parity ^= k.negate != 0 ? 1 : 0;
  if (!k.name.empty() && k.name[0] != '1') printi(run.factors, k.name, k.weight);
}

// The finished product of a run, without its final '*'; "1" when empty.
std::string product(Run& run) {
  if (!run.factors.empty()) run.factors.pop_back();
  if (run.factors.empty()) run.factors.assign(1, '1');
  return run.factors;
}

// The first of the node reductions that takes an element out.
inline std::optional<Contraction> reduce(Table& t) {
  if (std::optional<Contraction> k = maxsou(t)) return k;
  if (std::optional<Contraction> k = degener(t)) return k;
  return nodred(t);
}

// What the expansion knows of a table that `simply` has just left settled
// (a second pass would change nothing): its node count, and whether the
// node reductions were tried on it and found nothing. A failed reduction
// or ideal search leaves the table as it was.
struct Settled {
  int nodes = -1;  // -1: not settled
  bool irreducible = false;
};

// What is handed on of a table that the last pass left settled or not,
// as far as the shortcuts in force let it be used. The node reductions are
// known to fail only on a table that no pass changes before they would run
// again: a pass that forces an element can give them new work.
Settled known_of(bool settled, int nodes, bool irreducible, const Shortcuts& use) {
  if (!settled || !use.settled_tables) return {};
  return {nodes, irreducible && use.irreducible_remainders};
}

void expand(Table& t, Settled known, Expansion& x, const Simplified* passed = nullptr);

// Writes the signed prefix of a run and then the remainder's expansion,
// bracketed when the remainder has more than two nodes; a zero remainder
// takes the whole term back.
void prefix_and_remainder(Run& run, Table& t, int node_count, Settled known, Expansion& x) {
  OutputStream& out = x.stream();
  std::string prefix = product(run);
  const OutputStream::Mark p = out.save();
  printa(out, prefix, run.parity != 0);
  out.append('*');
  drop_unit_factor(out, true);
  const bool bracket = out.last() != '(' && node_count > 2;
  if (bracket) out.append('(');
  const std::int64_t r = out.mark();
  expand(t, known, x);
  if (out.mark() > r) {
    if (bracket) out.append(')');
    return;
  }
  out.ster(p);
}

void bare_product(Run& run, OutputStream& out) {
  std::string text = product(run);
  printa(out, text, run.parity != 0);
}

// Tries the splits at one to five nodes; true when one wrote the result.
bool decompose(Table& t, int node_count, Expansion& x) {
  if (bisec1(t, x)) return true;
  if (x.sharing && !x.sharing->settings.multi_node_splits) return false;
  struct Split {
    std::int16_t threshold;
    float tolerance;
    bool (*bisec)(Table&, float, Expansion&);
  };
  const SplitSettings& set = x.splits;
  const Split splits[] = {
      {set.flag_fsn, set.range2, bisec2},
      {set.flag_fi3, set.range3, bisec3},
      {set.flag_fi4, set.range4, bisec4},
      {set.flag_fi5, set.range5, bisec5},
  };
  for (const Split& s : splits) {
    if (s.threshold == 0 || s.threshold >= node_count) continue;
    if (s.bisec(t, s.tolerance, x)) return true;
  }
  return false;
}

// The element to branch on, by the rule in force (see Pivot). Tree mode's
// rule is `noideal`, which chooses the pivot: the first element at the node
// of least row degree.
std::optional<std::size_t> choose_pivot(const Table& t, Pivot rule) {
  if (t.empty()) return std::nullopt;
  return rule == Pivot::kFirstElement ? std::optional<std::size_t>(0) : noideal(t);
}

// Branches on the pivot: the trees that contain it, then those that avoid
// it, joined by '+' when both are non-zero.
void pivot(Table& t, int node_count, Expansion& x) {
  const std::optional<std::size_t> chosen = choose_pivot(t, x.pivot);
  if (!chosen) {
    t.clear();
    return;
  }
  const std::size_t pos = *chosen;
  Table second;
  if (t.size() > 1) second = delet(t, pos);
  force(t[pos]);  // the first branch: the trees that contain the pivot
  OutputStream& out = x.stream();
  const std::int64_t m1 = out.mark();
  gggf(t, x);
  const OutputStream::Mark m2 = out.save();
  if (m2.at > m1) out.append('+');
  const int second_nodes = second.empty() ? 0 : node(second);
  const std::int64_t m3 = out.mark();
  if (second_nodes == node_count)
    gggf(second, x);
  else
    second.clear();
  if (out.mark() <= m3) out.ster(m2);
}

void expand_shared(Table& t, Simplified pass, Settled known, Expansion& x);

// The expansion of a table; see Settled for what may be known of it. In
// the shared mode a table looked up and not found comes back here with its
// pass done (`passed`).
void expand(Table& t, Settled known, Expansion& x, const Simplified* passed) {
  if (platform::stack_nearly_full()) {
    x.stream().flush();  // the file holds all that was written when the run stops
    throw platform::Fatal("\nStack overflow!", 1);
  }
  Simplified pass{false, known.nodes >= 0, known.nodes};
  if (passed) [[unlikely]] {
    pass = *passed;
  } else {
    if (!pass.settled) pass = simply(t, x.simplify);
    if (pass.zero) return;
    if (x.sharing && t.size() >= x.sharing->settings.min_elements) [[unlikely]]
      return expand_shared(t, pass, known, x);
  }
  bool settled = pass.settled;
  int node_count = pass.nodes;
  Run run;
  std::optional<Contraction> k;

  if (!known.irreducible && (k = reduce(t))) {
    do {
      take(run, *k);
      if (t.empty()) return bare_product(run, x.stream());
      const bool merge = k->unite_a != kNoMerge;
      if (merge) uniact(k->unite_a, k->unite_b, t);
      const Simplified now = simply(t, x.simplify);
      if (now.zero) return;
      settled = now.settled;
      if (merge && now.nodes != 0 && now.nodes != node_count - 1) {
        t.clear();
        return;
      }
      node_count = now.nodes;
    } while ((k = reduce(t)));
    return prefix_and_remainder(run, t, node_count, known_of(settled, node_count, true, x.use), x);
  }

  // No reduction changed the table: node_count still counts its nodes.
  if (decompose(t, node_count, x)) return;

  if ((k = ideal(t))) {
    do {
      take(run, *k);
      if (t.empty()) return bare_product(run, x.stream());
      tighten(k->row_from, k->row_to, k->col_from, k->col_to, t);
      const Simplified now = simply(t, x.simplify);
      if (now.zero) return;
      settled = now.settled;
      node_count = now.nodes;
    } while ((k = ideal(t)));
    return prefix_and_remainder(run, t, node_count, known_of(settled, node_count, false, x.use), x);
  }

  pivot(t, node_count, x);
}

// The shared mode's step: a sub-table met before is written as a reference
// to its statement (or, zero, not at all); one met for the first time is
// expanded into a statement of its own, and a reference to that written.
// Kept out of line: the tree-mode path through `expand` stays as short as
// it was.
[[gnu::noinline]] void expand_shared(Table& t, Simplified pass, Settled known, Expansion& x) {
  Sharing& sh = *x.sharing;
  OutputStream& out = x.stream();
  const Context c = context_after(out.last());
  const KeyedTable k = table_key(t, c, sh.settings.form);
  ++sh.lookups;
  if (const std::optional<Remembered> r = sh.keys.find(k.key)) {
    ++sh.hits;
    t.clear();
    if (!r->zero) Statements::reference(out, r->statement, r->negative != k.negative);
    return;
  }
  const std::size_t elements = t.size();
  StatementScope statement(x, c);
  expand(t, known, x, &pass);
  const std::optional<std::uint32_t> s = statement.close();
  Remembered r;
  r.zero = !s;
  r.statement = s.value_or(0);
  r.negative = k.negative;
  sh.keys.insert(k.key, r, elements);
  if (s) Statements::reference(out, *s, false);
}

}  // namespace

void gggf(Table& t, Expansion& x) { expand(t, Settled{}, x); }

}  // namespace sym
