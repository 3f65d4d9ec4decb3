// Replaying a sweep's program (program.h) for a batch of points at once:
// every slot holds one value per point, and each chain runs point by point
// with its accumulated value in registers. Every operation is the one of
// complex.h, with its operands in the order of the evaluator, so each point
// gets exactly the digits of a normal run, and beside it the same running
// error bound (bounded.h).
#pragma once

#include <cstddef>
#include <vector>

#include "expcalc/bounded.h"
#include "expcalc/complex.h"
#include "expcalc/program.h"

namespace calc {

// Points replayed at once.
constexpr std::size_t kLanes = 16;

// One slot: the value of every point of the batch.
struct Lanes {
  long double re[kLanes];
  long double im[kLanes];
  long double ere[kLanes];  // the bounds of the parts
  long double eim[kLanes];
};

// The slots of a program, for one batch at a time.
struct Batch {
  std::vector<Lanes> slots;
};

// Makes room for the program's slots.
void prepare(Batch& batch, const Program& p);

// Sets input k (0 to p.inputs - 1) of point `lane` of the batch.
inline void set_input(Batch& batch, std::size_t k, std::size_t lane, const Bounded& v) {
  batch.slots[k].re[lane] = v.v.re;
  batch.slots[k].im[lane] = v.v.im;
  batch.slots[k].ere[lane] = v.e.re;
  batch.slots[k].eim[lane] = v.e.im;
}

// The same for a value taken as exact.
inline void set_input(Batch& batch, std::size_t k, std::size_t lane, Complex v) {
  set_input(batch, k, lane, Bounded{v, {}});
}

// Runs the program on the inputs of the batch.
void replay(const Program& p, Batch& batch);

// Result r (in the order of p.results) of point `lane`, after a replay.
Bounded result(const Program& p, const Batch& batch, std::size_t r, std::size_t lane);

}  // namespace calc
