#include "expcalc/name_index.h"

#include "expcalc/ident_table.h"

namespace calc {
namespace {

// Slots of the first index; it doubles whenever it would be more than half
// full.
constexpr std::size_t kFirstSlots = 256;

// Doubles the index; its names are distinct, so each goes to the first
// empty slot from its hash.
void grow(NameIndex& index) {
  std::vector<NameIndex::Slot> old = std::move(index.slots);
  index.slots.assign(std::max(kFirstSlots, 2 * old.size()), NameIndex::Slot{});
  std::size_t mask = index.slots.size() - 1;
  for (const NameIndex::Slot& s : old) {
    if (!s.ident) continue;
    std::size_t i = name_index::hash(s.key) & mask;
    while (index.slots[i].ident) i = (i + 1) & mask;
    index.slots[i] = s;
  }
}

}  // namespace

bool has_name(const Ident& ident, std::string_view name) { return ident.name == name; }

void index_insert(NameIndex& index, const Ident& ident) {
  if (2 * (index.names + 1) > index.slots.size()) grow(index);
  NameKey k = name_key(ident.name);
  NameIndex::Slot& s = index.slots[index_probe(index, ident.name, k)];
  if (!s.ident) ++index.names;
  s = {k, &ident};
}

}  // namespace calc
