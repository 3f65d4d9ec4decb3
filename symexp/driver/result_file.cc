#include "symexp/driver/result_file.h"

#include <string>
#include <utility>
#include <vector>

#include "symexp/expansion/statement_scope.h"
#include "symexp/expansion/statements.h"
#include "symexp/graph/element_table.h"
#include "symexp/graph/elimination_order.h"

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

// The order every section's table is put in before the shared mode expands
// it (Order), taken from the master table so that the sections meet the
// same sub-tables: the nodes in elimination order, and an element placed
// by all its ends in a table of elements with ends of their own, by its row
// only in one of matrix entries, which then goes row by row (on the dense
// 9 x 9, placing entries by their columns as well writes 1720 statements
// where rows alone write 492). Empty nodes: the tables keep their order.
struct SectionOrder {
  std::vector<NodeChar> nodes;
  Grouping by = Grouping::kAllEnds;
};

SectionOrder section_order(const MatrixDescription& m, const Expansion& x) {
  if (!x.sharing || x.sharing->settings.order != Order::kByElimination) return {};
  return {elimination_order(m.master),
          has_own_ends(m.master) ? Grouping::kAllEnds : Grouping::kRowEnds};
}

// The text of the result file around one expression.
struct Framing {
  std::string opening;
  std::string closing;
};

// The framing of the shared mode's sections, written at the end around the
// roots of the statements, in the order the sections were closed.
class SectionFrames final : public Statements::RootFrame {
 public:
  explicit SectionFrames(OutputStream& out) : out_(out) {}
  void add(Framing f) { frames_.push_back(std::move(f)); }
  void before(std::size_t root) override {
    out_.start_expression();
    out_.write(frames_[root].opening);
  }
  void after(std::size_t root) override {
    out_.finish_expression();  // " 0" for an empty expression
    out_.write(frames_[root].closing);
  }

 private:
  OutputStream& out_;
  std::vector<Framing> frames_;
};

// One section of the result file: the marker on the console, then in the
// file its opening, the expression of the table (none when the table is
// known to be zero) and its closing. In the shared mode the expression goes
// to a root statement of its own, written with the others at the end inside
// its framing (`frames`).
void section(const std::string& marker, Framing framing, Table* table, Expansion& x,
             SectionFrames& frames, const SectionOrder& order) {
  if (!x.sharing) {
    OutputStream& out = x.stream();
    out.start_expression();
    x.console.print(marker);
    out.write(framing.opening);
    if (table) gggf(*table, x);
    out.finish_expression();
    out.write(framing.closing);
    return;
  }
  x.console.print(marker);
  if (table && !order.nodes.empty()) order_by_nodes(*table, order.nodes, order.by);
  StatementScope root(x, Context::kStart);
  if (table) gggf(*table, x);
  root.close_root();
  frames.add(std::move(framing));
}

void determinant_section(const MatrixDescription& m, Expansion& x, SectionFrames& frames,
                         const SectionOrder& order) {
  Table work = determinant_table(m);
  section("\ndet", {"\r\ndet= \r\n", ";"}, may_be_nonzero(m.master, work) ? &work : nullptr, x,
          frames, order);
}

void numerator_section(const MatrixDescription& m, const UnknownEntry& u, Expansion& x,
                       SectionFrames& frames, const SectionOrder& order) {
  // The console shows the name up to a NUL byte, as printed text does.
  std::string shown = "\n";
  shown += u.name.c_str();
  Table work = numerator_table(m, u);
  section(shown, {"\r\n" + u.name + "= \r\n(\r\n", "\r\n)/det\r\n;"},
          may_be_nonzero(m.master, work) ? &work : nullptr, x, frames, order);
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
  SectionFrames frames(x.stream());
  const SectionOrder order = section_order(m, x);
  if (m.determinant || !m.unknowns.empty()) {
    determinant_section(m, x, frames, order);
    done();
  }
  for (const UnknownEntry& u : m.unknowns) {
    numerator_section(m, u, x, frames, order);
    done();
  }
  if (x.sharing) {
    x.sharing->statements.write(x.stream(), frames);
    done();
  }
}

}  // namespace sym
