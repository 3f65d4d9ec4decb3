// Evaluation in higher precision: the expression file read again with
// complex values of any number of bits (MPFR), each with its running error
// bound (bounded.h) for the unit roundoff of that precision. It is what the
// certification (certify.h) falls back on where the extended-precision
// value cannot be trusted to its printed digits.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "expcalc/bounded.h"
#include "expcalc/text_input.h"

namespace calc {

// Fewest and most bits the fallback evaluates with.
constexpr long kFirstPreciseBits = 128;
constexpr long kMostPreciseBits = 4096;

// Values that replace the value of a name's every definition, as the points
// of a sweep do; each is taken as exact.
using Overrides = std::map<std::string, Complex>;

// Evaluates the statements of the expression file from the input's position
// (after its header line) with `bits` of mantissa, its numbers taken as read
// in extended precision, every definition of an
// overridden name taking its text's value instead. Returns the value of every
// definition in file order (entry k - 1 for entry number k), rounded to
// extended precision, with a bound that covers the evaluation and that
// rounding. Errors are thrown as platform::Fatal with status 1, as in a
// normal run, with lines counted from first_line_done (1 when the header
// line was read whole, else 0).
std::vector<Bounded> evaluate_precisely(const TextInput& input, long bits,
                                        const Overrides& overrides, std::size_t first_line_done,
                                        int max_depth);

// The same evaluation for many points at once, in one reading of the file:
// points[k] are the overrides of point k, every point overriding the same
// names. Returns, point by point, the values of the definitions at the
// places `picks` (0 for the first definition of the file), each with the
// bits and the bound that evaluate_precisely gives the point alone: every
// point meets the same operations in the same order.
//
// A statement whose value depends on no overridden name is evaluated once
// and shared by every point. That sharing is a shortcut of the realisation:
// share false evaluates every statement for every point, as a run per point
// would (tests compare the two).
std::vector<std::vector<Bounded>> evaluate_points_precisely(const TextInput& input, long bits,
                                                            const std::vector<Overrides>& points,
                                                            const std::vector<std::size_t>& picks,
                                                            std::size_t first_line_done,
                                                            int max_depth, bool share = true);

}  // namespace calc
