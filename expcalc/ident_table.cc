/*
 * Definitions are appended to separately allocated blocks, so an entry keeps its address while the
 * table grows and pointers from the index stay usable. Callers run tabgrow before each define: the
 * first secures a slot, the second fills it, counts it and then indexes it. Entry numbers convert
 * to a block and an offset by division, and entry_number reverses that from an address.
 */
#include "expcalc/ident_table.h"

#include <algorithm>
#include <limits>
#include <new>

#include "platform/fatal.h"
#include "platform/memory.h"

namespace calc {
namespace {

const char kNoMemory[] = "\n\r Insufficient memory !!! \n";

std::uint64_t measure_free(const IdentTable& table) {
  return table.free_memory ? table.free_memory() : platform::free_memory();
}

// Number 1900 is offset 1899 of block 0; number 1901 gives index 1900, offset 0 of block 1.
Ident& slot(IdentTable& table, std::size_t number) {
  std::size_t index = number - 1;
  return table.blocks[index / kBlockEntries][index % kBlockEntries];
}

}  // namespace

void tabgrow(IdentTable& table, std::ostream& console) {
  if (table.count < table.capacity) return;
  bool first = table.blocks.empty();
  // An unknown amount (0) does not stop the first block; its allocation
  // still has to succeed.
  if (first) {
    std::uint64_t free = measure_free(table);
    if (free != 0 && free < kFirstBlockMemory) throw platform::Fatal{kNoMemory, 1};
  }
  std::unique_ptr<Ident[]> block(new (std::nothrow) Ident[kBlockEntries]);
  if (!block) {
    // The index refers to entries inside the blocks, so both are emptied together before the
    // throw.
    table.blocks.clear();
    table.count = table.capacity = 0;
    table.index = {};
    throw platform::Fatal{kNoMemory, 1};
  }
  table.blocks.push_back(std::move(block));
  table.capacity += kBlockEntries;
  if (!first) {
    // The report has room for 32 bits; larger amounts show as its maximum.
    std::uint64_t free =
        std::min<std::uint64_t>(measure_free(table), std::numeric_limits<std::uint32_t>::max());
    console << "\n\r Memory Area is available - " << free << " \n";
  }
}

const Ident& entry(const IdentTable& table, std::size_t number) {
  std::size_t index = number - 1;
  return table.blocks[index / kBlockEntries][index % kBlockEntries];
}

std::size_t entry_number(const IdentTable& table, const Ident& e) {
  for (std::size_t b = 0; b < table.blocks.size(); ++b) {
    const Ident* first = table.blocks[b].get();
    if (&e >= first && &e < first + kBlockEntries) {
      return b * kBlockEntries + static_cast<std::size_t>(&e - first) + 1;
    }
  }
  // Numbers start at 1, so 0 can mean that e lies in no block.
  return 0;
}

void define(IdentTable& table, std::string_view name, Complex value, Complex bound) {
  Ident& e = slot(table, table.count + 1);
  e.name = name;
  e.value = value;
  e.bound = bound;
  ++table.count;
  index_insert(table.index, e);
}

}  // namespace calc
