// Turns the cards of a netlist into elements, subcircuit definitions and
// requests, checking each card's own syntax: the element letter, the number
// of nodes, the value. Names are resolved later, when subcircuits are
// expanded.
#pragma once

#include "cir2mat/cards.h"
#include "cir2mat/diagnostic.h"
#include "cir2mat/netlist.h"

namespace cir {

// Reads every card, each fault of a card in remarks.errors; then, if there
// were faults, moves the last of them out and throws it as a NetlistError,
// so that the errors in order are remarks.errors and the one thrown.
// Analysis cards
// (.ac, .op, .tran, ...) and .control blocks add a warning each and are
// otherwise skipped.
Netlist read_netlist(const Deck& deck, Remarks& remarks);

}  // namespace cir
