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

void determinant_section(const MatrixDescription& m, Expansion& x) {
  OutputStream& out = x.out;
  out.start_expression();
  out.progress().print("\ndet");
  out.write("\r\ndet= \r\n");
  Table work = m.master;
  gggf(work, x);
  out.finish_expression();
  out.write(";");
}

void numerator_section(const MatrixDescription& m, const UnknownEntry& u, Expansion& x) {
  OutputStream& out = x.out;
  out.start_expression();
  // The console shows the name up to a NUL byte, as printed text does.
  std::string shown = "\n";
  shown += u.name.c_str();
  out.progress().print(shown);
  out.write("\r\n" + u.name + "= \r\n(\r\n");
  Table work = numerator_table(m, u);
  if (!loses_a_node(m.master, work)) gggf(work, x);
  out.finish_expression();
  out.write("\r\n)/det\r\n;");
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
}

}  // namespace sym
