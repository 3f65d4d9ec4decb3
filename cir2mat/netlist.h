// The netlist as read: the elements of the main circuit and of every
// subcircuit definition, as written (names and nodes not yet resolved), and
// the requests for unknowns.
#pragma once

#include <complex>
#include <optional>
#include <string>
#include <vector>

namespace cir {

// The name that stands for the control voltage in the expression of an E or
// G source given as VALUE={...}.
constexpr const char* kVoltage = "v__control";

// name=value on a card: a .param, a default of .subckt ... params:, a
// parameter of an X call or an instance parameter (m=2). `name` is in lower
// case; `text` is a number or an expression (the text within the braces).
struct Assignment {
  std::string name;
  std::string text;
  bool expression = false;  // text came in braces or quotes
  int line = 0;
};

// One element card. `letter` is the upper-case element letter:
//   R C L  name n+ n- value          G E  name n+ n- nc+ nc- value
//   F H    name n+ n- Vctl value     V I  name n+ n- value
//   O      name out in+ in-          N    name out+ out- in+ in-
//   X      name nodes... subcircuit   K    name L1 L2 coupling
struct ElementCard {
  char letter = 0;
  std::string name;                  // as written, letter included
  std::vector<std::string> nodes;    // as written
  std::string reference;             // Vctl of F and H, subcircuit of X
  std::optional<long double> value;  // none: not given (a symbol of value 1)
  // A value in braces, {2*Rf}, evaluated when the subcircuits are expanded;
  // `value` is then none.
  std::string expression;
  // The instance parameters (m=2, tc1=...), and for X the parameters of
  // the call.
  std::vector<Assignment> parameters;
  std::vector<std::string> inductors;  // K: the two inductors it couples
  // E, G given as VALUE={...}: `expression` is linear in the name
  // kVoltage, the control voltage; its slope is the gain.
  bool linear = false;
  // V and I: the AC magnitude and phase (degrees) when the card has AC;
  // `value` is then the DC value, if one is given.
  std::optional<std::complex<long double>> ac;  // {magnitude, phase}
  int line = 0;
};

// A `.subckt` definition, or (the first of them) the main circuit.
struct Definition {
  std::string name;               // as written; empty for the main circuit
  std::vector<std::string> pins;  // as written
  std::vector<ElementCard> elements;
  std::vector<Assignment> defaults;  // .subckt ... params: a=1 b={2*a}
  std::vector<Assignment> params;    // its .param cards, in order
  int parent = -1;                   // the definition it is written in
  int line = 0;                      // of its .subckt card
};

// v(node) or i(element), as written.
struct Quantity {
  bool current = false;
  std::string name;
  int line = 0;
};

struct Netlist {
  std::string title;
  std::vector<std::string> globals;     // .global nodes, lower case
  std::vector<Definition> definitions;  // [0] is the main circuit
  std::vector<Quantity> prints;         // in the order of the .print cards
  std::optional<Quantity> tf_output;    // .tf v(OUT) SOURCE
  std::string tf_source;
};

}  // namespace cir
