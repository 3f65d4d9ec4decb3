// The hash index beside the identifier table: for every name defined, its
// newest entry. A lookup finds the entry that a search from the newest
// entry to the oldest would find, at a cost that does not grow with the
// number of definitions.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace calc {

struct Ident;

// Bytes of a name held in its key.
constexpr std::size_t kKeyBytes = 15;

// A name's first 15 bytes, zero-padded, with its length (up to 255) in the
// last byte: equal keys are equal names, for names of up to 15 bytes.
struct NameKey {
  std::uint64_t lo = 0;
  std::uint64_t hi = 0;
};

// Open addressing with linear probing; a slot with no entry is empty.
struct NameIndex {
  struct Slot {
    NameKey key;
    const Ident* ident = nullptr;
  };
  std::vector<Slot> slots;  // a power of two in size, at most half full
  std::size_t mask = 0;     // slots.size() - 1
  int shift = 64;           // 64 - log2(slots.size())
  std::size_t names = 0;    // distinct names held
};

// Makes ident the entry that its name finds.
void index_insert(NameIndex& index, const Ident& ident);

// True when the entry's name is name; for names longer than a key holds.
bool has_name(const Ident& ident, std::string_view name);

namespace name_index {

// The sizeof(Word) bytes at p as a little-endian word.
template <class Word>
std::uint64_t load(const char* p) {
  Word w = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&w, p, sizeof w);
  } else {
    for (std::size_t i = sizeof w; i-- > 0;) {
      w = static_cast<Word>(w << 8 | static_cast<unsigned char>(p[i]));
    }
  }
  return w;
}

// Bytes p[0] to p[n-1] (n below 8) as the low bytes of a word, p[0] the
// lowest. Overlapping loads give a byte twice, at the same place.
inline std::uint64_t load_short(const char* p, std::size_t n) {
  if (n >= 4) return load<std::uint32_t>(p) | load<std::uint32_t>(p + n - 4) << (8 * (n - 4));
  if (n == 0) return 0;
  auto byte = [p](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
  return byte(0) | byte(n / 2) << (8 * (n / 2)) | byte(n - 1) << (8 * (n - 1));
}

// The first slot to try for the key: the top bits of a product, in which
// every bit of the key has a part. The index must have slots.
inline std::size_t home_slot(NameKey k, int shift) {
  std::uint64_t h = (k.lo + k.hi) * 0x9e3779b97f4a7c15u;
  return static_cast<std::size_t>(h >> shift);
}

}  // namespace name_index

inline NameKey name_key(std::string_view name) {
  using name_index::load_short;
  const char* p = name.data();
  std::size_t n = std::min(name.size(), kKeyBytes);
  NameKey k;
  if (n >= 8) {
    k.lo = name_index::load<std::uint64_t>(p);
    k.hi = load_short(p + 8, n - 8);
  } else {
    k.lo = load_short(p, n);
  }
  k.hi |= std::uint64_t{std::min<std::size_t>(name.size(), 255)} << 56;
  return k;
}

// The position of the slot that holds name, or of the empty slot where it
// would go. The index must have slots.
inline std::size_t index_probe(const NameIndex& index, std::string_view name, NameKey k) {
  for (std::size_t i = name_index::home_slot(k, index.shift);; i = (i + 1) & index.mask) {
    const NameIndex::Slot& s = index.slots[i];
    if (!s.ident) return i;
    if (s.key.lo == k.lo && s.key.hi == k.hi &&
        (name.size() <= kKeyBytes || has_name(*s.ident, name))) {
      return i;
    }
  }
}

// The newest entry of that exact name, or null.
inline const Ident* index_find(const NameIndex& index, std::string_view name) {
  if (index.slots.empty()) return nullptr;
  return index.slots[index_probe(index, name, name_key(name))].ident;
}

}  // namespace calc
