/*
 * Runs a program's chains in their stored order, each over all lanes of a batch before the next
 * begins, so a chain finds in the slots what the inputs and earlier chains put there. A batch goes
 * through prepare(), then set_input() for its points, then replay(), after which result() reads a
 * slot or a constant. Lanes share only the program, never each other's values.
 */
#include "expcalc/replay.h"

namespace calc {
namespace {

Complex at(const Lanes& s, std::size_t lane) { return {s.re[lane], s.im[lane]}; }

// One chain for one point.
Complex run_chain(const Program& p, const Chain& c, const Lanes* slots, std::size_t lane) {
  Complex acc = c.start_is_number ? p.numbers[c.start] : at(slots[c.start], lane);
  // With no links the chain just copies its start value to its result slot.
  const Link* link = p.links.data() + c.first_link;
  const Link* end = link + c.links;
  for (; link != end; ++link) {
    const std::uint32_t x = link->operand;
    switch (link->code) {
      case LinkCode::kAddSlot:
        acc = add(acc, at(slots[x], lane));
        break;
      case LinkCode::kSlotAdd:
        acc = add(at(slots[x], lane), acc);
        break;
      case LinkCode::kAddNumber:
        acc = add(acc, p.numbers[x]);
        break;
      case LinkCode::kNumberAdd:
        acc = add(p.numbers[x], acc);
        break;
      case LinkCode::kSubSlot:
        acc = sub(acc, at(slots[x], lane));
        break;
      // Here the accumulated value is the right operand: with acc 5 and slot 3, kSubSlot gives 2
      // and this gives -2.
      case LinkCode::kSlotSub:
        acc = sub(at(slots[x], lane), acc);
        break;
      case LinkCode::kSubNumber:
        acc = sub(acc, p.numbers[x]);
        break;
      case LinkCode::kNumberSub:
        acc = sub(p.numbers[x], acc);
        break;
      case LinkCode::kMulSlot:
        acc = mul(acc, at(slots[x], lane));
        break;
      case LinkCode::kSlotMul:
        acc = mul(at(slots[x], lane), acc);
        break;
      case LinkCode::kMulNumber:
        acc = mul(acc, p.numbers[x]);
        break;
      case LinkCode::kNumberMul:
        acc = mul(p.numbers[x], acc);
        break;
      case LinkCode::kDivSlot:
        acc = div(acc, at(slots[x], lane));
        break;
      case LinkCode::kSlotDiv:
        acc = div(at(slots[x], lane), acc);
        break;
      case LinkCode::kDivNumber:
        acc = div(acc, p.numbers[x]);
        break;
      case LinkCode::kNumberDiv:
        acc = div(p.numbers[x], acc);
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
      Complex v = run_chain(p, c, slots, lane);
      // Stored only after the whole chain has run for this lane, so a chain may read the slot it
      // is about to overwrite.
      slots[c.result].re[lane] = v.re;
      slots[c.result].im[lane] = v.im;
    }
  }
}

Complex result(const Program& p, const Batch& batch, std::size_t r, std::size_t lane) {
  const Place& place = p.results[r];
  // A known number is the same at every point, so batch and lane play no part.
  if (place.is_number) return p.numbers[place.index];
  return at(batch.slots[place.index], lane);
}

}  // namespace calc
