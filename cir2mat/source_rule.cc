#include "cir2mat/source_rule.h"

#include <cmath>
#include <string>
#include <vector>

#include "cir2mat/value.h"

namespace cir {
namespace {

bool is_source(const Element& e) { return e.letter == 'V' || e.letter == 'I'; }

// "V1, V2 and 3 more", the first few of the names.
std::string name_list(const std::vector<std::string>& names) {
  // Eight names give the first six and then "and 2 more".
  constexpr std::size_t kShown = 6;
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < kShown; ++i) text += (i ? ", " : "") + names[i];
  if (names.size() > kShown) text += " and " + std::to_string(names.size() - kShown) + " more";
  return text;
}

// The real excitation of magnitude and phase (degrees).
long double excitation(const Element& e) {
  const long double magnitude = e.ac->real();
  const long double turns = e.ac->imag() / 360;
  // floor rounds down, so negative phases work too: -180 gives -0.5 - (-1) = 0.5 and the sign
  // flips, while 90 gives 0.25 and throws.
  const long double rest = turns - std::floor(turns);  // in [0, 1)
  if (rest == 0) return magnitude;
  if (rest == 0.5L) return -magnitude;
  throw NetlistError(e.line, "AC phase " + format_value(e.ac->imag()) + " in " + e.name +
                                 ": the matrix file holds real values, so the phase must be a "
                                 "multiple of 180 degrees");
}

}  // namespace

void apply_source_rule(Circuit& circuit, Remarks& remarks) {
  const Element* driven = nullptr;
  for (const Element& e : circuit.elements)
    if (is_source(e) && e.ac && !driven) driven = &e;
  std::vector<std::string> names;
  if (!driven) {
    for (const Element& e : circuit.elements)
      if (is_source(e) && (e.value != 0 || e.symbolic)) names.push_back(e.name);
    if (names.size() > 1)
      remarks.notes.push_back({0,
                               "no source has an AC value, so each one excites the circuit "
                               "with its value as given: " +
                                   name_list(names)});
    return;
  }
  const std::string first = driven->name;
  for (Element& e : circuit.elements) {
    if (!is_source(e)) continue;
    if (e.ac) {
      e.value = excitation(e);
    } else {
      // Tested before the value is overwritten, or a source with a nonzero value would go
      // unreported.
      if (e.value != 0 || e.symbolic) names.push_back(e.name);
      e.value = 0;
    }
    e.symbolic = false;
  }
  if (!names.empty())
    remarks.notes.push_back(
        {0, name_list(names) + (names.size() == 1 ? " has" : " have") +
                " no AC value: 0 in the small-signal circuit (a V source shorted, an I source "
                "open), as " +
                first + " has one"});
}

}  // namespace cir
