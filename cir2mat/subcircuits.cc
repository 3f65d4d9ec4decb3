#include "cir2mat/subcircuits.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "cir2mat/diagnostic.h"
#include "cir2mat/expression.h"
#include "cir2mat/names.h"
#include "cir2mat/value.h"

namespace cir {
namespace {

// One level of the expansion: the definition being expanded, the prefix of
// its names, and where its pins go.
struct Call {
  int definition = 0;
  std::string prefix;               // "" for the main circuit, else "X1." ...
  std::map<std::string, int> pins;  // lower-case pin name -> node number
  int line = 0;                     // of the X card, 0 for the main circuit
  // The parameters of this call: its .subckt defaults with what the X card
  // gives, and its .param cards; names not found here are looked up in
  // `outer`, the call of the definition this one is written in (or the
  // main circuit).
  std::map<std::string, long double> parameters;
  const Call* outer = nullptr;
};

class Expander {
 public:
  explicit Expander(const Netlist& n) : netlist_(n), scope_(n.definitions.size()) {
    for (std::size_t i = 1; i < n.definitions.size(); ++i) {
      const Definition& d = n.definitions[i];
      // Filled before the expansion starts, so a subcircuit may be called above its definition.
      scope_[d.parent][lower_case(d.name)] = static_cast<int>(i);
    }
    circuit_.title = n.title;
    // Ground takes index 0 in both vectors, so a node's number is also its index.
    circuit_.node_names.push_back("0");
    circuit_.node_lines.push_back(0);
  }

  Circuit run() {
    Call main;
    for (const std::string& g : netlist_.globals) globals_.insert(g);
    set_parameters(main, netlist_.definitions[0].params);
    expand(main);
    resolve_controls();
    return std::move(circuit_);
  }

 private:
  void expand(const Call& call) {
    // Only the address is stored. The Call made for an X card is a temporary that lives until its
    // expand() returns, which is long enough.
    stack_.push_back(&call);
    for (const ElementCard& card : netlist_.definitions[call.definition].elements) {
      // Counts every card, X cards too, so that a small netlist whose calls multiply at each level
      // is stopped early.
      if (++cards_ > kMaxCards)
        throw NetlistError(outermost_line(card.line), "the subcircuits expand to more than " +
                                                          std::to_string(kMaxCards) + " elements");
      std::vector<int> nodes;
      // Nodes are resolved in the caller's scope, before the callee's prefix applies.
      for (const std::string& n : card.nodes) nodes.push_back(node(call, n, card.line));
      if (card.letter == 'X') {
        expand(callee(call, card, nodes));
      } else {
        add_element(call, card, std::move(nodes));
      }
    }
    stack_.pop_back();
  }

  // ---- Parameters ---------------------------------------------------------

  std::optional<long double> lookup(const Call& call, const std::string& name) const {
    for (const Call* c = &call; c; c = c->outer) {
      auto found = c->parameters.find(name);
      if (found != c->parameters.end()) return found->second;
    }
    return std::nullopt;
  }

  // The value of a number or expression in the scope of `call`.
  long double evaluate_in(const Call& call, const std::string& text, bool expression, int line,
                          const std::string& what) const {
    if (!expression) return *parse_value(text);
    std::string why;
    const std::optional<long double> v = evaluate(
        text, [&](const std::string& name) { return lookup(call, name); }, why);
    if (!v) throw NetlistError(line, "{" + text + "} for " + what + ": " + why);
    return *v;
  }

  // Sets the assignments in order; each sees those before it.
  void set_parameters(Call& call, const std::vector<Assignment>& list) const {
    for (const Assignment& a : list)
      call.parameters[a.name] =
          evaluate_in(call, a.text, a.expression, a.line,
                      a.name + "=" + (call.prefix.empty() ? "" : " in " + call.prefix));
  }

  // The call of the definition that `definition` is written in, from the
  // calls open now (the innermost one), or the main circuit.
  const Call* outer_of(int definition) const {
    const int parent = netlist_.definitions[definition].parent;
    for (auto at = stack_.rbegin(); at != stack_.rend(); ++at)
      if ((*at)->definition == parent) return *at;
    return stack_.front();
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
                                        (d.pins.size() == 1 ? " pin" : " pins") +
                                        ", the call gives " + std::to_string(nodes.size()));
    for (std::size_t i = 0; i < nodes.size(); ++i) c.pins[lower_case(d.pins[i])] = nodes[i];
    // The call's parameters are worked out in the caller's scope, the
    // defaults they leave in the definition's own.
    c.outer = outer_of(c.definition);
    std::map<std::string, long double> given;
    for (const Assignment& a : card.parameters) {
      if (std::none_of(d.defaults.begin(), d.defaults.end(),
                       [&](const Assignment& p) { return p.name == a.name; }))
        throw NetlistError(a.line, "subcircuit " + d.name + " has no parameter " + a.name +
                                       " (given by " + card.name + ")");
      given[a.name] =
          evaluate_in(caller, a.text, a.expression, a.line, a.name + "= of " + card.name);
    }
    for (const Assignment& a : d.defaults) {
      auto g = given.find(a.name);
      c.parameters[a.name] =
          g != given.end() ? g->second
                           : evaluate_in(c, a.text, a.expression, a.line,
                                         a.name + "= of .subckt " + d.name + " in " + card.name);
    }
    set_parameters(c, d.params);
    return c;
  }

  int find_definition(int scope, const ElementCard& card) const {
    const std::string key = lower_case(card.reference);
    // Looks outward from the definition that holds the call, so an inner definition hides an outer
    // one of the same name. The main circuit's parent is -1, which ends the loop.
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
    const std::string full = globals_.count(lower_case(name)) ? name : call.prefix + name;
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
    e.symbolic = !card.value && card.expression.empty() && !card.ac && card.letter != 'O' &&
                 card.letter != 'N';
    e.ac = card.ac;
    if (card.linear) {
      e.value = slope(call, card);
    } else if (!card.expression.empty()) {
      e.value = evaluate_in(call, card.expression, true, card.line, call.prefix + card.name);
      e.symbol = lone_name(card.expression);
    }
    for (const Assignment& a : card.parameters) {  // m, the multiplier
      const long double m =
          evaluate_in(call, a.text, a.expression, a.line, "m= of " + call.prefix + card.name);
      if (!(m > 0))
        throw NetlistError(a.line, "m= of " + call.prefix + card.name + " is " + format_value(m) +
                                       ": the multiplier must be positive");
      multiply(e, m);
    }
    if ((e.letter == 'R' || e.letter == 'L') && e.value == 0)
      throw NetlistError(card.line, "the value of " + e.name + " is 0: its entry would be 1/0");
    e.line = card.line;
    const int index = static_cast<int>(circuit_.elements.size());
    if (!circuit_.element_index.emplace(lower_case(e.name), index).second)
      throw NetlistError(card.line, "a second element named " + e.name);
    controls_.push_back(card.letter == 'F' || card.letter == 'H' ? call.prefix + card.reference
                                                                 : std::string());
    coupled_.push_back({});
    for (const std::string& l : card.inductors) coupled_.back().push_back(call.prefix + l);
    circuit_.elements.push_back(std::move(e));
  }

  // The gain of a VALUE={...} source: the slope of its expression in the
  // control voltage, which must be a straight line (tried at five points).
  long double slope(const Call& call, const ElementCard& card) const {
    const std::string name = call.prefix + card.name;
    auto at = [&](long double v) {
      std::string why;
      const std::optional<long double> y = evaluate(
          card.expression,
          [&](const std::string& p) -> std::optional<long double> {
            if (p == kVoltage) return v;
            return lookup(call, p);
          },
          why);
      if (!y) throw NetlistError(card.line, "the VALUE of " + name + ": " + why);
      return *y;
    };
    const long double y0 = at(0), gain = at(1) - y0;
    for (long double v : {-1.0L, 0.37L, 2.5L, 1000.0L}) {
      const long double want = y0 + gain * v;
      if (std::fabs(at(v) - want) > 1e-12L * (std::fabs(want) + std::fabs(y0) + std::fabs(gain)))
        throw NetlistError(card.line, "the VALUE of " + name +
                                          " is not linear in its voltage: its small-signal gain "
                                          "would depend on the operating point");
    }
    return gain;
  }

  // m elements in parallel: R and L divided by m, the others multiplied.
  // The element is no longer what its parameter stands for.
  static void multiply(Element& e, long double m) {
    if (m == 1) return;
    if (e.letter == 'R' || e.letter == 'L') {
      e.value /= m;
    } else {
      e.value *= m;
      if (e.ac) *e.ac = {e.ac->real() * m, e.ac->imag()};
    }
    e.symbol.clear();
  }

  // Vctl names a V source of the circuit or subcircuit that F or H is in.
  void resolve_controls() {
    for (std::size_t i = 0; i < circuit_.elements.size(); ++i) {
      Element& e = circuit_.elements[i];
      for (const std::string& l : coupled_[i]) {
        auto found = circuit_.element_index.find(lower_case(l));
        if (found == circuit_.element_index.end() || circuit_.elements[found->second].letter != 'L')
          throw NetlistError(e.line, "no inductor " + l + " for " + e.name + " in its circuit");
        e.coupled.push_back(found->second);
      }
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
  std::vector<std::string> controls_;              // full Vctl name per element, or ""
  std::vector<std::vector<std::string>> coupled_;  // full names of a K's inductors
  std::vector<const Call*> stack_;
  std::set<std::string> globals_;  // lower case
  int cards_ = 0;
};

}  // namespace

Circuit expand_subcircuits(const Netlist& netlist) { return Expander(netlist).run(); }

}  // namespace cir
