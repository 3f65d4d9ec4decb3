/*
 * Produces the text that explains the names in the output, as a tab-separated table with a heading
 * line. The form of the system decides between two layouts, one for matrix entries and one for
 * edges. Both list the coefficients first, then the sources, then the unknowns, and put "-" where
 * a column does not apply.
 */
#include "cir2mat/legend_file.h"

#include "cir2mat/value.h"

namespace cir {
namespace {

// Fields are joined as they are, so a tab inside one starts a further column. The edges layout
// uses this to get seven columns out of six arguments.
std::string row(const std::string& name, const std::string& element, const std::string& kind,
                const std::string& value, const std::string& at, const std::string& column) {
  return name + "\t" + element + "\t" + kind + "\t" + value + "\t" + at + "\t" + column + "\n";
}

std::string entries_legend(const Circuit& circuit, const MatrixSystem& system) {
  // The value column shows the element's own value and not the matrix entry: a resistor of 1000 is
  // listed as 1000 although its entry is 0.001. Column 0, the right-hand side, appears as "-".
  std::string text = row("name", "element", "kind", "value", "row", "column");
  for (const std::vector<Entry>* list : {&system.coefficients, &system.right_hand_side})
    for (const Entry& e : *list)
      text += row(e.name, circuit.elements[e.element].name, kind_name(e.kind),
                  format_value(e.element_value), std::to_string(e.row),
                  e.column ? std::to_string(e.column) : "-");
  for (const Unknown& u : system.unknowns)
    text += row(u.name, u.what, "unknown", "-", "-", std::to_string(u.column));
  return text;
}

std::string edge(int from, int to) { return std::to_string(from) + " " + std::to_string(to); }

std::string edges_legend(const Circuit& circuit, const MatrixSystem& system) {
  std::string text = row("name", "element", "kind", "value", "power", "row\tcolumn");
  for (const EdgeLine& e : system.elements) {
    // A nullor has neither a value nor a power to show.
    const bool nullor = e.kind == 'o';
    text += row(e.name, circuit.elements[e.element].name, kind_name(e.what),
                nullor ? "-" : format_value(e.value), nullor ? "-" : std::to_string(e.power),
                edge(e.i, e.j) + "\t" + edge(e.k, e.l));
  }
  // A source of kind 'c' is listed with a pair of nodes, i and j; the others have the single
  // number i. The tab in the last field leaves "-" for the column.
  for (const EdgeLine& e : system.sources)
    text += row(e.name, circuit.elements[e.element].name, kind_name(e.what), format_value(e.value),
                "0", (e.kind == 'c' ? edge(e.i, e.j) : std::to_string(e.i)) + "\t-");
  for (const Unknown& u : system.unknowns)
    text += row(u.name, u.what, "unknown", "-", "-", "-\t" + std::to_string(u.column));
  return text;
}

}  // namespace

std::string legend_text(const Circuit& circuit, const MatrixSystem& system) {
  return system.form == Form::edges ? edges_legend(circuit, system)
                                    : entries_legend(circuit, system);
}

}  // namespace cir
