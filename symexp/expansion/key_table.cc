#include "symexp/expansion/key_table.h"

#include <algorithm>
#include <bit>

namespace sym {
namespace {

// Slots looked at from a key's home slot; every key lies within them.
constexpr std::size_t kProbes = 64;
constexpr std::size_t kFirstSlots = 1024;
constexpr std::uint32_t kNegative = std::uint32_t{1} << 31;
constexpr std::uint32_t kZero = kNegative - 1;

// {0, 0} marks an empty slot; a key that happens to be {0, 0} is stored as
// {0, 1}.
TableKey stored(TableKey k) {
  if (k.lo == 0 && k.hi == 0) k.hi = 1;
  return k;
}

bool empty(const TableKey& k) { return k.lo == 0 && k.hi == 0; }

}  // namespace

KeyTable::KeyTable(std::size_t budget_bytes) : budget_(budget_bytes) {
  std::size_t n =
      std::min(kFirstSlots, std::bit_floor(std::max<std::size_t>(budget_ / sizeof(Slot), 1)));
  if (n * sizeof(Slot) > budget_) n = 0;
  slots_.resize(n);
  if (n > 0) {
    mask_ = n - 1;
    shift_ = 64 - std::countr_zero(n);
  }
}

std::optional<Remembered> KeyTable::find(const TableKey& key) const {
  if (slots_.empty()) return std::nullopt;
  const TableKey k = stored(key);
  for (std::size_t i = 0, at = home(k); i < kProbes; ++i, at = (at + 1) & mask_) {
    const Slot& s = slots_[at];
    if (empty(s.key)) return std::nullopt;
    if (s.key == k) {
      Remembered r;
      r.zero = (s.value & ~kNegative) == kZero;
      r.negative = (s.value & kNegative) != 0;
      r.statement = s.value & ~kNegative;
      return r;
    }
  }
  return std::nullopt;
}

bool KeyTable::grow() {
  const std::size_t n = slots_.size() * 2;
  if (n == 0 || n * sizeof(Slot) > budget_) return false;
  std::vector<Slot> old(n);
  old.swap(slots_);
  mask_ = n - 1;
  shift_ = 64 - std::countr_zero(n);
  count_ = 0;
  for (const Slot& s : old)
    if (!empty(s.key)) place(s);
  return true;
}

// Puts the slot in the first empty or equal slot of its probes; when there
// is none, the table grows if the budget allows, else the slot takes the
// place of the one with the fewest elements.
void KeyTable::place(const Slot& s) {
  for (;;) {
    std::size_t victim = home(s.key);
    for (std::size_t i = 0, at = home(s.key); i < kProbes; ++i, at = (at + 1) & mask_) {
      Slot& t = slots_[at];
      if (empty(t.key) || t.key == s.key) {
        count_ += empty(t.key);
        t = s;
        return;
      }
      if (t.elements < slots_[victim].elements) victim = at;
    }
    if (grow()) continue;
    slots_[victim] = s;
    ++evicted_;
    return;
  }
}

void KeyTable::insert(const TableKey& key, const Remembered& r, std::size_t elements) {
  if (slots_.empty()) return;
  if (2 * (count_ + 1) > slots_.size()) grow();
  Slot s;
  s.key = stored(key);
  s.value = (r.zero ? kZero : r.statement) | (r.negative && !r.zero ? kNegative : 0);
  s.elements = static_cast<std::uint32_t>(elements);
  place(s);
}

}  // namespace sym
