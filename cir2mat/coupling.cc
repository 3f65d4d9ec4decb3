/*
 * Rewrites the K elements and the inductors they name in place, in one walk over the element list.
 * For each K the checks on the coupling and on both inductors come first and the three values are
 * replaced after them, so a throw leaves that K and its pair as they were. One note at the end
 * covers all the couplings.
 */
#include "cir2mat/coupling.h"

#include <cmath>
#include <string>
#include <vector>

#include "cir2mat/value.h"

namespace cir {

void apply_coupling(Circuit& circuit, Remarks& remarks) {
  // Holds the index of the K that took each element, -1 while it is free; a second scaling would
  // start from an already reduced inductance.
  std::vector<int> coupled_by(circuit.elements.size(), -1);
  std::string names;
  int count = 0;
  for (std::size_t i = 0; i < circuit.elements.size(); ++i) {
    Element& k = circuit.elements[i];
    if (k.letter != 'K') continue;
    const long double c = k.value;
    // Written as a negation so that a NaN is refused too.
    if (!(std::fabs(c) < 1) || c == 0)
      throw NetlistError(k.line, "coupling " + format_value(c) + " of " + k.name +
                                     ": it must lie between -1 and 1, and not be 0 (a coupling "
                                     "of 1 makes the inductances singular)");
    // Comes before the loop, which would otherwise report the inductor as coupled twice by the
    // same K.
    if (k.coupled[0] == k.coupled[1])
      throw NetlistError(
          k.line, k.name + " couples " + circuit.elements[k.coupled[0]].name + " with itself");
    for (int l : k.coupled) {
      if (coupled_by[l] >= 0)
        throw NetlistError(k.line, circuit.elements[l].name + " is coupled by " +
                                       circuit.elements[coupled_by[l]].name + " and by " + k.name +
                                       ": an inductor may be coupled once");
      if (circuit.elements[l].symbolic)
        throw NetlistError(k.line,
                           circuit.elements[l].name + ", coupled by " + k.name + ", has no value");
      coupled_by[l] = static_cast<int>(i);
    }
    Element& a = circuit.elements[k.coupled[0]];
    Element& b = circuit.elements[k.coupled[1]];
    if (!(a.value > 0 && b.value > 0))
      throw NetlistError(k.line, k.name + " couples inductances that are not positive");
    const long double rest = 1 - c * c;
    // Needs both inductances before they are scaled: 1m and 4m with a coupling of 0.5 give rest
    // 0.75 and mutual -3m, and then become 0.75m and 3m.
    const long double mutual = -std::sqrt(a.value * b.value) * rest / c;
    a.value *= rest;
    b.value *= rest;
    a.symbol.clear();
    b.symbol.clear();
    k.value = mutual;
    k.symbolic = false;
    k.nodes = {a.nodes[0], a.nodes[1], b.nodes[0], b.nodes[1]};
    if (++count <= 4) names += (count > 1 ? ", " : "") + k.name;
  }
  if (count == 0) return;
  if (count > 4) names += " and " + std::to_string(count - 4) + " more";
  remarks.notes.push_back(
      {0, "coupled inductors (" + names +
              "): each inductor enters with L (1 - k^2), the coupling with -sqrt(L1 L2) "
              "(1 - k^2) / k, the inverse of the inductance matrix"});
}

}  // namespace cir
