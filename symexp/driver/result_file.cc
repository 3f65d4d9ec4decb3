#include "symexp/driver/result_file.h"

#include <string>
#include <utility>
#include <vector>

#include "symexp/expansion/statement_scope.h"
#include "symexp/expansion/statements.h"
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
             SectionFrames& frames) {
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
  StatementScope root(x, Context::kStart);
  if (table) gggf(*table, x);
  root.close_root();
  frames.add(std::move(framing));
}

void determinant_section(const MatrixDescription& m, Expansion& x, SectionFrames& frames) {
  Table work = m.master;
  section("\ndet", {"\r\ndet= \r\n", ";"}, &work, x, frames);
}

void numerator_section(const MatrixDescription& m, const UnknownEntry& u, Expansion& x,
                       SectionFrames& frames) {
  // The console shows the name up to a NUL byte, as printed text does.
  std::string shown = "\n";
  shown += u.name.c_str();
  Table work = numerator_table(m, u);
  section(shown, {"\r\n" + u.name + "= \r\n(\r\n", "\r\n)/det\r\n;"},
          loses_a_node(m.master, work) ? nullptr : &work, x, frames);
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
  SectionFrames frames(x.stream());
  if (m.determinant || !m.unknowns.empty()) {
    determinant_section(m, x, frames);
    done();
  }
  for (const UnknownEntry& u : m.unknowns) {
    numerator_section(m, u, x, frames);
    done();
  }
  if (x.sharing) {
    x.sharing->statements.write(x.stream(), frames);
    done();
  }
}

}  // namespace sym
