#include "expcalc/recorder.h"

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
    auto column = static_cast<std::int32_t>(input_column.size());
    input_column.emplace(name, column);
    record(Op::kInput, column, 0);
  }
}

Operand Recorder::lookup(std::string_view token, Ref& v) const {
  v.step = -1;
  if (!is_name(token)) return number_operand(token, v.number);
  auto found = newest.find(token);
  if (found == newest.end()) {
    v.number = calc::zero();
    return Operand::kNotDefined;
  }
  v = found->second;
  return Operand::kValue;
}

void Recorder::binary(Op op, Ref& acc, const Ref& t) {
  if (acc.known() && t.known()) {
    acc.number = apply(op, acc.number, t.number);
    return;
  }
  std::int32_t a = operand_of(acc);
  std::int32_t b = operand_of(t);
  acc.step = record(op, a, b);
}

void Recorder::unary(Op op, Ref& acc) {
  if (acc.known()) {
    acc.number = apply(op, acc.number, {});
  } else {
    acc.step = record(op, acc.step, 0);
  }
}

void Recorder::definition(std::string_view name, const Ref& v) {
  Ref value = v;
  if (auto input = input_column.find(name); input != input_column.end()) {
    value = Ref{calc::zero(), input->second};
    recording.defined[static_cast<std::size_t>(input->second)] = true;
  }
  recording.definitions.push_back({std::string(name), value});
  newest.insert_or_assign(std::string(name), value);
}

std::int32_t Recorder::operand_of(const Ref& v) {
  if (!v.known()) return v.step;
  if (recording.numbers.size() >= std::numeric_limits<std::int32_t>::max()) {
    throw platform::Fatal{kTooMany, 1};
  }
  recording.numbers.push_back(v.number);
  return ~static_cast<std::int32_t>(recording.numbers.size() - 1);
}

std::int32_t Recorder::record(Op op, std::int32_t a, std::int32_t b) {
  if (recording.steps.size() >= std::numeric_limits<std::int32_t>::max()) {
    throw platform::Fatal{kTooMany, 1};
  }
  recording.steps.push_back({op, a, b});
  return static_cast<std::int32_t>(recording.steps.size() - 1);
}

}  // namespace calc
