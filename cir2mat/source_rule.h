// The small-signal rule for independent sources, as SPICE applies it in an
// AC analysis: when any V or I source of the circuit has an AC
// value, each source excites the circuit with its AC value and
// every source without one is 0 (a V source shorted, an I source open).
// When none has one, each source keeps the value it was given.
#pragma once

#include "cir2mat/circuit.h"
#include "cir2mat/diagnostic.h"

namespace cir {

// Sets the `value` of every V and I source from its AC value or to 0, as
// above, and notes what it did: the sources it set to 0, or, with no AC
// value anywhere and more than one source of a value other than 0,
// that the values as given were taken. Throws NetlistError for an AC phase
// that makes the value complex (other than a multiple of 180 degrees):
// the matrix file holds real values.
void apply_source_rule(Circuit& circuit, Remarks& remarks);

}  // namespace cir
