/*
 * Runs the stages of a translation in a fixed order over one Translation, each stage working on
 * what the earlier ones stored there. Remarks gather in it along the way, and two local helpers
 * add one summary note each, so that a large circuit does not flood the user with messages. A
 * NetlistError thrown midway leaves the fields filled so far in place and the output texts
 * unwritten.
 */
#include "cir2mat/translate.h"

#include <algorithm>

#include "cir2mat/coupling.h"
#include "cir2mat/edge_formulation.h"
#include "cir2mat/formulation.h"
#include "cir2mat/legend_file.h"
#include "cir2mat/mat_file.h"
#include "cir2mat/netlist_reader.h"
#include "cir2mat/source_rule.h"
#include "cir2mat/subcircuits.h"
#include "cir2mat/topology.h"

namespace cir {
namespace {

// One note for all elements that were given no value.
void symbolic_note(const Circuit& circuit, Remarks& remarks) {
  std::string names;
  int count = 0;
  for (const Element& e : circuit.elements) {
    if (!e.symbolic) continue;
    // Counting goes on after the sixth name, so eight such elements give six names and " and 2
    // more".
    if (++count <= 6) names += (count > 1 ? ", " : "") + e.name;
  }
  if (count == 0) return;
  if (count > 6) names += " and " + std::to_string(count - 6) + " more";
  remarks.notes.push_back({0, (count == 1 ? "no value given for " : "no values given for ") +
                                  names + ": taken as symbols of value 1"});
}

// One note for the entries (edge form: elements) named after parameters
// ({Rf}), with the elements that share each name.
void symbol_note(const Circuit& circuit, const MatrixSystem& system, Remarks& remarks) {
  std::vector<std::pair<std::string, std::vector<std::string>>> shared;  // base, elements
  for (std::size_t i = 0; i < circuit.elements.size(); ++i) {
    const Element& e = circuit.elements[i];
    // bases runs parallel to circuit.elements, one entry per element in the same order. An element
    // whose base is its own name needs no explanation.
    if (e.symbol.empty() || e.name == system.bases[i]) continue;
    // A linear search keeps the names in order of first appearance.
    auto at = std::find_if(shared.begin(), shared.end(),
                           [&](const auto& s) { return s.first == system.bases[i]; });
    if (at == shared.end()) at = shared.insert(shared.end(), {system.bases[i], {}});
    at->second.push_back(e.name);
  }
  if (shared.empty()) return;
  std::string text = system.form == Form::edges ? "elements named after parameters:"
                                                : "entries named after parameters:";
  for (std::size_t k = 0; k < shared.size() && k < 6; ++k) {
    const auto& [base, elements] = shared[k];
    // elements[0] exists, as every group gets an element right after it is inserted. R1, R2 and R3
    // sharing Rf give " aRf for R1 and 2 more".
    text += std::string(k ? ";" : "") + " a" + base + " for " + elements[0];
    if (elements.size() > 1) text += " and " + std::to_string(elements.size() - 1) + " more";
  }
  if (shared.size() > 6) text += "; and " + std::to_string(shared.size() - 6) + " more names";
  remarks.notes.push_back({0, text});
}

}  // namespace

void translate(std::string_view raw, const std::string& source, const std::string& legend,
               Translation& t, const Includer& includer, Form form) {
  read_cards(raw, includer, t.deck);
  const Netlist netlist = read_netlist(t.deck, t.remarks);
  t.circuit = expand_subcircuits(netlist);
  apply_source_rule(t.circuit, t.remarks);
  apply_coupling(t.circuit, t.remarks);
  // Checked before the equations are formed, so neither formulation meets a circuit without
  // unknown node voltages.
  if (t.circuit.nodes() == 0) throw NetlistError(0, "the circuit has no node other than ground");
  t.system = form == Form::edges ? formulate_edges(t.circuit, netlist, t.remarks)
                                 : formulate(t.circuit, netlist);
  // Throws for a part not tied to ground, so no matrix text is made from singular equations.
  check_topology(t.circuit, t.remarks);
  symbolic_note(t.circuit, t.remarks);
  symbol_note(t.circuit, t.system, t.remarks);
  t.mat = mat_text(t.circuit, t.system, source, legend);
  t.legend = legend_text(t.circuit, t.system);
}

}  // namespace cir
