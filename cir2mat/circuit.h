// The circuit with its subcircuits expanded: every element with its full
// hierarchical name (X1.Rpi), its nodes numbered, the controlling source of
// F and H found. Node numbers follow the order in which the nodes first
// appear; 0 is ground.
#pragma once

#include <complex>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cir {

struct Element {
  char letter = 0;           // R C L G E F H V I O N K
  std::string name;          // full name as written, X1.X2.Rpi
  std::vector<int> nodes;    // in the order of the card
  int control = -1;          // F, H: the index of the controlling V source
  std::vector<int> coupled;  // K: the indices of its two inductors
  long double value = 1;
  bool symbolic = false;  // no value was given; `value` is 1
  // V and I as read: the AC magnitude and phase (degrees) of an AC
  // value on the card. apply_source_rule turns them into `value`.
  std::optional<std::complex<long double>> ac;
  // The parameter the value was given as, {Rf}: elements of one letter
  // with the same parameter and value share the names of their entries.
  std::string symbol;
  int line = 0;  // of the element's card
};

struct Circuit {
  std::string title;
  std::vector<std::string> node_names;  // [0] is ground, "0"
  std::vector<int> node_lines;          // the line where each node first appears
  std::vector<Element> elements;
  std::map<std::string, int> node_index;     // by lower-case full name
  std::map<std::string, int> element_index;  // by lower-case full name

  int nodes() const { return static_cast<int>(node_names.size()) - 1; }
};

}  // namespace cir
