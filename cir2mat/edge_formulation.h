// Modified nodal analysis with each element once, as a pair of edges: its
// row-graph edge i -> j and its column-graph edge k -> l, a value and the
// power of s it goes with. A row and a column per node, and one more of
// each for a V, E or H source (its equation and its current), and for an
// op-amp (O) or nullor (N) whose current is asked for; every other O and N
// is a nullor line and adds no row. Names are the element's own, or the
// parameter it was given as (element_bases), with a suffix for its unit
// parts (m is the branch row or column of the element):
//   R C L     gX  n+ n- n+ n-  1/R s^0, C s^1, 1/L s^-1
//   G         gX  n+ n- nc+ nc-  gm
//   F         gX  n+ n- m(Vctl) 0  gain
//   V         gXi n+ n- m 0  1;  gXv m 0 n+ n-  1;  bX m value
//   E         gXi n+ n- m 0  1;  gXv m 0 n- n+  1;  gX m 0 nc+ nc-  gain
//   H         as E, with gX m 0 m(Vctl) 0  r:  r i(Vctl) - v(n+) + v(n-) = 0
//   K         gX  L1n+ L1n- L2n+ L2n-  1/Mx s^-1;  gXt  L2n+ L2n- L1n+ L1n-
//             1/Mx s^-1 (Mx and the inductors' values: coupling.h)
//   I         cX n- n+ value (bX at the one node that is not ground): the
//             current flows from n+ through the source to n-
//   O, N      oX out 0 in+ in- / oX out+ out- in+ in-; with its current
//             asked for gXi out 0 m 0 (N: out+ out-) and gXv m 0 in+ in-
// An element whose terminals (or, for G and F, output or control) coincide
// adds nothing and is left out, with a note.
#pragma once

#include "cir2mat/circuit.h"
#include "cir2mat/diagnostic.h"
#include "cir2mat/matrix_system.h"
#include "cir2mat/netlist.h"

namespace cir {

// As formulate() (the unknowns, .tf, the capacities of symexp), in the
// edge form. The notes on left-out elements go to remarks.
MatrixSystem formulate_edges(const Circuit& circuit, const Netlist& netlist, Remarks& remarks);

}  // namespace cir
