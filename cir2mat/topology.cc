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

// "node a" or "nodes a, b and 3 more".
std::string node_list(const Circuit& c, const std::vector<int>& group) {
  std::string names;
  for (std::size_t i = 0; i < group.size() && i < 4; ++i)
    names += (i ? ", " : "") + c.node_names[group[i]];
  if (group.size() > 4) names += " and " + std::to_string(group.size() - 4) + " more";
  return (group.size() == 1 ? "node " : "nodes ") + names;
}

// The groups of nodes, in the order of their first nodes, that `joined`
// leaves apart from ground.
std::vector<std::vector<int>> apart_from_ground(const Circuit& c, Components& joined) {
  std::vector<std::vector<int>> groups(c.nodes() + 1);
  for (int n = 1; n <= c.nodes(); ++n)
    if (joined.find(n) != joined.find(0)) groups[joined.find(n)].push_back(n);
  std::erase_if(groups, [](const std::vector<int>& g) { return g.empty(); });
  return groups;
}

// A group of nodes that no element ties to ground makes the matrix
// singular. With every node of the group at 1 and all else at 0, A x = 0
// when each element joins the nodes of each pair of columns it writes to
// (R C L; the outputs of V E H N; the control inputs of E and G; the
// inputs of O and N, and the output of O to ground). The same holds for
// the rows, y A = 0, when each element joins the nodes of the rows it
// writes to (R C L; the outputs of V E H N G F; O's output to ground).
void singular_groups(const Circuit& c) {
  Components columns(c.nodes()), rows(c.nodes());
  for (const Element& e : c.elements) {
    const std::vector<int>& n = e.nodes;
    switch (e.letter) {
      case 'R':
      case 'C':
      case 'L':
      case 'V':
      case 'H':
        columns.join(n[0], n[1]), rows.join(n[0], n[1]);
        break;
      case 'E':
      case 'N':
        columns.join(n[0], n[1]), columns.join(n[2], n[3]), rows.join(n[0], n[1]);
        break;
      case 'G':
        columns.join(n[2], n[3]), rows.join(n[0], n[1]);
        break;
      case 'F':
        rows.join(n[0], n[1]);
        break;
      case 'O':
        columns.join(n[0], 0), columns.join(n[1], n[2]), rows.join(n[0], 0);
        break;
    }
  }
  for (Components* joined : {&columns, &rows}) {
    const std::vector<std::vector<int>> groups = apart_from_ground(c, *joined);
    if (groups.empty()) continue;
    std::string list = node_list(c, groups[0]);
    if (groups.size() > 1)
      list += " (and " + std::to_string(groups.size() - 1) +
              (groups.size() == 2 ? " more group)" : " more groups)");
    throw NetlistError(c.node_lines[groups[0][0]],
                       list + (groups[0].size() == 1 ? " has" : " have") +
                           " no connection to ground but through current sources or control "
                           "inputs: the equations are singular, and every formula would be 0");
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
  for (std::vector<int>& g : apart_from_ground(c, dc)) {
    std::erase_if(g, [&](int n) { return reported[n]; });
    if (g.empty()) continue;
    remarks.warnings.push_back(
        {c.node_lines[g[0]],
         node_list(c, g) + (g.size() == 1 ? " has" : " have") + " no DC path to ground"});
  }
}

}  // namespace

void check_topology(const Circuit& circuit, Remarks& remarks) {
  singular_groups(circuit);
  std::vector<bool> reported(circuit.nodes() + 1);
  floating_nodes(circuit, reported, remarks);
  source_loops(circuit, remarks);
  no_dc_path(circuit, reported, remarks);
}

}  // namespace cir
