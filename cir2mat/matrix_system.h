// The modified nodal equations of a circuit, in one of two forms: as named
// matrix entries (an element at up to four positions), or with each element
// once, as an edge in the row graph and one in the column graph. What the
// matrix file and the legend are written from.
#pragma once

#include <string>
#include <vector>

namespace cir {

// What an entry stands for; the legend names it so that a script can put
// in the value at any s: conductance 1/R, capacitance s*C, inductance
// 1/(s*L), the others as they are.
enum class EntryKind {
  conductance,
  capacitance,
  inductance,
  transconductance,
  gain,
  unit,
  source,
  nullor
};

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

// The two forms of the equations.
enum class Form { entries, edges };

// One line of the edge form:
//   g  a general element: value * s^power * (e_i - e_j)(e_k - e_l)^T in A
//   o  a nullor: the norator i -> j in the rows, the nullator k -> l in the
//      columns (no value)
//   c  a source between two rows: b_i += value, b_j -= value
//   b  a source in one row: b_i += value (j = 0)
// Node 0 is the datum, which no row or column is.
struct EdgeLine {
  char kind = 'g';
  std::string name;  // as the matrix file writes it, letter included: gR1, oO1, cI1
  int element = 0;   // index into the circuit's elements
  EntryKind what = EntryKind::unit;
  int i = 0, j = 0, k = 0, l = 0;
  long double value = 0;  // 1/R, C, 1/L, gm, gain, 1 for a unit; the source's value
  int power = 0;          // of s: C 1, L -1, the others 0
};

struct MatrixSystem {
  Form form = Form::entries;
  std::vector<std::string> rows;    // rows[k - 1]: what row and column k belong to
  std::vector<Entry> coefficients;  // in the order of the elements
  std::vector<Entry> right_hand_side;
  std::vector<Unknown> unknowns;
  std::vector<std::string> bases;   // the name chosen for each element
  std::vector<int> zeroed_sources;  // elements set to 0 by .tf
  // The edge form: its g and o lines in the order of the elements, its c and
  // b lines, and the elements left out because they add nothing.
  std::vector<EdgeLine> elements;
  std::vector<EdgeLine> sources;
  std::vector<int> dropped;
};

}  // namespace cir
