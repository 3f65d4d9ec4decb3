/*
 * Builds the text of the matrix file in memory and returns it as one string. mat_text first makes
 * the body (entries or edge lines, unknowns, end line), because its length decides how much of the
 * comment block still fits below kMaxLines. The helpers each return one section as a list of
 * lines, and every comment line passes through comment(), which marks it and keeps it within its
 * width. The body is written from whichever lists of the system hold something, without asking for
 * the form.
 */
#include "cir2mat/mat_file.h"

#include <algorithm>
#include <vector>

#include "cir2mat/value.h"

namespace cir {
namespace {

using Lines = std::vector<std::string>;

void comment(Lines& lines, const std::string& text) {
  std::string line = "* " + text;
  // The "* " counts towards the limit. A longer line keeps its first 76 characters, and the three
  // dots bring it to exactly 79.
  if (line.size() > kMaxComment) line = line.substr(0, kMaxComment - 3) + "...";
  lines.push_back(line);
}

Lines header(const Circuit& circuit, const std::string& source, const std::string& legend,
             Form form) {
  Lines lines;
  comment(lines, "Written by cir2mat from " + source + "; " + legend + " says what each " +
                     (form == Form::edges ? "element" : "entry") + " is.");
  if (circuit.title.size() > kMaxTitle) comment(lines, "Title: " + circuit.title);
  if (form == Form::edges) {
    comment(lines, "Modified nodal equations, each element once: g NAME i j k l VALUE P");
    comment(lines, "adds VALUE s^P (e_i - e_j)(e_k - e_l)' to the matrix (a conductance");
    comment(lines, "1/R, a capacitance C with P = 1, an inductance 1/L with P = -1); o NAME");
    comment(lines, "i j k l is a nullor (norator i j, nullator k l); c NAME i j VALUE a");
    comment(lines, "source into row i and out of row j. A row and a column per node, then");
    comment(lines, "one per V, E, H source (its equation, its current as the column).");
    return lines;
  }
  comment(lines, "Modified nodal equations: a row and a column per node, then one per");
  comment(lines, "V, E, H source, op-amp (O) and nullor (N): its equation, and its");
  comment(lines, "current as the column. An entry named with an m added is negated. A");
  comment(lines, "capacitance enters as C, an inductance as 1/L: their admittances at");
  comment(lines, "s = 1.");
  return lines;
}

Lines row_table(const MatrixSystem& system) {
  Lines lines;
  comment(lines, "Rows and columns:");
  // Rows are numbered from 1 in the file, since 0 is the datum: rows[0] is printed as row 1.
  for (std::size_t k = 0; k < system.rows.size(); ++k)
    comment(lines, "  " + std::to_string(k + 1) + "  " + system.rows[k]);
  return lines;
}

std::string describe(const Circuit& circuit, const Element& e) {
  std::string text = e.name;
  for (int n : e.nodes) text += " " + circuit.node_names[n];
  // control is an index into the circuit's elements, and a negative one means there is no
  // controlling element.
  if (e.control >= 0) text += " " + circuit.elements[e.control].name;
  if (e.letter != 'O' && e.letter != 'N')
    text += e.symbolic ? " (no value: 1)" : " " + format_value(e.value);
  return text;
}

// The name of an edge line as the matrix file writes it: gR1, oO1, cI1.
std::string written_name(const EdgeLine& e) { return e.kind + e.name.substr(1); }

// Collects the names per element first and prints afterwards, so that an element that wrote
// several entries still takes a single line.
Lines element_table(const Circuit& circuit, const MatrixSystem& system) {
  std::vector<std::vector<std::string>> names(circuit.elements.size());
  auto add = [&](int element, const std::string& name) {
    std::vector<std::string>& n = names[element];
    // Keeps the order of first use and drops repeats: a name that stands at two matrix positions
    // is listed once.
    if (std::find(n.begin(), n.end(), name) == n.end()) n.push_back(name);
  };
  for (const std::vector<Entry>* list : {&system.coefficients, &system.right_hand_side})
    for (const Entry& e : *list) add(e.element, e.name);
  for (const std::vector<EdgeLine>* list : {&system.elements, &system.sources})
    for (const EdgeLine& e : *list) add(e.element, written_name(e));
  Lines lines;
  comment(lines,
          system.form == Form::edges ? "Elements and their lines:" : "Elements and their entries:");
  for (std::size_t i = 0; i < circuit.elements.size(); ++i) {
    std::string text = "  " + describe(circuit, circuit.elements[i]) + ":";
    for (const std::string& n : names[i]) text += " " + n;
    const bool dropped = std::find(system.dropped.begin(), system.dropped.end(),
                                   static_cast<int>(i)) != system.dropped.end();
    // An element without a line is either one the system left out on purpose, found in dropped, or
    // one that simply has no names to show.
    if (names[i].empty()) text += dropped ? " (adds nothing: left out)" : " (none)";
    comment(lines, text);
  }
  return lines;
}

Lines tf_note(const Circuit& circuit, const MatrixSystem& system) {
  Lines lines;
  if (system.zeroed_sources.empty()) return lines;
  std::string text = "Set to 0 for the transfer function (.tf):";
  for (int e : system.zeroed_sources) text += " " + circuit.elements[e].name;
  comment(lines, text);
  return lines;
}

void append(Lines& to, const Lines& from) { to.insert(to.end(), from.begin(), from.end()); }

// The fields depend on the kind: g has name, i j k l, value and power; o has name and i j k l; c
// has name, i j and value; b has name, i and value.
std::string edge_line(const EdgeLine& e) {
  std::string text = written_name(e) + " " + std::to_string(e.i);
  if (e.kind != 'b') text += " " + std::to_string(e.j);
  if (e.kind == 'g' || e.kind == 'o') text += " " + std::to_string(e.k) + " " + std::to_string(e.l);
  if (e.kind != 'o') text += " " + format_value(e.value);
  if (e.kind == 'g') text += " " + std::to_string(e.power);
  return text;
}

}  // namespace

std::string mat_text(const Circuit& circuit, const MatrixSystem& system, const std::string& source,
                     const std::string& legend) {
  Lines body;
  // A coefficient has a row and a column, a right-hand-side entry only a row. That difference in
  // fields must stay as it is in the two loops.
  for (const Entry& e : system.coefficients)
    body.push_back(e.name + " " + std::to_string(e.row) + " " + std::to_string(e.column) + " " +
                   format_value(e.value));
  for (const Entry& e : system.right_hand_side)
    body.push_back(e.name + " " + std::to_string(e.row) + " " + format_value(e.value));
  for (const std::vector<EdgeLine>* list : {&system.elements, &system.sources})
    for (const EdgeLine& e : *list) body.push_back(edge_line(e));
  for (const Unknown& u : system.unknowns)
    body.push_back("." + u.name + " " + std::to_string(u.column));
  body.push_back(".e");

  // The comment block, shortened until the file fits: the element table
  // goes first, then the row table; the legend has both.
  Lines comments = header(circuit, source, legend, system.form);
  append(comments, tf_note(circuit, system));
  const Lines rows = row_table(system), elements = element_table(circuit, system);
  // The sizes are unsigned, so min keeps the difference from wrapping: a body of 900 lines leaves
  // room for 100, one of 1200 leaves 0.
  const std::size_t room = kMaxLines - std::min(kMaxLines, body.size());
  // With room for 100 lines, a header of 6, 20 rows and 90 elements make 116, so the element table
  // goes; 26 fit, so the row table stays.
  if (comments.size() + rows.size() + elements.size() <= room) {
    append(comments, rows);
    append(comments, elements);
  } else if (comments.size() + rows.size() <= room) {
    append(comments, rows);
  }
  // If even the header is longer than the room, its last lines are cut; with no room no comment is
  // written.
  comments.resize(std::min(comments.size(), room));

  std::string text = circuit.title.substr(0, kMaxTitle) + "\n";
  for (const Lines* part : {&comments, &body})
    for (const std::string& line : *part) text += line + "\n";
  return text;
}

}  // namespace cir
