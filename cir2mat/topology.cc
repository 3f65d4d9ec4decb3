/*
 * Looks for connections that make the equations singular and adds warnings to the remarks. The
 * search for floating nodes runs first and marks them in reported, so that the check for DC paths
 * does not name them again. The loop check and the DC check each build their own Components, the
 * first from voltage branches alone, the second from resistors and inductors as well.
 */
#include "cir2mat/topology.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace cir {
namespace {

class Components {
 public:
  explicit Components(int nodes) : parent_(nodes + 1) {
    std::iota(parent_.begin(), parent_.end(), 0);
  }
  int find(int n) {
    while (parent_[n] != n) n = parent_[n] = parent_[parent_[n]];
    return n;
  }
  // False when a and b were joined already.
  bool join(int a, int b) {
    a = find(a);
    b = find(b);
    if (a == b) return false;
    // The smaller number becomes the root, so find gives the lowest node of a set, and 0 for
    // whatever is joined to ground. This also puts the groups of no_dc_path in the order of their
    // lowest nodes.
    parent_[std::max(a, b)] = std::min(a, b);
    return true;
  }

 private:
  std::vector<int> parent_;
};

// The two nodes between which an element forces a voltage, if it does.
bool voltage_branch(const Element& e, int& a, int& b) {
  switch (e.letter) {
    case 'V':
    case 'E':
    case 'H':
    case 'N':
      a = e.nodes[0];
      b = e.nodes[1];
      return true;
    // The first node is the output, held against ground; the inputs force no voltage in this
    // sense.
    case 'O':
      a = e.nodes[0];
      b = 0;
      return true;
    default:
      return false;
  }
}

void floating_nodes(const Circuit& c, std::vector<bool>& reported, Remarks& remarks) {
  // Terminals are counted, not elements: an element with both ends on one node counts twice there.
  std::vector<int> terminals(c.nodes() + 1);
  for (const Element& e : c.elements)
    for (int n : e.nodes) ++terminals[n];
  for (int n = 1; n <= c.nodes(); ++n) {
    if (terminals[n] != 1) continue;
    reported[n] = true;
    remarks.warnings.push_back(
        {c.node_lines[n], "node " + c.node_names[n] + " has only one connection (floating)"});
  }
}

void source_loops(const Circuit& c, Remarks& remarks) {
  // A failed join means that earlier voltage branches already connect the two nodes, or that they
  // are the same node, so the warning names the element that closes the loop.
  Components sources(c.nodes());
  for (const Element& e : c.elements) {
    int a = 0, b = 0;
    if (voltage_branch(e, a, b) && !sources.join(a, b))
      remarks.warnings.push_back(
          {e.line, e.name + " closes a loop of voltage sources (V, E, H, O and N outputs)"});
  }
}

void no_dc_path(const Circuit& c, const std::vector<bool>& reported, Remarks& remarks) {
  Components dc(c.nodes());
  for (const Element& e : c.elements) {
    int a = 0, b = 0;
    if (e.letter == 'R' || e.letter == 'L') dc.join(e.nodes[0], e.nodes[1]);
    if (voltage_branch(e, a, b)) dc.join(a, b);
  }
  // One warning per group of nodes, at the group's first node.
  std::vector<std::vector<int>> groups(c.nodes() + 1);
  for (int n = 1; n <= c.nodes(); ++n)
    if (dc.find(n) != dc.find(0) && !reported[n]) groups[dc.find(n)].push_back(n);
  for (const std::vector<int>& g : groups) {
    if (g.empty()) continue;
    std::string names;
    // At most four names are written: a group of six reads a, b, c, d and 2 more.
    for (std::size_t i = 0; i < g.size() && i < 4; ++i)
      names += (i ? ", " : "") + c.node_names[g[i]];
    if (g.size() > 4) names += " and " + std::to_string(g.size() - 4) + " more";
    remarks.warnings.push_back({c.node_lines[g[0]], (g.size() == 1 ? "node " : "nodes ") + names +
                                                        (g.size() == 1 ? " has" : " have") +
                                                        " no DC path to ground"});
  }
}

}  // namespace

void check_topology(const Circuit& circuit, Remarks& remarks) {
  std::vector<bool> reported(circuit.nodes() + 1);
  floating_nodes(circuit, reported, remarks);
  source_loops(circuit, remarks);
  no_dc_path(circuit, reported, remarks);
}

}  // namespace cir
