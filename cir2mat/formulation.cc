/*
 * Builds the equations of a circuit as lists of named matrix and right-hand-side entries plus the
 * unknowns to solve for. Formulation first numbers the rows and settles names and source values,
 * then lets each element add its entries, and last picks the unknowns. The results of the early
 * steps sit in members that the later ones read, so their order is fixed. The free functions take
 * all they need as arguments and work without the class.
 */
#include "cir2mat/formulation.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "cir2mat/diagnostic.h"
#include "cir2mat/entry_names.h"
#include "cir2mat/names.h"
#include "cir2mat/value.h"

namespace cir {

const char* kind_name(EntryKind kind) {
  // With no default, a compiler that checks switches over enums can point out a kind that has no
  // word here.
  switch (kind) {
    case EntryKind::conductance:
      return "conductance";
    case EntryKind::capacitance:
      return "capacitance";
    case EntryKind::inductance:
      return "inductance";
    case EntryKind::transconductance:
      return "transconductance";
    case EntryKind::gain:
      return "gain";
    case EntryKind::unit:
      return "unit";
    case EntryKind::source:
      return "source";
    case EntryKind::nullor:
      return "nullor";
  }
  return "";
}

namespace {

// Must agree with stamp(): the letters listed here get a row of their own, and their cases there
// use it as k.
bool has_branch(char letter) {
  return letter == 'V' || letter == 'E' || letter == 'H' || letter == 'O' || letter == 'N';
}

// The names each element letter writes, and so reserves.
std::vector<NameForm> forms_of(char letter) {
  // The char is the first letter of the entry name, 'a' for the matrix and 'b' for the right-hand
  // side; the string is what follows the base. A suffix that stamp() starts to use has to be added
  // here, or its name is not reserved.
  switch (letter) {
    case 'V':
      return {{'a', ""}, {'a', "m"}, {'b', ""}};
    case 'I':
      return {{'b', ""}, {'b', "m"}};
    case 'E':
      return {{'a', ""}, {'a', "m"}, {'a', "g"}, {'a', "gm"}};
    case 'H':
      return {{'a', ""}, {'a', "m"}, {'a', "r"}};
    default:
      return {{'a', ""}, {'a', "m"}};
  }
}

// Good for one run() only, which moves the result out. It refers to the circuit and the netlist
// without owning them.
class Formulation {
 public:
  Formulation(const Circuit& c, const Netlist& n) : circuit_(c), netlist_(n) {}

  MatrixSystem run() {
    // number_rows() has to come first because stamp() and unknowns() read branch_. Names and
    // source values must be ready before the first stamp as well.
    number_rows();
    choose_bases();
    source_values();
    for (std::size_t i = 0; i < circuit_.elements.size(); ++i) stamp(static_cast<int>(i));
    unknowns();
    return std::move(system_);
  }

 private:
  // Node rows first, then one row per element with a branch, in the order
  // of the elements.
  void number_rows() {
    // Node 0 is ground and gets no row, so the name of row n is at rows[n - 1].
    for (int n = 1; n <= circuit_.nodes(); ++n)
      system_.rows.push_back("v(" + circuit_.node_names[n] + ")");
    // 0 can stand for "no branch" because rows count from 1.
    branch_.assign(circuit_.elements.size(), 0);
    int highest_node = 0;
    int branches = 0;
    for (std::size_t i = 0; i < circuit_.elements.size(); ++i) {
      const Element& e = circuit_.elements[i];
      for (int n : e.nodes) highest_node = std::max(highest_node, n);
      if (has_branch(e.letter)) {
        ++branches;
        // Branch rows follow all the node rows: with 3 nodes the first branch gets row 4 and the
        // second row 5.
        branch_[i] = circuit_.nodes() + branches;
        system_.rows.push_back("i(" + e.name + ")");
      }
      // Counts the rows needed up to this element, so the error carries the line of the element
      // that passes the limit: highest node 180 with an 11th branch makes 191, over 190.
      if (highest_node + branches > kMaxRows)
        throw NetlistError(e.line, "more than " + std::to_string(kMaxRows) +
                                       " rows: the circuit needs " +
                                       std::to_string(circuit_.nodes() + count_branches()) +
                                       " (one per node, and one per V, E, H, O and N)");
    }
    // Nodes that no element touches (the pins of an empty subcircuit) have
    // rows too.
    if (circuit_.nodes() + branches > kMaxRows)
      throw NetlistError(circuit_.node_lines[std::min(circuit_.nodes(), kMaxRows + 1)],
                         "more than " + std::to_string(kMaxRows) + " rows: the circuit needs " +
                             std::to_string(circuit_.nodes() + branches) +
                             " (one per node, and one per V, E, H, O and N)");
  }

  // The error above is thrown partway through the loop, when branches is still incomplete, yet its
  // message gives the need of the whole circuit.
  int count_branches() const {
    return static_cast<int>(std::count_if(circuit_.elements.begin(), circuit_.elements.end(),
                                          [](const Element& e) { return has_branch(e.letter); }));
  }

  void choose_bases() { system_.bases = element_bases(circuit_, forms_of); }

  void source_values() {
    source_value_ = independent_source_values(circuit_, netlist_, system_.zeroed_sources);
  }

  int find_element(const std::string& name, int line) const {
    return element_named(circuit_, name, line);
  }

  void stamp(int index) {
    const Element& e = circuit_.elements[index];
    // Set before any entry is added, since entry() and the error messages take the element from
    // here.
    element_ = index;
    const std::vector<int>& n = e.nodes;
    const long double v = e.value;
    const int k = branch_[index];
    switch (e.letter) {
      case 'R':
        // The last two arguments are the number in the matrix and the element's own value: 1000
        // ohms gives the entry 0.001 and the value 1000. A resistance of 0 makes the entry
        // infinite, which add() rejects.
        two_terminal(n[0], n[1], EntryKind::conductance, 1 / v, v);
        break;
      case 'C':
        two_terminal(n[0], n[1], EntryKind::capacitance, v, v);
        break;
      case 'L':
        two_terminal(n[0], n[1], EntryKind::inductance, 1 / v, v);
        break;
      case 'G': {
        const EntryKind g = EntryKind::transconductance;
        // The control voltage v(n[2]) - v(n[3]) times v is a current that leaves n[0] and enters
        // n[1], hence the plus signs where both nodes are the first or both the second of their
        // pairs.
        add("", g, n[0], n[2], v, v);
        add("m", g, n[0], n[3], -v, -v);
        add("m", g, n[1], n[2], -v, -v);
        add("", g, n[1], n[3], v, v);
        break;
      }
      case 'F': {
        // The controlling element may come later in the list than this one, which is why all
        // branch rows are numbered before any stamping.
        const int control = branch_[e.control];
        add("", EntryKind::gain, n[0], control, v, v);
        add("m", EntryKind::gain, n[1], control, -v, -v);
        break;
      }
      case 'V':
        // Column k brings the source current into the node equations; row k then states v(n[0]) -
        // v(n[1]) = value.
        branch_current(n[0], n[1], k);
        add("", EntryKind::unit, k, n[0], 1, 1);
        add("m", EntryKind::unit, k, n[1], -1, -1);
        right_hand_side("", k, source_value_[index]);
        break;
      case 'I':
        // The current leaves n[0], and moving it to the right-hand side turns its sign: 2 A from
        // node 1 to node 2 gives -2 in row 1 and +2 in row 2.
        right_hand_side("m", n[0], -source_value_[index]);
        right_hand_side("", n[1], source_value_[index]);
        break;
      case 'E':
        branch_current(n[0], n[1], k);
        // The output voltage enters negated, the opposite of V, so that the gain entry at n[2]
        // keeps the plain sign of the gain.
        add("m", EntryKind::unit, k, n[0], -1, -1);
        add("", EntryKind::unit, k, n[1], 1, 1);
        add("g", EntryKind::gain, k, n[2], v, v);
        add("gm", EntryKind::gain, k, n[3], -v, -v);
        break;
      case 'H':
        branch_current(n[0], n[1], k);
        add("m", EntryKind::unit, k, n[0], -1, -1);
        add("", EntryKind::unit, k, n[1], 1, 1);
        // The row reads v * i(control) - v(n[0]) + v(n[1]) = 0: with v = 50 and a control current
        // of 0.1 A the output is 5 V.
        add("r", EntryKind::gain, k, branch_[e.control], v, v);
        break;
      case 'K':  // between the node pairs of its inductors, both ways
        for (int way = 0; way < 2; ++way) {
          // The first way takes rows from nodes 0 and 1 and columns from 2 and 3 (a = 0, b = 2);
          // the second exchanges them (a = 2, b = 0). Both are needed to keep the coupling
          // symmetric.
          const int a = 2 * way, b = 2 - 2 * way;
          add("", EntryKind::inductance, n[a], n[b], 1 / v, v);
          add("m", EntryKind::inductance, n[a], n[b + 1], -1 / v, -v);
          add("m", EntryKind::inductance, n[a + 1], n[b], -1 / v, -v);
          add("", EntryKind::inductance, n[a + 1], n[b + 1], 1 / v, v);
        }
        break;
      case 'O':
        // Only the output node gets the current. Its return path is ground, which has no row.
        add("", EntryKind::unit, n[0], k, 1, 1);
        nullator(k, n[1], n[2]);
        break;
      case 'N':
        branch_current(n[0], n[1], k);
        nullator(k, n[2], n[3]);
        break;
    }
  }

  // With one end at ground, add() drops the three entries that touch it and only the diagonal one
  // of the other node remains.
  void two_terminal(int a, int b, EntryKind kind, long double entry, long double value) {
    add("", kind, a, a, entry, value);
    add("m", kind, a, b, -entry, -value);
    add("m", kind, b, a, -entry, -value);
    add("", kind, b, b, entry, value);
  }

  // The current of branch k leaves node a and enters node b.
  void branch_current(int a, int b, int k) {
    add("", EntryKind::unit, a, k, 1, 1);
    add("m", EntryKind::unit, b, k, -1, -1);
  }

  // Writes to row k only. The two input nodes get nothing in column k from here, so the nullator
  // draws no current from them.
  void nullator(int k, int plus, int minus) {
    add("", EntryKind::unit, k, plus, 1, 1);
    add("m", EntryKind::unit, k, minus, -1, -1);
  }

  Entry entry(char kind, const char* suffix, EntryKind what, int row, int column, long double value,
              long double element_value) const {
    // Joins letter, base and suffix: 'a', "R1" and "m" give aR1m.
    return {std::string(1, kind) + system_.bases[element_] + suffix,
            element_,
            what,
            row,
            column,
            value,
            element_value};
  }

  void add(const char* suffix, EntryKind kind, int row, int column, long double value,
           long double element_value) {
    // Comes before the other checks, so entries at ground neither count towards the limit nor
    // raise an error for their value.
    if (row == 0 || column == 0) return;
    // An element value of 0 that was inverted arrives here as an infinity.
    if (!std::isfinite(value))
      throw NetlistError(circuit_.elements[element_].line,
                         "the entry of " + circuit_.elements[element_].name + " is out of range (" +
                             format_value(value) + ")");
    // Tested before the entry is appended: the 500th still fits and the 501st throws.
    if (system_.coefficients.size() == kMaxCoefficients)
      throw NetlistError(circuit_.elements[element_].line,
                         "more than " + std::to_string(kMaxCoefficients) +
                             " matrix entries, the most that symexp reads");
    system_.coefficients.push_back(entry('a', suffix, kind, row, column, value, element_value));
  }

  void right_hand_side(const char* suffix, int row, long double value) {
    // A source of value 0 writes no entry, so the sources that .tf sets to 0 disappear from the
    // right-hand side.
    if (row == 0 || value == 0) return;
    if (system_.right_hand_side.size() == kMaxListEntries)
      throw NetlistError(circuit_.elements[element_].line,
                         "more than " + std::to_string(kMaxListEntries) +
                             " source entries, the most that symexp reads");
    // Column 0 marks an entry that belongs to no matrix column.
    system_.right_hand_side.push_back(entry('b', suffix, EntryKind::source, row, 0, value, value));
  }

  // ---- Unknowns -------------------------------------------------------------

  void unknowns() {
    system_.unknowns = requested_unknowns(circuit_, netlist_, system_.rows, branch_);
  }

  const Circuit& circuit_;
  const Netlist& netlist_;
  MatrixSystem system_;
  std::vector<int> branch_;                // row of each element's branch, or 0
  std::vector<long double> source_value_;  // element values, .tf applied
  int element_ = 0;                        // the element being stamped
};

}  // namespace

int element_named(const Circuit& circuit, const std::string& name, int line) {
  // Looks the name up in lower case, while the message repeats it as written.
  auto found = circuit.element_index.find(lower_case(name));
  if (found == circuit.element_index.end()) throw NetlistError(line, "no element named " + name);
  return found->second;
}

std::vector<long double> independent_source_values(const Circuit& circuit, const Netlist& netlist,
                                                   std::vector<int>& zeroed) {
  std::vector<long double> values;
  // Starts from a copy of all the element values, so the result has the same indices as
  // circuit.elements. Without a .tf card it is returned like this.
  for (const Element& e : circuit.elements) values.push_back(e.value);
  if (!netlist.tf_output) return values;
  const int source = element_named(circuit, netlist.tf_source, netlist.tf_output->line);
  const char letter = circuit.elements[source].letter;
  if (letter != 'V' && letter != 'I')
    throw NetlistError(netlist.tf_output->line,
                       ".tf source " + netlist.tf_source + " is not a V or I source");
  for (std::size_t i = 0; i < circuit.elements.size(); ++i) {
    const Element& e = circuit.elements[i];
    if ((e.letter != 'V' && e.letter != 'I') || static_cast<int>(i) == source) continue;
    // Lists only sources that lose a value. With V1 = 5 as the .tf source, I1 = 2m and V2 = 0, the
    // values become 1, 0 and 0, and zeroed holds I1 alone.
    if (e.value != 0) zeroed.push_back(static_cast<int>(i));
    values[i] = 0;
  }
  // Driving with 1 makes the solved output equal to the transfer function itself, whatever value
  // the source had.
  values[source] = 1;
  return values;
}

namespace {

int voltage_column(const Circuit& circuit, const Quantity& q) {
  // Ground has no column, so it is refused before the index is searched, with a message of its
  // own.
  if (is_ground(q.name)) throw NetlistError(q.line, "v(" + q.name + ") is ground, always 0");
  auto found = circuit.node_index.find(lower_case(q.name));
  if (found == circuit.node_index.end())
    throw NetlistError(q.line, "v(" + q.name + "): no node " + q.name);
  return found->second;
}

int current_column(const Circuit& circuit, const Quantity& q, const std::vector<int>& branch) {
  const int e = element_named(circuit, q.name, q.line);
  if (branch[e] == 0)
    throw NetlistError(q.line, "i(" + q.name +
                                   "): only the currents of V, E, H, O and N "
                                   "are unknowns");
  return branch[e];
}

}  // namespace

std::vector<Unknown> requested_unknowns(const Circuit& circuit, const Netlist& netlist,
                                        const std::vector<std::string>& rows,
                                        const std::vector<int>& branch) {
  std::vector<Quantity> wanted;
  if (netlist.tf_output) wanted.push_back(*netlist.tf_output);
  wanted.insert(wanted.end(), netlist.prints.begin(), netlist.prints.end());
  std::vector<Unknown> unknowns;
  // Runs parallel to unknowns: entry i of one belongs to entry i of the other, so anything added
  // to one must be added to both. Names are filled in at the end, once choose_names has seen all
  // the requests.
  std::vector<NameRequest> requests;
  // Branch currents are not part of this default. Formulation has already held the rows to 190 by
  // this point, below the limit of 200 unknowns.
  if (wanted.empty()) {
    for (int n = 1; n <= circuit.nodes(); ++n) {
      unknowns.push_back({"", rows[n - 1], n});
      requests.push_back({circuit.node_names[n], {{'x', ""}}});
    }
  }
  for (const Quantity& q : wanted) {
    const int column = q.current ? current_column(circuit, q, branch) : voltage_column(circuit, q);
    // Compares columns and not names, so two spellings of one node in different case count as one
    // unknown.
    if (std::any_of(unknowns.begin(), unknowns.end(),
                    [&](const Unknown& u) { return u.column == column; }))
      continue;
    if (unknowns.size() == kMaxListEntries)
      throw NetlistError(q.line, "more than " + std::to_string(kMaxListEntries) +
                                     " unknowns, the most that symexp reads");
    unknowns.push_back({"", rows[column - 1], column});
    // The leading i sets a current apart from a node voltage: i(V1) asks for the name iV1, and the
    // x is put in front at the end.
    const std::string name =
        q.current ? "i" + circuit.elements[element_named(circuit, q.name, q.line)].name
                  : circuit.node_names[column];
    requests.push_back({name, {{'x', ""}}});
  }
  const std::vector<std::string> names = choose_names(requests);
  for (std::size_t i = 0; i < names.size(); ++i) unknowns[i].name = "x" + names[i];
  return unknowns;
}

std::vector<std::string> element_bases(const Circuit& circuit,
                                       std::vector<NameForm> (*forms_of)(char letter)) {
  std::vector<NameRequest> requests;
  // Gives the index into requests for every element. R1 = {Rf}, R2 = {Rf} and C1 = 1n make the
  // requests Rf and C1, and request_of becomes 0, 0, 1.
  std::vector<std::size_t> request_of;
  std::map<std::tuple<char, std::string, long double>, std::size_t> shared;
  for (const Element& e : circuit.elements) {
    const bool named =
        !e.symbol.empty() && std::string("RCLGF").find(e.letter) != std::string::npos;
    if (named) {
      // requests.size() is the index the new request will get from the push_back below, so nothing
      // may be added in between. If the key is already there, at->second is the earlier index and
      // no new request is made. With the value in the key, one parameter name with two different
      // values gets two bases.
      auto [at, added] =
          shared.emplace(std::make_tuple(e.letter, lower_case(e.symbol), e.value), requests.size());
      request_of.push_back(at->second);
      if (!added) continue;
    } else {
      request_of.push_back(requests.size());
    }
    requests.push_back({named ? e.symbol : e.name, forms_of(e.letter)});
  }
  const std::vector<std::string> bases = choose_names(requests);
  std::vector<std::string> result;
  for (std::size_t r : request_of) result.push_back(bases[r]);
  return result;
}

MatrixSystem formulate(const Circuit& circuit, const Netlist& netlist) {
  return Formulation(circuit, netlist).run();
}

}  // namespace cir
