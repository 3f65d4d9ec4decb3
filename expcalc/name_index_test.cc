#include "expcalc/name_index.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "expcalc/ident_table.h"

namespace calc {
namespace {

// The newest entry of that name by a search from the newest entry to the
// oldest.
const Ident* search_newest(const IdentTable& t, std::string_view name) {
  for (std::size_t k = t.count; k >= 1; --k) {
    if (entry(t, k).name == name) return &entry(t, k);
  }
  return nullptr;
}

// Names from a small alphabet, so that they repeat, with lengths around the
// 8 and 15 bytes a key holds in its words, and longer ones that share their
// first 15 bytes.
std::string random_name(std::mt19937& rng) {
  static const int lengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 14, 15, 16, 17, 20};
  std::string name(lengths[rng() % std::size(lengths)], 'a');
  for (char& c : name) c = "ab\x01\xff"[rng() % 4];
  if (name.size() > 15 && rng() % 2) name.replace(0, 15, std::string(15, 'a'));
  return name;
}

TEST(NameIndexTest, FindsWhatTheNewestFirstSearchFinds) {
  std::mt19937 rng(77);
  IdentTable t;
  std::ostringstream console;
  t.free_memory = [] { return std::uint64_t{1} << 30; };
  // Past two blocks and several doublings of the index.
  for (int i = 0; i < 5000; ++i) {
    tabgrow(t, console);
    define(t, random_name(rng), {static_cast<long double>(i), 0});
    for (int q = 0; q < 3; ++q) {
      std::string name = random_name(rng);
      ASSERT_EQ(find_newest(t, name), search_newest(t, name)) << i;
    }
  }
  for (std::size_t k = 1; k <= t.count; ++k) {
    ASSERT_EQ(find_newest(t, entry(t, k).name), search_newest(t, entry(t, k).name));
  }
}

TEST(NameIndexTest, KeysTellNamesApart) {
  // Equal keys exactly for equal names of up to 15 bytes: a zero byte is
  // not padding, and every byte and the length count.
  using namespace std::string_literals;
  const std::string names[] = {"",
                               "\0"s,
                               "\0\0"s,
                               "a",
                               "a\0"s,
                               "ab",
                               "ba",
                               "abc",
                               "acb",
                               "abcd",
                               "abdc",
                               "abcdefg",
                               "abcdefgh",
                               "abcdefgi",
                               "bbcdefgh",
                               "abcdefghi",
                               "abcdefghijklmno",
                               "abcdefghijklmnp",
                               "bbcdefghijklmno",
                               "\xff\xfe\xfd\xfc\xfb"s};
  for (const std::string& a : names) {
    for (const std::string& b : names) {
      NameKey ka = name_key(a), kb = name_key(b);
      EXPECT_EQ(ka.lo == kb.lo && ka.hi == kb.hi, a == b) << a << " / " << b;
    }
  }
}

}  // namespace
}  // namespace calc
