#include "expcalc/name_index.h"

#include <bit>

#include "expcalc/ident_table.h"

namespace calc {
namespace {

// Slots of the first index, enough for the value lines of a result file to
// fill less than a quarter, so that most lookups end at their first slot.
// It doubles whenever it would be more than half full.
constexpr std::size_t kFirstSlots = 512;

// Doubles the index; its names are distinct, so each goes to the first
// empty slot from its home.
void grow(NameIndex& index) {
  std::vector<NameIndex::Slot> old = std::move(index.slots);
  std::size_t size = std::max(kFirstSlots, 2 * old.size());
  index.slots.assign(size, NameIndex::Slot{});
  index.mask = size - 1;
  index.shift = 64 - std::countr_zero(size);
  for (const NameIndex::Slot& s : old) {
    if (!s.ident) continue;
    std::size_t i = name_index::home_slot(s.key, index.shift);
    while (index.slots[i].ident) i = (i + 1) & index.mask;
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
