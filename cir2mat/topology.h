// Checks of the circuit's connections that make its equations singular at
// some or at all frequencies. A group of nodes that nothing ties to ground
// (only current sources reach it) makes them singular at every frequency:
// an error. The others warn and do not stop the translation:
//   - a node with only one element terminal (floating);
//   - V, E and H sources and op-amp and nullor outputs that form a loop;
//   - nodes with no DC path to ground, reached only through capacitors and
//     current sources (G, F, I, the control inputs of E and G).
#pragma once

#include "cir2mat/circuit.h"
#include "cir2mat/diagnostic.h"

namespace cir {

// Throws NetlistError, naming the nodes, for a group of nodes with no
// connection to ground but through current sources (G, F, I) or control
// inputs; adds the warnings.
void check_topology(const Circuit& circuit, Remarks& remarks);

}  // namespace cir
