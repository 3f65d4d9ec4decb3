// Modified nodal analysis: a row and a column per node, and one more of
// each only where an element needs them: V, E and H sources (their
// equation and their current), O and N (the nullator's equation and the
// norator's current). The current of a V source is also what controls F
// and H. Every element gets one named entry per position, its name with a
// suffix for the sign and the part of the element:
//   R C L G      aX at (n+, n+), (n-, n-); aXm = -aX at the crossings
//                (G: rows n+ n-, columns nc+ nc-); C enters as C, L as 1/L
//   F            aX = gain at (n+, i(Vctl)), aXm at (n-, i(Vctl))
//   V            aX = 1, aXm = -1: column i(V) at n+, n-; row of V at n+, n-;
//                bX = value in its row
//   I            bXm = -value at n+, bX = value at n- (the current flows from
//                n+ through the source to n-)
//   E            units as V, but its row negated; aXg = gain at nc+,
//                aXgm at nc-:  gain (v(nc+) - v(nc-)) - v(n+) + v(n-) = 0
//   H            units as E; aXr = r at column i(Vctl)
//   K            aX = 1/Mx at (L1 n+, L2 n+), (L1 n-, L2 n-) and the same with L1
//                and L2 exchanged, aXm = -aX at the crossings (coupling.h)
//   O, N         aX at (out, i(O)) [N: aX at out+, aXm at out-] and in the
//                row: aX at in+, aXm at in-:  v(in+) - v(in-) = 0
// Entries in row or column 0 (ground) are left out.
#pragma once

#include <string>
#include <vector>

#include "cir2mat/circuit.h"
#include "cir2mat/entry_names.h"
#include "cir2mat/matrix_system.h"
#include "cir2mat/netlist.h"

namespace cir {

// Capacities of the files symexp reads.
constexpr int kMaxRows = 190;
constexpr std::size_t kMaxCoefficients = 500;
constexpr std::size_t kMaxListEntries = 200;  // right-hand-side entries, unknowns

// The unknowns are what the .print and .tf cards of the netlist ask for,
// the .tf output first, each once; with neither, every node voltage. .tf
// gives its source the value 1 and every other independent source 0.
// Throws NetlistError for more rows or entries than symexp takes, and for
// requests that name no node or source.
MatrixSystem formulate(const Circuit& circuit, const Netlist& netlist);

// The element of a name in .print or .tf; throws NetlistError at line when
// the circuit has none.
int element_named(const Circuit& circuit, const std::string& name, int line);

// The value of every element as the equations take a source's: .tf drives
// its source with 1 and sets every other V and I to 0, listing in zeroed
// those it set that had a value. Throws NetlistError when the .tf source is
// no V or I.
std::vector<long double> independent_source_values(const Circuit& circuit, const Netlist& netlist,
                                                   std::vector<int>& zeroed);

// The unknowns that the .print and .tf cards ask for, the .tf output
// first, each once; with neither, every node voltage. rows names each row;
// branch gives the row and column of each element's branch, or 0. Throws
// NetlistError for a request that names no node or no branch current, or
// for more unknowns than symexp reads.
std::vector<Unknown> requested_unknowns(const Circuit& circuit, const Netlist& netlist,
                                        const std::vector<std::string>& rows,
                                        const std::vector<int>& branch);

// The base of every element's names, in the order of the elements, for
// either form: its own name, or, for an R, C, L, G or F whose value is a
// parameter ({Rf}), the parameter, shared by every element of its letter,
// parameter and value. forms_of gives the names each letter writes.
std::vector<std::string> element_bases(const Circuit& circuit,
                                       std::vector<NameForm> (*forms_of)(char letter));

}  // namespace cir
