// The simplification pass `simply`: merges parallel elements, forces
// elements that every common spanning tree needs, deletes elements that
// close cycles with forced ones, and recognises tables without any common
// spanning tree.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "symexp/graph/element.h"
#include "symexp/graph/forced_cycles.h"

namespace sym {

// The lists and tables of the pass, kept from pass to pass so that they keep
// their room: one per expansion.
struct SimplifyScratch {
  // `parall`: the pair keys of the elements with their indices, and the
  // elements merged away.
  std::vector<std::uint64_t> order;
  std::vector<unsigned char> gone;
  // The hash of the pair keys that looks for parallels before any sort; a
  // slot counts as empty unless stamped by the current look.
  std::array<std::uint32_t, 1024> keys{}, stamps{};
  std::uint32_t stamp = 0;
  ClosingScratch closing;
};

// What a pass found. zero: the table has no common spanning tree (it is then
// emptied, its names released). settled: a second pass would change nothing.
// nodes: the node count of the table left.
struct Simplified {
  bool zero = false;
  bool settled = false;
  int nodes = 0;
};

// The whole pass.
Simplified simply(Table& t, SimplifyScratch& scratch);

// Merges every later parallel non-forced element into the first one.
void parall(Table& t, SimplifyScratch& scratch);

}  // namespace sym
