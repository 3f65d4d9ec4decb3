#include "symexp/expansion/table_key.h"

#include <array>
#include <cstring>
#include <string_view>

namespace sym {
namespace {

constexpr std::uint8_t kUnseen = 0xFF;

std::uint64_t fmix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

std::uint64_t rotl(std::uint64_t x, int r) { return x << r | x >> (64 - r); }

// Two lanes over 64-bit words. Each word is mixed before it enters, so
// that neither lane is linear in the words, and each lane multiplies as it
// goes, so that the order of the words counts.
class Digest {
 public:
  void add(std::uint64_t w) {
    std::uint64_t m = (w ^ 0xa4093822299f31d0ULL) * 0xff51afd7ed558ccdULL;
    m ^= m >> 32;
    a_ = (a_ ^ m) * 0x9e3779b97f4a7c15ULL;
    b_ = rotl((b_ + rotl(m, 23)) * 0xd6e8feb86659fd93ULL, 29);
  }
  // The bytes of a text, eight to a word (its length went in before).
  void add(std::string_view s) {
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
      std::uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      add(w);
    }
    if (i < s.size()) {
      // Byte by byte: a short copy through memory would stall the load.
      std::uint64_t w = 0;
      for (std::size_t j = i; j < s.size(); ++j)
        w |= std::uint64_t{static_cast<unsigned char>(s[j])} << (8 * (j - i));
      add(w);
    }
  }
  TableKey done() const { return {fmix(a_ ^ rotl(b_, 17)), fmix(b_ + 0x452821e638d01377ULL)}; }

 private:
  std::uint64_t a_ = 0x243f6a8885a308d3ULL;
  std::uint64_t b_ = 0x13198a2e03707344ULL;
};

// Numbers nodes in order of first appearance.
class Numbering {
 public:
  Numbering() { at_.fill(kUnseen); }
  std::uint64_t operator()(NodeChar x) {
    if (at_[x] == kUnseen) {
      at_[x] = static_cast<std::uint8_t>(count_);
      node_[count_++] = x;
    }
    return at_[x];
  }
  std::uint8_t of(NodeChar x) const { return at_[x]; }
  // The node numbered i.
  NodeChar node(int i) const { return node_[i]; }
  int count() const { return count_; }

 private:
  std::array<std::uint8_t, 256> at_;
  std::array<NodeChar, 256> node_;
  int count_ = 0;
};

// The sign of the permutation that carries each node's row number into its
// column number: odd when it has an odd number of cycles of even length.
bool odd_permutation(const Numbering& row, const Numbering& col) {
  std::array<std::uint8_t, 256> to_col{};
  for (int i = 0; i < row.count(); ++i) to_col[i] = col.of(row.node(i));
  std::array<bool, 256> seen{};
  bool odd = false;
  for (int i = 0; i < row.count(); ++i) {
    int length = 0;
    for (int j = i; !seen[j]; j = to_col[j]) {
      seen[j] = true;
      ++length;
    }
    if (length % 2 == 0 && length > 0) odd = !odd;
  }
  return odd;
}

}  // namespace

Context context_after(char last) {
  if (last == '\0') return Context::kStart;
  return last == '(' ? Context::kBracket : Context::kOther;
}

KeyedTable table_key(const Table& t, Context c, KeyForm form) {
  Numbering row, col;
  const bool exact = form == KeyForm::kExact;
  Digest d;
  d.add(static_cast<std::uint64_t>(c) << 8 | static_cast<std::uint64_t>(form));
  for (const Element& e : t) {
    std::uint64_t ends;
    if (exact) {
      ends = std::uint64_t{e.row_a} | std::uint64_t{e.row_b} << 8 | std::uint64_t{e.col_a} << 16 |
             std::uint64_t{e.col_b} << 24;
    } else {
      const std::uint64_t ra = row(e.row_a), rb = row(e.row_b);
      const std::uint64_t ca = col(e.col_a), cb = col(e.col_b);
      ends = ra | rb << 8 | ca << 16 | cb << 24;
    }
    const std::string_view name = e.name.view();
    d.add(ends | std::uint64_t{static_cast<std::uint16_t>(e.weight)} << 32 |
          std::uint64_t{static_cast<std::uint16_t>(name.size())} << 48);
    d.add(name);
  }
  KeyedTable k;
  k.key = d.done();
  if (!exact) k.negative = odd_permutation(row, col);
  return k;
}

}  // namespace sym
