// The modified nodal equations of a circuit as named entries: what the
// matrix file and the legend are written from.
#pragma once

#include <string>
#include <vector>

namespace cir {

// What an entry stands for; the legend names it so that a script can put
// in the value at any s: conductance 1/R, capacitance s*C, inductance
// 1/(s*L), the others as they are.
enum class EntryKind { conductance, capacitance, inductance, transconductance, gain, unit, source };

const char* kind_name(EntryKind kind);

struct Entry {
  std::string name;  // with its kind letter: aR1, aR1m, bV1
  int element = 0;   // index into the circuit's elements
  EntryKind kind = EntryKind::unit;
  int row = 0;
  int column = 0;         // 0 for a right-hand-side entry
  long double value = 0;  // the entry at s = 1, as the matrix file has it
  // The element's own value with the entry's sign: R, C, L, gm, the gain or
  // transresistance, 1 for a unit entry, the source's value.
  long double element_value = 0;
};

struct Unknown {
  std::string name;  // with its kind letter: xout, xiV1
  std::string what;  // v(out), i(V1)
  int column = 0;
};

struct MatrixSystem {
  std::vector<std::string> rows;    // rows[k - 1]: what row and column k belong to
  std::vector<Entry> coefficients;  // in the order of the elements
  std::vector<Entry> right_hand_side;
  std::vector<Unknown> unknowns;
  std::vector<std::string> bases;   // the name chosen for each element
  std::vector<int> zeroed_sources;  // elements set to 0 by .tf
};

}  // namespace cir
