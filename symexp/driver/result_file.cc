#include "symexp/driver/result_file.h"

#include <string>

#include "symexp/graph/element_table.h"

namespace sym {
namespace {

bool is_loop(NodeChar a, NodeChar b) { return a == b; }

// Whether the matrix of a table built from the master table can have a
// determinant other than 0. A table's value is the sum over the common
// spanning trees of the nodes it holds, with one of them struck; the
// matrix's is the determinant with the datum struck. The two agree when the
// table holds the datum and every node of the master table. Without the
// datum the rows of the matrix sum to zero; without a node of the master
// its row is empty; and a forced loop lies in no tree.
bool may_be_nonzero(const Table& master, const Table& t) {
  NodeList left = nodes(t);
  if (!left.contains(kDatum)) return false;
  for (NodeChar x : nodes(master))
    if (!left.contains(x)) return false;
  for (const Element& e : t)
    if (e.weight < 0 && (e.row_a == e.row_b || e.col_a == e.col_b)) return false;
  return true;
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
  Table work = determinant_table(m);
  section("\ndet", "\r\ndet= \r\n", may_be_nonzero(m.master, work) ? &work : nullptr, ";", x);
}

void numerator_section(const MatrixDescription& m, const UnknownEntry& u, Expansion& x) {
  // The console shows the name up to a NUL byte, as printed text does.
  std::string shown = "\n";
  shown += u.name.c_str();
  Table work = numerator_table(m, u);
  section(shown, "\r\n" + u.name + "= \r\n(\r\n", may_be_nonzero(m.master, work) ? &work : nullptr,
          "\r\n)/det\r\n;", x);
}

}  // namespace

Table determinant_table(const MatrixDescription& m) {
  Table work;
  work.reserve(m.master.size());
  for (const Element& e : m.master)
    if (e.weight < 0 || !(is_loop(e.row_a, e.row_b) || is_loop(e.col_a, e.col_b)))
      work.push_back(e);
  return work;
}

// The numerator of unknown u, whose column is node k, is N = det A_k, where
// A_k is A with column k replaced by b (Cramer's rule: x_k = N / det A).
//
// Every element adds y (e_ra - e_rb)(e_ca - e_cb)' to A, where e_0 = 0 since
// the datum's row and column are struck, and every source of the right-hand
// side adds y (e_ra - e_rb) to b. So A_k = A Z + b e_k', where Z zeroes
// column k, and:
//  - (e_ca - e_cb)' Z is the same vector with e_k replaced by 0 = e_0: in the
//    column graph node k is merged into the datum. An element whose column
//    edge then joins the datum to itself adds the zero matrix and is left out.
//    This leaves an entry (column edge (k, 0)) out, as A_k's column k has no
//    coefficient of A; a nullor is left as a forced loop, which makes N 0.
//  - b e_k' = sum of y (e_ra - e_rb)(e_k - e_0)': one element per source, with
//    the source's row edge, column edge (k, 0) and its name.
// After the merge node k ends only the sources' column edges, so column k of
// the new table's matrix holds b and nothing else, and every other column
// is that of A Z: the table's matrix is A_k, in the same rows and columns as
// A, and its value is N with the sign of the determinant itself. Ideal
// entries of column k keep the behaviour that entries have always had: they
// are left out like coefficients, so the quotient is not the limit.
Table numerator_table(const MatrixDescription& m, const UnknownEntry& u) {
  auto merged = [&](NodeChar x) { return x == u.column ? kDatum : x; };
  Table work;
  work.reserve(m.master.size() + m.rhs.size());
  for (std::size_t i = 0; i < m.master.size(); ++i) {
    Element e = m.master[i];
    e.col_a = merged(e.col_a);
    e.col_b = merged(e.col_b);
    const bool nullor = i < m.sources.size() && m.sources[i].origin == Origin::kNullor;
    const bool zero = is_loop(e.row_a, e.row_b) || is_loop(e.col_a, e.col_b);
    if (!zero || nullor) work.push_back(std::move(e));
  }
  for (const RhsEntry& r : m.rhs) {
    if (is_loop(r.row, r.row_b)) continue;
    Element e;
    e.row_a = r.row;
    e.row_b = r.row_b;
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
