/*
 * Turns the reader's arithmetic into a list of steps, working out at once whatever depends on no
 * input. The constructor records the inputs first. The evaluator then fetches operands through
 * lookup and combines them through binary and unary, and definition stores each result in newest,
 * where later lookups find it. Numbers and computed steps are found again by their bits, so a
 * repeated one adds nothing.
 */
#include "expcalc/recorder.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "expcalc/evaluate_impl.h"
#include "platform/fatal.h"

namespace calc {

// The evaluator over the recording.
template void evaluate<Recorder>(Reader&, char, Ref&);

namespace {

const char kTooMany[] = "\n\n\r Too many operations to sweep \n";

}  // namespace

Recorder::Recorder(const std::vector<std::string>& inputs) {
  recording.defined.assign(inputs.size(), false);
  for (const std::string& name : inputs) {
    // Inputs are the first steps, so a column is also its step number; definition relies on this.
    auto column = static_cast<std::int32_t>(input_column.size());
    input_column.emplace(name_key(name), column);
    record(Op::kInput, column, 0);
  }
}

Operand Recorder::lookup(std::string_view token, Ref& v) const {
  v.step = -1;
  if (!is_name(token)) {
    v.bound = calc::zero();
    return number_operand(token, v.number);
  }
  // A token longer than a defined name can be is none.
  auto found = token.size() <= kMaxNameLength ? newest.find(name_key(token)) : newest.end();
  if (found == newest.end()) {
    v.number = calc::zero();
    return Operand::kNotDefined;
  }
  v = found->second;
  return Operand::kValue;
}

void Recorder::binary(Op op, Ref& acc, const Ref& t) {
  if (acc.known() && t.known()) {
    Bounded r = apply(op, {acc.number, acc.bound}, {t.number, t.bound});
    acc.number = r.v;
    acc.bound = r.e;
    return;
  }
  std::int32_t a = operand_of(acc);
  std::int32_t b = operand_of(t);
  // acc.number is left stale: known() is now false and the step alone counts.
  acc.step = record(op, a, b);
}

void Recorder::unary(Op op, Ref& acc) {
  if (acc.known()) {
    acc.number = apply(op, acc.number, {});
  } else {
    // acc is not known here, so its step is already a valid operand.
    acc.step = record(op, acc.step, 0);
  }
}

void Recorder::definition(std::string_view name, const Ref& v) {
  Ref value = v;
  NameKey key = name_key(name);
  if (auto input = input_column.find(key); input != input_column.end()) {
    value = Ref{calc::zero(), input->second, {}};
    recording.defined[static_cast<std::size_t>(input->second)] = true;
  }
  recording.definitions.push_back({std::string(name), value});
  newest.insert_or_assign(key, value);
}

std::int32_t Recorder::operand_of(const Ref& v) {
  if (!v.known()) return v.step;
  std::vector<Complex>& numbers = recording.numbers;
  if (numbers.size() >= std::numeric_limits<std::int32_t>::max())
    throw platform::Fatal{kTooMany, 1};
  auto [it, fresh] = number_of.emplace(NumberKey{bits_of(v.number), bits_of(v.bound)},
                                       static_cast<std::int32_t>(numbers.size()));
  if (fresh) {
    numbers.push_back(v.number);
    recording.number_bounds.push_back(v.bound);
  }
  // Number 0 becomes -1 and number 2 becomes -3, so numbers never collide with steps, which count
  // from 0.
  return ~it->second;
}

std::int32_t Recorder::record(Op op, std::int32_t a, std::int32_t b) {
  std::vector<Step>& steps = recording.steps;
  if (steps.size() >= std::numeric_limits<std::int32_t>::max()) throw platform::Fatal{kTooMany, 1};
  Step step{op, a, b};
  if (op == Op::kInput) {
    steps.push_back(step);
    return static_cast<std::int32_t>(steps.size() - 1);
  }
  // emplace keeps an existing entry, so a repeat returns the old step. Operand order is part of
  // the key: a+b and b+a are two steps.
  auto [it, fresh] = step_of.emplace(bits_of(step), static_cast<std::int32_t>(steps.size()));
  if (fresh) steps.push_back(step);
  return it->second;
}

bool BitsKey::operator==(const BitsKey& o) const {
  return std::memcmp(bytes, o.bytes, sizeof bytes) == 0;
}

std::size_t BitsKeyHash::operator()(const BitsKey& k) const {
  std::uint64_t h = 1469598103934665603u;  // FNV-1a
  for (unsigned char c : k.bytes) h = (h ^ c) * 1099511628211u;
  return static_cast<std::size_t>(h);
}

BitsKey bits_of(const Complex& c) {
  static_assert(sizeof(long double) >= 10);
  BitsKey k;
  // Padding after the ten value bytes may differ between equal numbers, so it stays out of the
  // key. Zeros of opposite sign get different keys.
  std::memcpy(k.bytes, &c.re, 10);
  std::memcpy(k.bytes + 10, &c.im, 10);
  return k;
}

BitsKey bits_of(const Step& s) {
  // Zeroed because a step fills only 9 of the 20 bytes, while comparison and hash cover them all.
  BitsKey k{};
  k.bytes[0] = static_cast<unsigned char>(s.op);
  std::memcpy(k.bytes + 1, &s.a, sizeof s.a);
  std::memcpy(k.bytes + 1 + sizeof s.a, &s.b, sizeof s.b);
  return k;
}

}  // namespace calc
