/*
 * Evaluates the chains of a program for kLanes points, carrying an error bound beside each value.
 * A caller sizes the batch with prepare, fills the input slots of all lanes, calls replay and then
 * reads with result. Chains pass values on only through the slots, so they run in the order of
 * p.chains and a later one can read what an earlier one stored.
 */
#include "expcalc/replay.h"

namespace calc {
namespace {

constexpr long double u = kLongDoubleUnit;

Bounded at(const Lanes& s, std::size_t lane) {
  return {{s.re[lane], s.im[lane]}, {s.ere[lane], s.eim[lane]}};
}

Bounded number(const Program& p, std::uint32_t k) { return {p.numbers[k], p.number_bounds[k]}; }

// One chain for one point.
Bounded run_chain(const Program& p, const Chain& c, const Lanes* slots, std::size_t lane) {
  Bounded acc = c.start_is_number ? number(p, c.start) : at(slots[c.start], lane);
  const Link* link = p.links.data() + c.first_link;
  const Link* end = link + c.links;
  for (; link != end; ++link) {
    const std::uint32_t x = link->operand;
    // Operand order is part of the code even for add and mul, because swapped operands can yield a
    // NaN of another sign. For subtraction it decides the value: with acc 3 and 5 in the slot,
    // kSubSlot gives -2 and kSlotSub gives 2.
    switch (link->code) {
      case LinkCode::kAddSlot:
        acc = add(acc, at(slots[x], lane), u);
        break;
      case LinkCode::kSlotAdd:
        acc = add(at(slots[x], lane), acc, u);
        break;
      case LinkCode::kAddNumber:
        acc = add(acc, number(p, x), u);
        break;
      case LinkCode::kNumberAdd:
        acc = add(number(p, x), acc, u);
        break;
      case LinkCode::kSubSlot:
        acc = sub(acc, at(slots[x], lane), u);
        break;
      case LinkCode::kSlotSub:
        acc = sub(at(slots[x], lane), acc, u);
        break;
      case LinkCode::kSubNumber:
        acc = sub(acc, number(p, x), u);
        break;
      case LinkCode::kNumberSub:
        acc = sub(number(p, x), acc, u);
        break;
      case LinkCode::kMulSlot:
        acc = mul(acc, at(slots[x], lane), u);
        break;
      case LinkCode::kSlotMul:
        acc = mul(at(slots[x], lane), acc, u);
        break;
      case LinkCode::kMulNumber:
        acc = mul(acc, number(p, x), u);
        break;
      case LinkCode::kNumberMul:
        acc = mul(number(p, x), acc, u);
        break;
      case LinkCode::kDivSlot:
        acc = div(acc, at(slots[x], lane), u);
        break;
      case LinkCode::kSlotDiv:
        acc = div(at(slots[x], lane), acc, u);
        break;
      case LinkCode::kDivNumber:
        acc = div(acc, number(p, x), u);
        break;
      case LinkCode::kNumberDiv:
        acc = div(number(p, x), acc, u);
        break;
      case LinkCode::kNegate:
        acc = negate(acc);
        break;
    }
  }
  return acc;
}

}  // namespace

void prepare(Batch& batch, const Program& p) { batch.slots.resize(p.slots); }

void replay(const Program& p, Batch& batch) {
  Lanes* slots = batch.slots.data();
  for (const Chain& c : p.chains) {
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
      // The chain's value is complete before any part is stored, and a lane reads only its own
      // column, so a chain may write to a slot that it also reads.
      Bounded v = run_chain(p, c, slots, lane);
      slots[c.result].re[lane] = v.v.re;
      slots[c.result].im[lane] = v.v.im;
      slots[c.result].ere[lane] = v.e.re;
      slots[c.result].eim[lane] = v.e.im;
    }
  }
}

Bounded result(const Program& p, const Batch& batch, std::size_t r, std::size_t lane) {
  const Place& place = p.results[r];
  // A result that is a number of the program is the same in every lane and needs no slot.
  if (place.is_number) return number(p, place.index);
  return at(batch.slots[place.index], lane);
}

}  // namespace calc
