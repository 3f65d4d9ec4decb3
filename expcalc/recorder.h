// The recording of a sweep: the reader goes over the expression file once
// with these values in place of numbers (see table_values.h). Every
// definition of a swept name gives that name's input, whatever its
// expression. An operation whose operands are both known numbers is carried
// out at once, with the arithmetic of a normal run; one that involves an
// input, directly or through earlier results, is recorded as a step, to be
// replayed for every point of the sweep (program.h). An operation already
// recorded with the same operands is not recorded again: it gives the same
// bits every time. Known numbers carry their bounds (bounded.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "expcalc/bounded.h"
#include "expcalc/complex.h"
#include "expcalc/ident_table.h"
#include "expcalc/name_index.h"
#include "expcalc/operand.h"
#include "expcalc/reader.h"

namespace calc {

enum class Op : std::uint8_t { kInput, kAdd, kSub, kMul, kDiv, kNegate };

// A value while recording: a number known now, or the result of a step.
struct Ref {
  Complex number;          // the value, when step < 0
  std::int32_t step = -1;  // the step that gives the value, else -1
  Complex bound;           // on the error of a known number (bounded.h)
  bool known() const { return step < 0; }
};

// An operand of a step: a step number (>= 0), or ~k for numbers[k].
inline bool is_number(std::int32_t operand) { return operand < 0; }
// ~operand of a negative operand is at least 0: the widening loses nothing.
inline std::size_t number_index(std::int32_t operand) {
  return static_cast<std::size_t>(~operand);  // NOLINT(bugprone-misplaced-widening-cast)
}

// One operation: a (op) b, in the order of the evaluator's arguments. An
// input step has the input's column in a; a negation uses only a.
struct Step {
  Op op = Op::kInput;
  std::int32_t a = 0;
  std::int32_t b = 0;
};

struct Definition {
  std::string name;
  Ref value;
};

// What the reader leaves: steps 0 to inputs - 1 are the inputs, in the
// order of their names; every later step has its operands before it.
struct Recording {
  std::vector<Step> steps;
  std::vector<Complex> numbers;         // the known operands, each once
  std::vector<Complex> number_bounds;   // the bound of each
  std::vector<Definition> definitions;  // every definition, in file order
  std::vector<bool> defined;            // per input: the file defines it
};

// A defined name (at most kMaxNameLength bytes) as a key.
static_assert(kMaxNameLength <= kKeyBytes, "a key holds every defined name whole");
struct NameKeyHash {
  std::size_t operator()(const NameKey& k) const {
    return static_cast<std::size_t>(name_index::home_slot(k, 0) >> 16);
  }
};
struct NameKeyEqual {
  bool operator()(const NameKey& a, const NameKey& b) const { return a.lo == b.lo && a.hi == b.hi; }
};

// The bits of a number (the ten bytes of each part that hold its value), or
// of a step, as a key.
struct BitsKey {
  unsigned char bytes[20];
  bool operator==(const BitsKey& o) const;
};
struct BitsKeyHash {
  std::size_t operator()(const BitsKey& k) const;
};
BitsKey bits_of(const Complex& c);
BitsKey bits_of(const Step& s);

// A known number with its bound as a key: the same value with another
// bound is another number, so that no bound is taken wider than it is.
struct NumberKey {
  BitsKey value, bound;
  bool operator==(const NumberKey& o) const { return value == o.value && bound == o.bound; }
};
struct NumberKeyHash {
  std::size_t operator()(const NumberKey& k) const {
    BitsKeyHash h;
    return h(k.value) ^ (h(k.bound) * 1099511628211u);
  }
};

// The recording while the reader runs, as r.recorder.
struct Recorder {
  using Value = Ref;

  // Starts a recording whose inputs are the given distinct names.
  explicit Recorder(const std::vector<std::string>& inputs);

  Recording recording;
  // The newest definition of every name, and the column of every input.
  std::unordered_map<NameKey, Ref, NameKeyHash, NameKeyEqual> newest;
  std::unordered_map<NameKey, std::int32_t, NameKeyHash, NameKeyEqual> input_column;
  // Every number and every step recorded, by its bits.
  std::unordered_map<NumberKey, std::int32_t, NumberKeyHash> number_of;
  std::unordered_map<BitsKey, std::int32_t, BitsKeyHash> step_of;

  // The values of the reader (table_values.h).
  static Ref zero(const Reader&) { return Ref{calc::zero(), -1, {}}; }
  static Operand operand(const Reader& r, std::string_view token, Ref& v) {
    return r.recorder->lookup(token, v);
  }
  static void add(Reader& r, Ref& acc, const Ref& t) { r.recorder->binary(Op::kAdd, acc, t); }
  static void sub(Reader& r, Ref& acc, const Ref& t) { r.recorder->binary(Op::kSub, acc, t); }
  static void mul(Reader& r, Ref& acc, const Ref& t) { r.recorder->binary(Op::kMul, acc, t); }
  static void div(Reader& r, Ref& acc, const Ref& t) { r.recorder->binary(Op::kDiv, acc, t); }
  static void negate(Reader& r, Ref& acc) { r.recorder->unary(Op::kNegate, acc); }
  static void grow(Reader&) {}
  static void define(Reader& r, std::string_view name, const Ref& v) {
    r.recorder->definition(name, v);
  }

  Operand lookup(std::string_view token, Ref& v) const;
  void binary(Op op, Ref& acc, const Ref& t);
  void unary(Op op, Ref& acc);
  void definition(std::string_view name, const Ref& v);

 private:
  std::int32_t operand_of(const Ref& v);
  std::int32_t record(Op op, std::int32_t a, std::int32_t b);
};

// The arithmetic of one operation, as the evaluator performs it.
inline Complex apply(Op op, Complex a, Complex b) {
  switch (op) {
    case Op::kAdd:
      return calc::add(a, b);
    case Op::kSub:
      return calc::sub(a, b);
    case Op::kMul:
      return calc::mul(a, b);
    case Op::kDiv:
      return calc::div(a, b);
    case Op::kNegate:
      return calc::negate(a);
    case Op::kInput:
      break;
  }
  return a;
}

// The same with the running error bound (bounded.h).
inline Bounded apply(Op op, const Bounded& a, const Bounded& b) {
  switch (op) {
    case Op::kAdd:
      return calc::add(a, b, kLongDoubleUnit);
    case Op::kSub:
      return calc::sub(a, b, kLongDoubleUnit);
    case Op::kMul:
      return calc::mul(a, b, kLongDoubleUnit);
    case Op::kDiv:
      return calc::div(a, b, kLongDoubleUnit);
    case Op::kNegate:
      return calc::negate(a);
    case Op::kInput:
      break;
  }
  return a;
}

}  // namespace calc
