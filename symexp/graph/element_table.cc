#include "symexp/graph/element_table.h"

#include <cstdint>

namespace sym {

void remove_element(Table& t, std::size_t k) {
  t.erase(t.begin() + static_cast<std::ptrdiff_t>(k));
}

// Reads the fields in the order the edge list would hold them, so the list
// is the same as `verstr` over `copyact`'s edges (symexp/testing), without
// the temporary list.
NodeList nodes(const Table& t) {
  NodeList list;
  for (const Element& e : t) {
    list.add(e.row_a);
    list.add(e.row_b);
    list.add(e.col_a);
    list.add(e.col_b);
  }
  return list;
}

int node(const Table& t) {
  std::uint64_t seen[4] = {0, 0, 0, 0};
  int count = 0;
  auto add = [&](NodeChar x) {
    const std::uint64_t bit = std::uint64_t{1} << (x & 63);
    if (seen[x >> 6] & bit) return;
    seen[x >> 6] |= bit;
    ++count;
  };
  for (const Element& e : t) {
    add(e.row_a);
    add(e.row_b);
    add(e.col_a);
    add(e.col_b);
  }
  return count;
}

Table delet(const Table& src, std::size_t k) {
  Table out;
  out.reserve(src.empty() ? 0 : src.size() - 1);
  for (std::size_t i = 0; i < src.size(); ++i)
    if (i != k) out.push_back(src[i]);
  return out;
}

void uniact(NodeChar x, NodeChar y, Table& t) {
  // The datum keeps its name whenever it takes part in a merge.
  NodeChar gone = x, kept = y;
  if (x == kDatum) {
    gone = y;
    kept = kDatum;
  }
  std::size_t i = 0;
  while (i < t.size()) {
    Element& e = t[i];
    for (NodeChar* f : {&e.row_a, &e.row_b, &e.col_a, &e.col_b})
      if (*f == gone) *f = kept;
    if (e.row_a == e.row_b || e.col_a == e.col_b)
      remove_element(t, i);
    else
      ++i;
  }
}

}  // namespace sym
