// Expansion of subcircuit calls: each X card is replaced by the elements of
// its definition, named after the call (X1.R1), with the definition's pins
// joined to the call's nodes and its other nodes made the call's own
// (X1.mid). Ground is the same node everywhere. A definition is looked up
// where the call is written, then in the definitions around it.
#pragma once

#include "cir2mat/circuit.h"
#include "cir2mat/netlist.h"

namespace cir {

// Bounds on what an expansion may grow to.
constexpr int kMaxDepth = 100;    // calls within calls
constexpr int kMaxCards = 20000;  // elements and calls, all expanded

// Throws NetlistError for an undefined subcircuit, one that calls itself,
// a call with the wrong number of nodes, a missing or wrong Vctl of F and
// H (it must be a V source of the same circuit or subcircuit), a name given
// to two elements, and expansions beyond the bounds above.
Circuit expand_subcircuits(const Netlist& netlist);

}  // namespace cir
