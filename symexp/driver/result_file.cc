#include "symexp/driver/result_file.h"

#include <string>

#include "symexp/graph/element_table.h"

namespace sym {
namespace {

// The numerator matrix has an empty row, and so the determinant 0, when a
// node of the master table occurs nowhere in the numerator's table.
bool loses_a_node(const Table& master, const Table& numerator) {
  NodeList all = nodes(master);
  NodeList left = nodes(numerator);
  for (NodeChar x : all)
    if (!left.contains(x)) return true;
  return false;
}

// One section of the result file: the marker on the console, then in the
// file its opening, the expression of the table (none when the table is
// known to be zero) and its closing. In the shared mode the expression goes
// to a statement of its own, written with the others at the end.
void section(const std::string& marker, const std::string& opening, Table* table,
             const std::string& closing, Expansion& x) {
  OutputStream& out = x.stream();
  if (!x.sharing) {
    out.start_expression();
    x.console.print(marker);
    out.write(opening);
    if (table) gggf(*table, x);
    out.finish_expression();
    out.write(closing);
    return;
  }
  x.console.print(marker);
  x.out = &x.sharing->statements.open(Context::kStart);
  if (table) gggf(*table, x);
  x.out = &out;
  x.sharing->statements.close_section(opening, closing);
}

void determinant_section(const MatrixDescription& m, Expansion& x) {
  Table work = m.master;
  section("\ndet", "\r\ndet= \r\n", &work, ";", x);
}

void numerator_section(const MatrixDescription& m, const UnknownEntry& u, Expansion& x) {
  // The console shows the name up to a NUL byte, as printed text does.
  std::string shown = "\n";
  shown += u.name.c_str();
  Table work = numerator_table(m, u);
  section(shown, "\r\n" + u.name + "= \r\n(\r\n", loses_a_node(m.master, work) ? nullptr : &work,
          "\r\n)/det\r\n;", x);
}

}  // namespace

Table numerator_table(const MatrixDescription& m, const UnknownEntry& u) {
  Table work;
  work.reserve(m.master.size() + m.rhs.size());
  for (const Element& e : m.master)
    if (e.col_a != u.column) work.push_back(e);
  for (const RhsEntry& r : m.rhs) {
    Element e;
    e.row_a = r.row;
    e.col_a = u.column;
    e.name = r.name;
    work.push_back(std::move(e));
  }
  return work;
}

void write_sections(const MatrixDescription& m, Expansion& x,
                    const std::function<void()>& after_each) {
  auto done = [&] {
    if (after_each) after_each();
  };
  if (m.determinant || !m.unknowns.empty()) {
    determinant_section(m, x);
    done();
  }
  for (const UnknownEntry& u : m.unknowns) {
    numerator_section(m, u, x);
    done();
  }
  if (x.sharing) {
    x.sharing->statements.write(x.stream());
    done();
  }
}

}  // namespace sym
