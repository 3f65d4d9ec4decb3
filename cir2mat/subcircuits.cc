#include "cir2mat/subcircuits.h"

#include <string>
#include <vector>

#include "cir2mat/diagnostic.h"
#include "cir2mat/names.h"

namespace cir {
namespace {

// One level of the expansion: the definition being expanded, the prefix of
// its names, and where its pins go.
struct Call {
  int definition = 0;
  std::string prefix;               // "" for the main circuit, else "X1." ...
  std::map<std::string, int> pins;  // lower-case pin name -> node number
  int line = 0;                     // of the X card, 0 for the main circuit
};

class Expander {
 public:
  explicit Expander(const Netlist& n) : netlist_(n), scope_(n.definitions.size()) {
    for (std::size_t i = 1; i < n.definitions.size(); ++i) {
      const Definition& d = n.definitions[i];
      scope_[d.parent][lower_case(d.name)] = static_cast<int>(i);
    }
    circuit_.title = n.title;
    circuit_.node_names.push_back("0");
    circuit_.node_lines.push_back(0);
  }

  Circuit run() {
    Call main;
    expand(main);
    resolve_controls();
    return std::move(circuit_);
  }

 private:
  void expand(const Call& call) {
    stack_.push_back(&call);
    for (const ElementCard& card : netlist_.definitions[call.definition].elements) {
      if (++cards_ > kMaxCards)
        throw NetlistError(outermost_line(card.line), "the subcircuits expand to more than " +
                                                          std::to_string(kMaxCards) + " elements");
      std::vector<int> nodes;
      for (const std::string& n : card.nodes) nodes.push_back(node(call, n, card.line));
      if (card.letter == 'X') {
        expand(callee(call, card, nodes));
      } else {
        add_element(call, card, std::move(nodes));
      }
    }
    stack_.pop_back();
  }

  // The call that an X card makes, its definition found and checked.
  Call callee(const Call& caller, const ElementCard& card, const std::vector<int>& nodes) {
    Call c;
    c.definition = find_definition(caller.definition, card);
    c.prefix = caller.prefix + card.name + ".";
    c.line = card.line;
    const Definition& d = netlist_.definitions[c.definition];
    for (const Call* open : stack_)
      if (open->definition == c.definition)
        throw NetlistError(card.line, "subcircuit " + d.name + " calls itself (through " +
                                          caller.prefix + card.name + ")");
    // stack_ holds the main circuit and the calls open around this one.
    if (stack_.size() > static_cast<std::size_t>(kMaxDepth))
      throw NetlistError(card.line,
                         "subcircuits called more than " + std::to_string(kMaxDepth) + " deep");
    if (d.pins.size() != nodes.size())
      throw NetlistError(card.line, "wrong number of nodes for " + card.name + ": subcircuit " +
                                        d.name + " has " + std::to_string(d.pins.size()) +
                                        " pins, the call gives " + std::to_string(nodes.size()));
    for (std::size_t i = 0; i < nodes.size(); ++i) c.pins[lower_case(d.pins[i])] = nodes[i];
    return c;
  }

  int find_definition(int scope, const ElementCard& card) const {
    const std::string key = lower_case(card.reference);
    for (int s = scope; s >= 0; s = netlist_.definitions[s].parent) {
      auto found = scope_[s].find(key);
      if (found != scope_[s].end()) return found->second;
    }
    throw NetlistError(card.line,
                       "undefined subcircuit " + card.reference + " (called by " + card.name + ")");
  }

  int node(const Call& call, const std::string& name, int line) {
    if (is_ground(name)) return 0;
    auto pin = call.pins.find(lower_case(name));
    if (pin != call.pins.end()) return pin->second;
    const std::string full = call.prefix + name;
    auto [at, added] = circuit_.node_index.emplace(lower_case(full), circuit_.nodes() + 1);
    if (added) {
      circuit_.node_names.push_back(full);
      circuit_.node_lines.push_back(line);
    }
    return at->second;
  }

  void add_element(const Call& call, const ElementCard& card, std::vector<int> nodes) {
    Element e;
    e.letter = card.letter;
    e.name = call.prefix + card.name;
    e.nodes = std::move(nodes);
    e.value = card.value.value_or(1);
    e.symbolic = !card.value && !card.ac && card.letter != 'O' && card.letter != 'N';
    e.ac = card.ac;
    e.line = card.line;
    const int index = static_cast<int>(circuit_.elements.size());
    if (!circuit_.element_index.emplace(lower_case(e.name), index).second)
      throw NetlistError(card.line, "a second element named " + e.name);
    controls_.push_back(card.letter == 'F' || card.letter == 'H' ? call.prefix + card.reference
                                                                 : std::string());
    circuit_.elements.push_back(std::move(e));
  }

  // Vctl names a V source of the circuit or subcircuit that F or H is in.
  void resolve_controls() {
    for (std::size_t i = 0; i < circuit_.elements.size(); ++i) {
      Element& e = circuit_.elements[i];
      if (controls_[i].empty()) continue;
      auto found = circuit_.element_index.find(lower_case(controls_[i]));
      if (found == circuit_.element_index.end())
        throw NetlistError(e.line, "missing Vctl: no voltage source " + controls_[i] + " for " +
                                       e.name + " in its circuit");
      if (circuit_.elements[found->second].letter != 'V')
        throw NetlistError(e.line,
                           "Vctl " + controls_[i] + " of " + e.name + " is not a voltage source");
      e.control = found->second;
    }
  }

  // The line of the call in the main circuit through which `line` is reached.
  int outermost_line(int line) const { return stack_.size() > 1 ? stack_[1]->line : line; }

  const Netlist& netlist_;
  std::vector<std::map<std::string, int>> scope_;  // definitions written in each
  Circuit circuit_;
  std::vector<std::string> controls_;  // full Vctl name per element, or ""
  std::vector<const Call*> stack_;
  int cards_ = 0;
};

}  // namespace

Circuit expand_subcircuits(const Netlist& netlist) { return Expander(netlist).run(); }

}  // namespace cir
