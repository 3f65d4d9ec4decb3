// Checks of the circuit's connections that make its equations singular at
// some or at all frequencies. They warn and never stop the translation:
//   - a node with only one element terminal (floating);
//   - V, E and H sources and op-amp and nullor outputs that form a loop;
//   - nodes with no DC path to ground, reached only through capacitors and
//     current sources (G, F, I, the control inputs of E and G).
#pragma once

#include "cir2mat/circuit.h"
#include "cir2mat/diagnostic.h"

namespace cir {

void check_topology(const Circuit& circuit, Remarks& remarks);

}  // namespace cir
