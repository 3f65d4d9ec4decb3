// Certified printing: whether the digits that the printing shows of a value
// are right by its error bound (bounded.h), and, where they are not, the
// evaluation again in more and more bits (precise.h) until they are or the
// most bits are reached. A value whose digits hold in extended precision is
// printed as it is, so its bytes do not change.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "expcalc/bounded.h"

namespace calc {

// Bits of the extended-precision evaluation, where certification starts.
constexpr long kExtendedBits = 64;
// Exit status of a run in which some printed value could not be certified
// with the most bits.
constexpr int kUncertifiedStatus = 3;

// True when v, printed with `precision` digits after the point, is within
// half a unit of its last digit of every value within bound of it: the
// printed digits are those of the exact value, give or take one unit of the
// last. A bound of 0 always holds; a value of 0 with a bound, or a value or
// bound that is not finite, never does. The bound is taken times
// kBoundSafety.
bool digits_hold(long double v, long double bound, int precision);

// The significant digits of v that its bound vouches for, 0 to precision + 1.
int trusted_digits(long double v, long double bound, int precision);

// Both parts of a value hold. A value with a part that is not finite is left
// as it is (certification covers finite values only) and counts as holding.
bool value_holds(const Bounded& b, int precision);

struct Certified {
  Bounded value;              // the value to print, with its bound (times kBoundSafety)
  bool holds = true;          // its printed digits are certified
  long bits = kExtendedBits;  // the precision it comes from
};

// The values at `bits`, in the order of the values given to certify.
using Reevaluation = std::function<std::vector<Bounded>(long bits)>;

// Certifies the values: those whose digits do not hold are taken from
// `again` at more bits, pass by pass (each pass at least twice the bits of
// the one before, or as many more as the worst bound asks for), while some
// do not hold and the bits are fewer than most_bits. A part that is 0
// within its bound at two passes in a row, the second bound below 2^-1000,
// holds as it was at the first of them: its terms cancel exactly. A value
// whose bound is still infinite at most_bits (a division by a value that
// may be 0) is undefined, and kept as extended precision has it. again is
// not called when every value holds; with most_bits at kExtendedBits
// nothing is evaluated again.
std::vector<Certified> certify(const std::vector<Bounded>& values, int precision,
                               const Reevaluation& again, long most_bits);

// The same certification, one pass at a time, for a caller that evaluates
// the passes of many sets of values together (a sweep's points): while
// next_bits() is not 0, the values at that many bits go to take(); then
// result() is what certify returns. The passes and their bits are those of
// certify, which runs one of these.
class Certification {
 public:
  Certification(const std::vector<Bounded>& values, int precision, long most_bits);

  // The bits of the next pass, or 0 when no pass is left.
  long next_bits() const;
  // The values at next_bits() bits, in the order of the values certified.
  void take(const std::vector<Bounded>& precise);
  std::vector<Certified> result() const;

 private:
  std::vector<Bounded> values_;
  std::vector<Certified> out_;
  std::vector<std::size_t> pending_;
  long lacking_ = 0;
  long bits_ = kExtendedBits;
  int precision_;
  long most_bits_;
};

// The note for a printed value whose digits could not be certified:
// "expcalc: WHERE: only K of its P printed digits can be trusted (error
// bound B at N bits)", and a line end.
std::string uncertified_note(const std::string& where, const Certified& c, int precision);

}  // namespace calc
