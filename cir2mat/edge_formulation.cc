/*
 * Turns a circuit into a matrix system written as pairs of edges. Rows are numbered before
 * anything is written because F and H read the branch row of another element, which may stand
 * later in the list; name bases and source values must be ready by then too. write() picks the
 * edges of one element by its letter and hands them to general(), nullor() or source(), which
 * append to system_ for the element held in element_. The unknowns are then worked out from the
 * rows and branches of the first step. Range and capacity errors end the run with a NetlistError.
 */
#include "cir2mat/edge_formulation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "cir2mat/entry_names.h"
#include "cir2mat/formulation.h"
#include "cir2mat/names.h"
#include "cir2mat/value.h"

namespace cir {
namespace {

bool is_nullor(char letter) { return letter == 'O' || letter == 'N'; }

// The names each element letter writes, and so reserves: the same whether
// or not the current of an op-amp or nullor is asked for.
std::vector<NameForm> forms_of(char letter) {
  // Has to list each letter and suffix that write() uses, because name() joins the parts without
  // checking them. An E with base E1 takes aE1, aE1i and aE1v; an O with base O1 takes oO1, aO1i
  // and aO1v, though it writes either the first or the other two.
  switch (letter) {
    case 'V':
      return {{'a', "i"}, {'a', "v"}, {'b', ""}};
    case 'E':
    case 'H':
      return {{'a', ""}, {'a', "i"}, {'a', "v"}};
    case 'I':
      return {{'b', ""}};
    case 'O':
    case 'N':
      return {{'o', ""}, {'a', "i"}, {'a', "v"}};
    case 'K':
      return {{'a', ""}, {'a', "t"}};
    default:
      return {{'a', ""}};
  }
}

// Whether an element adds nothing to the equations: a two-terminal element
// on one node, a G or F whose output (or G's control) is one node.
bool adds_nothing(const Element& e) {
  // The other letters go on to write(), where general() skips just those edges that fall on one
  // node. An E with equal control nodes loses its gain edge but still holds its two outputs at the
  // same voltage.
  switch (e.letter) {
    case 'R':
    case 'C':
    case 'L':
    case 'I':
    case 'F':
      return e.nodes[0] == e.nodes[1];
    case 'G':
      return e.nodes[0] == e.nodes[1] || e.nodes[2] == e.nodes[3];
    default:
      return false;
  }
}

class EdgeFormulation {
 public:
  EdgeFormulation(const Circuit& c, const Netlist& n, Remarks& r)
      : circuit_(c), netlist_(n), remarks_(r) {}

  MatrixSystem run() {
    system_.form = Form::edges;
    number_rows();
    choose_bases();
    source_values();
    for (std::size_t i = 0; i < circuit_.elements.size(); ++i) write(static_cast<int>(i));
    unknowns();
    // Moves the result out, so run() is good for one call per object.
    return std::move(system_);
  }

 private:
  // The op-amps and nullors whose current a .print or .tf card asks for.
  std::vector<bool> currents_asked() const {
    std::vector<bool> asked(circuit_.elements.size());
    std::vector<Quantity> wanted = netlist_.prints;
    if (netlist_.tf_output) wanted.push_back(*netlist_.tf_output);
    // Names are matched in lower case, and one that is no element is passed over. An element of
    // any letter can be marked; has_branch() consults the mark for O and N only.
    for (const Quantity& q : wanted) {
      if (!q.current) continue;
      auto found = circuit_.element_index.find(lower_case(q.name));
      if (found != circuit_.element_index.end()) asked[found->second] = true;
    }
    return asked;
  }

  bool has_branch(int index, const std::vector<bool>& asked) const {
    const char letter = circuit_.elements[index].letter;
    return letter == 'V' || letter == 'E' || letter == 'H' || (is_nullor(letter) && asked[index]);
  }

  // Node rows first, then one row per element with a branch, in the order
  // of the elements.
  void number_rows() {
    for (int n = 1; n <= circuit_.nodes(); ++n)
      system_.rows.push_back("v(" + circuit_.node_names[n] + ")");
    const std::vector<bool> asked = currents_asked();
    const int count = static_cast<int>(circuit_.elements.size());
    int branches = 0;
    // Counted ahead of the numbering so that both errors below can state what the whole circuit
    // needs, not just what was reached.
    for (int i = 0; i < count; ++i) branches += has_branch(i, asked);
    branch_.assign(count, 0);
    int highest_node = 0, numbered = 0;
    // The running count lets the error carry the line of the first element that takes the highest
    // node seen plus the branches so far over the limit. Branch rows follow the nodes in the order
    // their labels are pushed: with 4 nodes the first branch is row 5, the second row 6. Row 0
    // stays free to mean ground or no branch.
    for (int i = 0; i < count; ++i) {
      const Element& e = circuit_.elements[i];
      for (int n : e.nodes) highest_node = std::max(highest_node, n);
      if (has_branch(i, asked)) {
        branch_[i] = circuit_.nodes() + ++numbered;
        system_.rows.push_back("i(" + e.name + ")");
      }
      if (highest_node + numbered > kMaxRows)
        throw NetlistError(e.line, "more than " + std::to_string(kMaxRows) +
                                       " rows: the circuit needs " +
                                       std::to_string(circuit_.nodes() + branches) +
                                       " (one per node, and one per V, E and H, and per O "
                                       "and N whose current is asked for)");
    }
    // Nodes that no element touches (the pins of an empty subcircuit) have
    // rows too.
    if (circuit_.nodes() + branches > kMaxRows)
      throw NetlistError(circuit_.node_lines[std::min(circuit_.nodes(), kMaxRows + 1)],
                         "more than " + std::to_string(kMaxRows) + " rows: the circuit needs " +
                             std::to_string(circuit_.nodes() + branches) +
                             " (one per node, and one per V, E and H, and per O and N whose "
                             "current is asked for)");
  }

  void choose_bases() { system_.bases = element_bases(circuit_, forms_of); }

  void source_values() {
    source_value_ = independent_source_values(circuit_, netlist_, system_.zeroed_sources);
  }

  int find_element(const std::string& name, int line) const {
    return element_named(circuit_, name, line);
  }

  void write(int index) {
    const Element& e = circuit_.elements[index];
    // Set before any helper runs: drop(), general(), line(), source() and name() take the current
    // element from here.
    element_ = index;
    // Tested ahead of 1 / v: a resistor of value 0 on one node is left out with a note, while
    // between two nodes it would become an infinite conductance and fail in general().
    if (adds_nothing(e)) {
      drop(e);
      return;
    }
    const std::vector<int>& n = e.nodes;
    const long double v = e.value;
    const int m = branch_[index];
    switch (e.letter) {
      case 'R':
        general("", EntryKind::conductance, n[0], n[1], n[0], n[1], 1 / v, 0);
        break;
      case 'C':
        general("", EntryKind::capacitance, n[0], n[1], n[0], n[1], v, 1);
        break;
      case 'L':
        general("", EntryKind::inductance, n[0], n[1], n[0], n[1], 1 / v, -1);
        break;
      case 'G':
        general("", EntryKind::transconductance, n[0], n[1], n[2], n[3], v, 0);
        break;
      case 'F':
        // The controlling element must have a branch, since its row number is also the column of
        // its current. A 0 would make the column edge 0 -> 0, which general() skips.
        general("", EntryKind::gain, n[0], n[1], branch_[e.control], 0, v, 0);
        break;
      case 'V':
        // Column m adds the current to row n+ and subtracts it from row n-; row m states v(n+) -
        // v(n-) = source value.
        general("i", EntryKind::unit, n[0], n[1], m, 0, 1, 0);
        general("v", EntryKind::unit, m, 0, n[0], n[1], 1, 0);
        source(m, 0, source_value_[index]);
        break;
      case 'E':
        general("i", EntryKind::unit, n[0], n[1], m, 0, 1, 0);
        // Runs from n- to n+, the reverse of V, so that the gain keeps its own sign: gain *
        // (v(nc+) - v(nc-)) - v(n+) + v(n-) = 0. A gain of 2 with 3 V across the control gives 6
        // V.
        general("v", EntryKind::unit, m, 0, n[1], n[0], 1, 0);
        general("", EntryKind::gain, m, 0, n[2], n[3], v, 0);
        break;
      case 'H':
        general("i", EntryKind::unit, n[0], n[1], m, 0, 1, 0);
        general("v", EntryKind::unit, m, 0, n[1], n[0], 1, 0);
        general("", EntryKind::gain, m, 0, branch_[e.control], 0, v, 0);
        break;
      case 'K':
        // The coupling acts both ways, so the same value is written once from each winding to the
        // other.
        general("", EntryKind::inductance, n[0], n[1], n[2], n[3], 1 / v, -1);
        general("t", EntryKind::inductance, n[2], n[3], n[0], n[1], 1 / v, -1);
        break;
      case 'I':
        // The node that receives the current goes first: 3 A from node 1 to node 2 gives b_2 += 3
        // and b_1 -= 3.
        source(n[1], n[0], source_value_[index]);
        break;
      case 'O':
        nullor(n[0], 0, n[1], n[2], m);
        break;
      case 'N':
        nullor(n[0], n[1], n[2], n[3], m);
        break;
      default:
        throw NetlistError(e.line, e.name + " has no edge form; cir2mat --entries writes it");
    }
  }

  void drop(const Element& e) {
    system_.dropped.push_back(element_);
    std::string where = " (both ends on " + node_name(e.nodes[0]) + ")";
    // Equal output nodes are reported first; the control is named only when it alone makes the G
    // vanish.
    if (e.letter == 'G' && e.nodes[0] != e.nodes[1])
      where = " (both control nodes are " + node_name(e.nodes[2]) + ")";
    remarks_.notes.push_back({e.line, e.name + " adds nothing" + where + ": left out"});
  }

  std::string node_name(int n) const {
    return n == 0 ? "ground" : "node " + circuit_.node_names[n];
  }

  // Norator i -> j, nullator k -> l; with a branch m, the norator's current
  // is the column m and the nullator's equation the row m.
  void nullor(int i, int j, int k, int l, int m) {
    // Goes straight to line(), so the nullor is written even if i == j or k == l, where general()
    // would skip the edge.
    if (m == 0) {
      line('o', "", EntryKind::nullor, {i, j, k, l}, 1, 0);
      return;
    }
    general("i", EntryKind::unit, i, j, m, 0, 1, 0);
    general("v", EntryKind::unit, m, 0, k, l, 1, 0);
  }

  void general(const char* suffix, EntryKind what, int i, int j, int k, int l, long double value,
               int power) {
    // Comes before the one-node test, so an infinite or NaN value is an error even on an edge that
    // would be skipped.
    if (!std::isfinite(value))
      throw NetlistError(circuit_.elements[element_].line,
                         "the entry of " + circuit_.elements[element_].name + " is out of range (" +
                             format_value(value) + ")");
    if (i == j || k == l) return;  // an edge on one node adds nothing
    line('a', suffix, what, {i, j, k, l}, value, power);
  }

  // ends: the row edge i -> j and the column edge k -> l.
  void line(char letter, const char* suffix, EntryKind what, const std::array<int, 4>& ends,
            long double value, int power) {
    if (system_.elements.size() == kMaxCoefficients)
      throw NetlistError(circuit_.elements[element_].line,
                         "more than " + std::to_string(kMaxCoefficients) +
                             " elements and nullors, the most that symexp reads");
    // A g line adds value at (i, k) and (j, l) and subtracts it at (i, l) and (j, k), leaving out
    // row or column 0. For 2 ohms from node 1 to ground the ends are 1, 0, 1, 0, and only 0.5 at
    // (1, 1) remains.
    system_.elements.push_back({letter == 'a' ? 'g' : 'o', name(letter, suffix), element_, what,
                                ends[0], ends[1], ends[2], ends[3], value, power});
  }

  // b_i += value, b_j -= value; a c line, or a b line when one row is ground.
  void source(int i, int j, long double value) {
    // A zero source writes no line and so takes no place in the list.
    if (value == 0) return;
    if (system_.sources.size() == kMaxListEntries)
      throw NetlistError(circuit_.elements[element_].line,
                         "more than " + std::to_string(kMaxListEntries) +
                             " source entries, the most that symexp reads");
    // Ground has no row, so the real row is moved to i and the sign turned: source(0, 2, 3)
    // becomes a b line for row 2 with value -3.
    if (i == 0) {
      std::swap(i, j);
      value = -value;
    }
    system_.sources.push_back(
        {j == 0 ? 'b' : 'c', name('b', ""), element_, EntryKind::source, i, j, 0, 0, value, 0});
  }

  std::string name(char letter, const char* suffix) const {
    return std::string(1, letter) + system_.bases[element_] + suffix;
  }

  // ---- Unknowns -------------------------------------------------------------

  void unknowns() {
    system_.unknowns = requested_unknowns(circuit_, netlist_, system_.rows, branch_);
  }

  // Held by reference: the circuit, netlist and remarks must outlive this object.
  const Circuit& circuit_;
  const Netlist& netlist_;
  Remarks& remarks_;
  MatrixSystem system_;
  std::vector<int> branch_;                // row of each element's branch, or 0
  std::vector<long double> source_value_;  // element values, .tf applied
  int element_ = 0;                        // the element being written
};

}  // namespace

MatrixSystem formulate_edges(const Circuit& circuit, const Netlist& netlist, Remarks& remarks) {
  return EdgeFormulation(circuit, netlist, remarks).run();
}

}  // namespace cir
