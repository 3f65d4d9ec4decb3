#include "expcalc/program.h"

#include <algorithm>
#include <limits>

namespace calc {
namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// The known numbers that the program uses. The recording holds each number
// once; the program takes those it uses.
struct NumberPool {
  Program& p;
  std::vector<std::uint32_t> index;  // by number of the recording

  std::uint32_t add(const Complex& c, const Complex& bound) {
    p.numbers.push_back(c);
    p.number_bounds.push_back(bound);
    return static_cast<std::uint32_t>(p.numbers.size() - 1);
  }
  std::uint32_t add(const Recording& rec, std::size_t k) {
    if (index.empty()) index.assign(rec.numbers.size(), kNone);
    if (index[k] == kNone) index[k] = add(rec.numbers[k], rec.number_bounds[k]);
    return index[k];
  }
};

// The live steps: those the results need.
std::vector<bool> live_steps(const Recording& rec, const std::vector<Ref>& results) {
  std::vector<bool> live(rec.steps.size(), false);
  for (const Ref& r : results) {
    if (!r.known()) live[static_cast<std::size_t>(r.step)] = true;
  }
  for (std::size_t s = rec.steps.size(); s-- > 0;) {
    const Step& step = rec.steps[s];
    if (!live[s] || step.op == Op::kInput) continue;
    if (!is_number(step.a)) live[static_cast<std::size_t>(step.a)] = true;
    if (step.op != Op::kNegate && !is_number(step.b)) live[static_cast<std::size_t>(step.b)] = true;
  }
  return live;
}

// How a step continues a chain: from its left operand, from its right one,
// or not at all (it starts a chain).
enum class From : std::uint8_t { kNone, kLeft, kRight };

LinkCode link_code(Op op, bool number, bool acc_right) {
  int base = 0;
  switch (op) {
    case Op::kAdd:
      base = 0;
      break;
    case Op::kSub:
      base = 4;
      break;
    case Op::kMul:
      base = 8;
      break;
    case Op::kDiv:
      base = 12;
      break;
    case Op::kNegate:
    case Op::kInput:
      return LinkCode::kNegate;
  }
  return static_cast<LinkCode>(base + (number ? 2 : 0) + (acc_right ? 1 : 0));
}

class Builder {
 public:
  Builder(const Recording& rec, Program& p) : rec_(rec), p_(p), pool_{p, {}} {}

  void build(const std::vector<Ref>& results) {
    live_ = live_steps(rec_, results);
    count_uses(results);
    choose_chains();
    std::size_t n = rec_.steps.size();
    slot_.assign(n, kNone);
    last_reader_.assign(n, kNone);
    for (std::size_t s = 0; s < n && rec_.steps[s].op == Op::kInput; ++s) {
      slot_[s] = static_cast<std::uint32_t>(p_.inputs++);
    }
    p_.slots = p_.inputs;
    // The chains in the order of their last steps: an operand from outside
    // a chain is the last step of a chain that ends before it. First the
    // last chain to read each value, then the chains themselves.
    std::uint32_t c = 0;
    for (std::size_t s = 0; s < n; ++s) {
      if (!ends_chain(s)) continue;
      for_each_outside_operand(chain_of(s), [&](std::int32_t x) { note_read(x, c); });
      ++c;
    }
    c = 0;
    for (std::size_t s = 0; s < n; ++s) {
      if (ends_chain(s)) emit(chain_of(s), c++);
    }
    for (const Ref& r : results) {
      if (r.known()) {
        p_.results.push_back({true, pool_.add(r.number, r.bound)});
      } else {
        p_.results.push_back({false, slot_[static_cast<std::size_t>(r.step)]});
      }
    }
    p_.recorded_steps = n - p_.inputs;
  }

 private:
  const Recording& rec_;
  Program& p_;
  NumberPool pool_;
  std::vector<bool> live_;
  std::vector<std::uint32_t> uses_;  // by live steps
  std::vector<bool> is_result_;
  std::vector<From> from_;
  std::vector<bool> continued_;             // a later step continues its chain
  std::vector<std::uint32_t> slot_;         // of a chain's last step, once placed
  std::vector<std::uint32_t> last_reader_;  // the last chain that reads it
  std::vector<std::uint32_t> free_slots_;
  std::vector<std::size_t> chain_;  // the steps of the current chain

  const Step& step(std::size_t s) const { return rec_.steps[s]; }
  static std::size_t at(std::int32_t operand) { return static_cast<std::size_t>(operand); }

  bool ends_chain(std::size_t s) const {
    return live_[s] && step(s).op != Op::kInput && !continued_[s];
  }

  bool chainable(std::int32_t operand) const {
    if (is_number(operand)) return false;
    std::size_t s = at(operand);
    return step(s).op != Op::kInput && uses_[s] == 1 && !is_result_[s];
  }

  void count_uses(const std::vector<Ref>& results) {
    uses_.assign(rec_.steps.size(), 0);
    is_result_.assign(rec_.steps.size(), false);
    for (std::size_t s = 0; s < rec_.steps.size(); ++s) {
      if (!live_[s] || step(s).op == Op::kInput) continue;
      if (!is_number(step(s).a)) ++uses_[at(step(s).a)];
      if (step(s).op != Op::kNegate && !is_number(step(s).b)) ++uses_[at(step(s).b)];
    }
    for (const Ref& r : results) {
      if (!r.known()) is_result_[at(r.step)] = true;
    }
  }

  // Every step continues the chain of its left operand where it can, else
  // that of its right one.
  void choose_chains() {
    from_.assign(rec_.steps.size(), From::kNone);
    continued_.assign(rec_.steps.size(), false);
    for (std::size_t s = 0; s < rec_.steps.size(); ++s) {
      if (!live_[s] || step(s).op == Op::kInput) continue;
      if (chainable(step(s).a)) {
        from_[s] = From::kLeft;
        continued_[at(step(s).a)] = true;
      } else if (step(s).op != Op::kNegate && chainable(step(s).b)) {
        from_[s] = From::kRight;
        continued_[at(step(s).b)] = true;
      }
    }
  }

  // The steps of the chain that ends at s, first to last.
  const std::vector<std::size_t>& chain_of(std::size_t s) {
    chain_.assign(1, s);
    while (from_[chain_.back()] != From::kNone) {
      const Step& t = step(chain_.back());
      chain_.push_back(at(from_[chain_.back()] == From::kLeft ? t.a : t.b));
    }
    std::reverse(chain_.begin(), chain_.end());
    return chain_;
  }

  // Calls f with every operand of the chain's steps that comes from outside
  // the chain, in order.
  template <class F>
  void for_each_outside_operand(const std::vector<std::size_t>& steps, F f) const {
    for (std::size_t t : steps) {
      if (from_[t] != From::kLeft) f(step(t).a);
      if (step(t).op != Op::kNegate && from_[t] != From::kRight) f(step(t).b);
    }
  }

  void note_read(std::int32_t operand, std::uint32_t chain) {
    if (!is_number(operand)) last_reader_[at(operand)] = chain;
  }

  // The slot or the number of an operand from outside the chain.
  std::uint32_t place(std::int32_t operand, bool& number) {
    number = is_number(operand);
    if (number) return pool_.add(rec_, number_index(operand));
    return slot_[at(operand)];
  }

  // Emits chain number c.
  void emit(const std::vector<std::size_t>& steps, std::uint32_t c) {
    Chain chain;
    chain.first_link = static_cast<std::uint32_t>(p_.links.size());
    for (std::size_t t : steps) {
      const Step& s = step(t);
      bool number = false;
      if (from_[t] == From::kNone) chain.start = place(s.a, chain.start_is_number);
      if (s.op == Op::kNegate) {
        p_.links.push_back({LinkCode::kNegate, 0});
      } else if (from_[t] == From::kRight) {
        std::uint32_t x = place(s.a, number);
        p_.links.push_back({link_code(s.op, number, true), x});
      } else {
        std::uint32_t x = place(s.b, number);
        p_.links.push_back({link_code(s.op, number, false), x});
      }
    }
    chain.links = static_cast<std::uint32_t>(p_.links.size() - chain.first_link);
    // The slots read here for the last time are free for the result: each
    // point reads its own values before it writes its result.
    for_each_outside_operand(steps, [&](std::int32_t x) { release(x, c); });
    chain.result = take_slot();
    slot_[steps.back()] = chain.result;
    p_.chains.push_back(chain);
  }

  void release(std::int32_t operand, std::uint32_t c) {
    if (is_number(operand)) return;
    std::size_t s = at(operand);
    if (last_reader_[s] != c || is_result_[s] || step(s).op == Op::kInput) return;
    free_slots_.push_back(slot_[s]);
    last_reader_[s] = kNone;  // an operand read twice is freed once
  }

  std::uint32_t take_slot() {
    if (free_slots_.empty()) return static_cast<std::uint32_t>(p_.slots++);
    std::uint32_t s = free_slots_.back();
    free_slots_.pop_back();
    return s;
  }
};

}  // namespace

Program build_program(const Recording& recording, const std::vector<Ref>& results) {
  Program p;
  Builder(recording, p).build(results);
  return p;
}

}  // namespace calc
