// The identifier table: every definition of the expression file in order,
// numbered from 1, stored in blocks of 1900 entries. The same name may be
// defined again and the newest definition wins; the index beside the blocks
// finds it without searching them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "expcalc/complex.h"
#include "expcalc/name_index.h"

namespace calc {

// Longest name a definition may have.
constexpr std::size_t kMaxNameLength = 10;
// Entries per block of the table.
constexpr std::size_t kBlockEntries = 1900;
// Memory that must be free before the first block is taken.
constexpr std::uint64_t kFirstBlockMemory = 58500;

struct Ident {
  std::string name;
  Complex value;
  Complex bound;  // on the rounding error of each part (bounded.h)
};

struct IdentTable {
  std::vector<std::unique_ptr<Ident[]>> blocks;
  std::size_t count = 0;
  std::size_t capacity = 0;
  NameIndex index;
  // Bytes still free for allocation; 0 when that cannot be measured.
  std::uint64_t (*free_memory)() = nullptr;
};

// Makes room for one more entry, taking a new block when the table is full.
// A block after the first reports the free memory on the console.
void tabgrow(IdentTable& table, std::ostream& console);

// Entry number 1 to table.count.
const Ident& entry(const IdentTable& table, std::size_t number);

// The number of an entry of the table.
std::size_t entry_number(const IdentTable& table, const Ident& e);

// Stores a definition as the next entry, which from now on is the one its
// name finds; tabgrow() must have made room. bound is that of its value.
void define(IdentTable& table, std::string_view name, Complex value, Complex bound = {});

// The newest entry of that exact name, or null.
inline const Ident* find_newest(const IdentTable& table, std::string_view name) {
  return index_find(table.index, name);
}

}  // namespace calc
