// Coupled inductors (K) in the nodal equations. An inductor enters them as
// the admittance 1/(s L); two coupled inductors enter as the inverse of
// their inductance matrix over s, exactly:
//   [L1 M; M L2]^-1 = [1/L1' 1/Mx; 1/Mx 1/L2'],
//   L1' = L1 (1 - k^2), L2' = L2 (1 - k^2), Mx = -sqrt(L1 L2) (1 - k^2) / k,
// with M = k sqrt(L1 L2). So each inductor keeps its own entries, with the
// inductance L' in place of L, and the K element gets entries of the
// inductance Mx between the node pairs of the two inductors.
#pragma once

#include "cir2mat/circuit.h"
#include "cir2mat/diagnostic.h"

namespace cir {

// Gives each coupled inductor the value L', each K the value Mx and the
// nodes n+ n- of its first inductor, then of its second, and notes what it
// did. Throws NetlistError for a coupling of magnitude 1 or more, or of 0,
// for an inductor with no value or coupled by more than one K, and for a
// K that couples an inductor with itself.
void apply_coupling(Circuit& circuit, Remarks& remarks);

}  // namespace cir
