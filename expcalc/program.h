// The compact program of a sweep, built from a recording (recorder.h): only
// the steps that the chosen results need, grouped into chains. A chain
// starts from one value, applies its links one after the other to that
// accumulated value, and leaves the result in a slot; a link is one recorded
// operation with its other operand, a slot or a known number, on the side
// where the evaluator had it. Slots are numbered from 0, the inputs first,
// and are reused once no later chain reads them. Replaying the chains in
// order (replay.h) performs exactly the recorded operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "expcalc/complex.h"
#include "expcalc/recorder.h"

namespace calc {

// What a link does: acc := acc (op) x, or x (op) acc when the accumulated
// value is the right operand; x is a slot or a number.
enum class LinkCode : std::uint8_t {
  kAddSlot,
  kSlotAdd,
  kAddNumber,
  kNumberAdd,
  kSubSlot,
  kSlotSub,
  kSubNumber,
  kNumberSub,
  kMulSlot,
  kSlotMul,
  kMulNumber,
  kNumberMul,
  kDivSlot,
  kSlotDiv,
  kDivNumber,
  kNumberDiv,
  kNegate,
};

struct Link {
  LinkCode code = LinkCode::kNegate;
  std::uint32_t operand = 0;  // slot or number index
};

struct Chain {
  std::uint32_t result = 0;  // the slot written
  std::uint32_t start = 0;   // the first value: a slot or a number index
  bool start_is_number = false;
  std::uint32_t first_link = 0;  // links[first_link, first_link + links)
  std::uint32_t links = 0;
};

// Where a chosen result is after a replay: a slot, or a known number.
struct Place {
  bool is_number = false;
  std::uint32_t index = 0;
};

struct Program {
  std::size_t inputs = 0;  // slots 0 to inputs - 1
  std::size_t slots = 0;
  std::vector<Chain> chains;
  std::vector<Link> links;
  std::vector<Complex> numbers;        // the known operands, each once
  std::vector<Complex> number_bounds;  // their error bounds (bounded.h)
  std::vector<Place> results;          // in the order asked for
  std::size_t recorded_steps = 0;      // before pruning, inputs excluded
};

// The program that computes the given values of the recording.
Program build_program(const Recording& recording, const std::vector<Ref>& results);

}  // namespace calc
