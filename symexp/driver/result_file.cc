#include "symexp/driver/result_file.h"

#include <string>

#include "symexp/driver/output_stream.h"
#include "symexp/expansion/expand.h"
#include "symexp/graph/element_table.h"

namespace sym {
namespace {

void put(const std::string& s) { outs::write(s); }

// The numerator matrix has an empty row, and so the determinant 0, when a
// node of the master table occurs nowhere in the numerator's table.
bool loses_a_node(const Table& master, const Table& numerator) {
  NodeList all = nodes(master);
  NodeList left = nodes(numerator);
  for (NodeChar x : all)
    if (!left.contains(x)) return true;
  return false;
}

void determinant_section(const MatrixDescription& m) {
  outs::start_expression();
  std::printf("\ndet");
  put("\r\ndet= \r\n");
  Table work = m.master;
  gggf(work);
  outs::finish_expression();
  put(";");
}

void numerator_section(const MatrixDescription& m, const UnknownEntry& u) {
  outs::start_expression();
  std::printf("\n%s", u.name.c_str());
  put("\r\n" + u.name + "= \r\n(\r\n");
  Table work = numerator_table(m, u);
  if (!loses_a_node(m.master, work)) gggf(work);
  outs::finish_expression();
  put("\r\n)/det\r\n;");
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

void write_sections(const MatrixDescription& m, const std::function<void()>& after_each) {
  auto done = [&] {
    if (after_each) after_each();
  };
  if (m.determinant || !m.unknowns.empty()) {
    determinant_section(m);
    done();
  }
  for (const UnknownEntry& u : m.unknowns) {
    numerator_section(m, u);
    done();
  }
}

void write_closing_blanks(std::FILE* out) {
  outs::flush();
  long p = std::ftell(out);
  std::fseek(out, 0, SEEK_END);
  long s = std::ftell(out);
  std::fseek(out, p, SEEK_SET);
  long n = (s - 1 - p) / 70 + 1;
  static const std::string line = std::string(70, ' ') + "\r\n";
  for (long i = 0; i < n; ++i) std::fwrite(line.data(), 1, line.size(), out);
}

}  // namespace sym
