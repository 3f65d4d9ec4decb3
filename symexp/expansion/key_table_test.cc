#include "symexp/expansion/key_table.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace sym {
namespace {

TableKey key_of(std::mt19937_64& rng) { return {rng(), rng()}; }

Remembered statement(std::uint32_t s, bool negative) {
  Remembered r;
  r.statement = s;
  r.negative = negative;
  return r;
}

// Within its budget the table remembers every key it was given, with what
// it was given, and nothing else.
TEST(KeyTableTest, RemembersWhatItHolds) {
  KeyTable table;
  std::mt19937_64 rng(1);
  std::vector<TableKey> keys;
  for (std::uint32_t i = 0; i < 50000; ++i) {
    keys.push_back(key_of(rng));
    Remembered r = statement(i, i % 3 == 0);
    r.zero = i % 5 == 0;
    table.insert(keys.back(), r, i % 40);
  }
  EXPECT_EQ(table.size(), keys.size());
  EXPECT_EQ(table.evicted(), 0u);
  for (std::uint32_t i = 0; i < keys.size(); ++i) {
    const std::optional<Remembered> r = table.find(keys[i]);
    ASSERT_TRUE(r) << i;
    EXPECT_EQ(r->zero, i % 5 == 0);
    if (!r->zero) {
      EXPECT_EQ(r->statement, i);
      EXPECT_EQ(r->negative, i % 3 == 0);
    }
  }
  for (int i = 0; i < 1000; ++i) EXPECT_FALSE(table.find(key_of(rng)));
  // The key {0, 0}, which marks empty slots, is a key like any other.
  table.insert({0, 0}, statement(7, false), 1);
  EXPECT_EQ(table.find({0, 0})->statement, 7u);
}

// Past its budget the table forgets, the shortest sub-tables first, and
// never answers for a key with what another key was given.
TEST(KeyTableTest, AFullTableForgetsButNeverConfuses) {
  KeyTable table(std::size_t{64} * 24);  // 64 slots of 24 bytes
  std::mt19937_64 rng(2);
  std::vector<TableKey> keys;
  for (std::uint32_t i = 0; i < 5000; ++i) {
    keys.push_back(key_of(rng));
    table.insert(keys.back(), statement(i, false), i % 2 == 0 ? 1000 : 1);
  }
  EXPECT_LE(table.bytes(), 64u * 24);
  EXPECT_GT(table.evicted(), 4000u);
  int found = 0, long_ones = 0;
  for (std::uint32_t i = 0; i < keys.size(); ++i) {
    if (const std::optional<Remembered> r = table.find(keys[i])) {
      EXPECT_EQ(r->statement, i);
      ++found;
      long_ones += i % 2 == 0;
    }
  }
  EXPECT_GT(found, 20);
  EXPECT_GT(long_ones, found * 3 / 4);
  // A budget too small for one slot remembers nothing.
  KeyTable none(10);
  none.insert(keys[0], statement(0, false), 1);
  EXPECT_FALSE(none.find(keys[0]));
}

}  // namespace
}  // namespace sym
