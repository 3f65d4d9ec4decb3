// The table of the shared mode that remembers every sub-table expanded so
// far under its key: the statement that holds its text, or that its value
// is zero. It holds at most a given number of bytes; once full it forgets
// old sub-tables to make room for new ones, which costs sharing, never
// correctness: a sub-table forgotten is expanded again when met.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "symexp/expansion/table_key.h"

namespace sym {

// What is remembered of a sub-table.
struct Remembered {
  bool zero = false;
  // The statement's value is the canonical table's negated (see KeyedTable).
  bool negative = false;
  std::uint32_t statement = 0;
};

class KeyTable {
 public:
  // The default budget: room for some ten million sub-tables.
  static constexpr std::size_t kDefaultBytes = std::size_t{256} << 20;

  explicit KeyTable(std::size_t budget_bytes = kDefaultBytes);

  std::optional<Remembered> find(const TableKey& key) const;
  // Remembers a sub-table, `elements` long; when the table is full, it
  // takes the place of the shortest sub-table near its slot.
  void insert(const TableKey& key, const Remembered& r, std::size_t elements);

  std::size_t size() const { return count_; }
  std::size_t bytes() const { return slots_.size() * sizeof(Slot); }
  // Sub-tables forgotten for room.
  std::size_t evicted() const { return evicted_; }

 private:
  struct Slot {
    TableKey key;  // {0, 0}: empty
    std::uint32_t value = 0;
    std::uint32_t elements = 0;
  };
  std::size_t home(const TableKey& key) const { return key.lo >> shift_; }
  bool grow();
  void place(const Slot& s);

  std::size_t budget_;
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  int shift_ = 64;
  std::size_t count_ = 0;
  std::size_t evicted_ = 0;
};

}  // namespace sym
