/*
 * Joins each entry of the matrix system with the element it came from, as tab-separated text.
 * Heading, entries and unknowns all pass through row(), so every line has the same six columns.
 */
#include "cir2mat/legend_file.h"

#include "cir2mat/value.h"

namespace cir {
namespace {

std::string row(const std::string& name, const std::string& element, const std::string& kind,
                const std::string& value, const std::string& at, const std::string& column) {
  // Nothing is escaped: a tab or line break inside a field would shift the columns.
  return name + "\t" + element + "\t" + kind + "\t" + value + "\t" + at + "\t" + column + "\n";
}

}  // namespace

std::string legend_text(const Circuit& circuit, const MatrixSystem& system) {
  std::string text = row("name", "element", "kind", "value", "row", "column");
  // The list holds pointers because an initializer list of vectors would copy both.
  for (const std::vector<Entry>* list : {&system.coefficients, &system.right_hand_side})
    for (const Entry& e : *list)
      text += row(e.name, circuit.elements[e.element].name, kind_name(e.kind),
                  format_value(e.element_value), std::to_string(e.row),
                  e.column ? std::to_string(e.column) : "-");
  for (const Unknown& u : system.unknowns)
    text += row(u.name, u.what, "unknown", "-", "-", std::to_string(u.column));
  return text;
}

}  // namespace cir
