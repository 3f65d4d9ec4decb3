#include "expcalc/certify.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace calc {
namespace {

// The power of ten of the leading digit of |v|, for a finite v that is not 0.
int decade(long double v) {
  long double m = std::fabs(v);
  int e = static_cast<int>(std::floor(std::log10(m)));
  // log10 may round up just below a power of ten.
  if (std::pow(10.0L, e) > m) --e;
  return e;
}

// What a part asks for beyond the bits it was evaluated with: the bits its
// bound must shrink by.
long lacking_bits(long double v, long double bound, int precision) {
  if (!std::isfinite(v) || !std::isfinite(bound) || v == 0) return 64;
  long double half_unit = 0.5L * std::pow(10.0L, decade(v) - precision);
  long double ratio = bound * kBoundSafety / half_unit;
  return ratio <= 1 ? 0 : static_cast<long>(std::ceil(std::log2(ratio)));
}

// Below this, a bound on a part that may be 0 says that it is 0 to some
// three hundred places.
constexpr long double kZeroBound = 0x1p-1000L;

// The part may be 0: it is no further from 0 than its bound.
bool within_zero(long double v, long double bound) {
  return std::isfinite(bound) && std::fabs(v) <= bound;
}

bool finite(const Bounded& b) { return std::isfinite(b.v.re) && std::isfinite(b.v.im); }

Complex safe(Complex e) { return {e.re * kBoundSafety, e.im * kBoundSafety}; }

long pass_bits(long bits, long lacking, long most) {
  long want = std::max(2 * bits, bits + lacking + 32);
  want = (want + 63) / 64 * 64;
  return std::min(want, most);
}

}  // namespace

bool digits_hold(long double v, long double bound, int precision) {
  if (!std::isfinite(v) || !std::isfinite(bound)) return false;
  if (bound == 0) return true;
  if (v == 0) return false;
  return lacking_bits(v, bound, precision) == 0;
}

int trusted_digits(long double v, long double bound, int precision) {
  if (!std::isfinite(v) || !std::isfinite(bound)) return 0;
  if (digits_hold(v, bound, precision)) return precision + 1;
  if (v == 0) return 0;
  // k digits hold while bound <= 0.5 * 10^(decade - k + 1).
  long double k =
      std::floor(std::log10(0.5L * std::pow(10.0L, decade(v) + 1) / (bound * kBoundSafety)));
  return static_cast<int>(std::clamp<long double>(k, 0, precision + 1));
}

bool value_holds(const Bounded& b, int precision) {
  if (!finite(b)) return true;
  return digits_hold(b.v.re, b.e.re, precision) && digits_hold(b.v.im, b.e.im, precision);
}

Certification::Certification(const std::vector<Bounded>& values, int precision, long most_bits)
    : values_(values), precision_(precision), most_bits_(most_bits) {
  for (std::size_t k = 0; k < values.size(); ++k) {
    bool holds = value_holds(values[k], precision);
    out_.push_back({{values[k].v, safe(values[k].e)}, holds, kExtendedBits});
    if (!holds) {
      pending_.push_back(k);
      lacking_ = std::max({lacking_, lacking_bits(values[k].v.re, values[k].e.re, precision),
                           lacking_bits(values[k].v.im, values[k].e.im, precision)});
    }
  }
}

long Certification::next_bits() const {
  if (pending_.empty() || bits_ >= most_bits_) return 0;
  return pass_bits(bits_, lacking_, most_bits_);
}

void Certification::take(const std::vector<Bounded>& precise) {
  bits_ = next_bits();
  std::vector<std::size_t> still;
  lacking_ = 0;
  for (std::size_t k : pending_) {
    Bounded b = precise[k];
    const Bounded before = out_[k].value;
    // A part that is 0 within its bound at two precisions in a row is 0:
    // the part as it was before stays.
    bool re = digits_hold(b.v.re, b.e.re, precision_);
    bool im = digits_hold(b.v.im, b.e.im, precision_);
    if (!re && b.e.re <= kZeroBound && within_zero(b.v.re, b.e.re) &&
        within_zero(before.v.re, before.e.re)) {
      re = true;
      b.v.re = before.v.re;
      b.e.re = before.e.re;
    }
    if (!im && b.e.im <= kZeroBound && within_zero(b.v.im, b.e.im) &&
        within_zero(before.v.im, before.e.im)) {
      im = true;
      b.v.im = before.v.im;
      b.e.im = before.e.im;
    }
    bool holds = finite(b) && re && im;
    out_[k] = {b, holds, bits_};
    if (!holds) {
      still.push_back(k);
      lacking_ = std::max({lacking_, lacking_bits(b.v.re, b.e.re, precision_),
                           lacking_bits(b.v.im, b.e.im, precision_)});
    }
  }
  pending_ = std::move(still);
}

std::vector<Certified> Certification::result() const {
  std::vector<Certified> out = out_;
  // A value whose bound stays infinite has a divisor that is 0 within its
  // bound: it is undefined, and printed as extended precision has it.
  for (std::size_t k : pending_) {
    if (!std::isfinite(out[k].value.e.re) || !std::isfinite(out[k].value.e.im)) {
      out[k] = {{values_[k].v, safe(values_[k].e)}, true, kExtendedBits};
    }
  }
  return out;
}

std::vector<Certified> certify(const std::vector<Bounded>& values, int precision,
                               const Reevaluation& again, long most_bits) {
  Certification c(values, precision, most_bits);
  for (long bits; (bits = c.next_bits()) != 0;) c.take(again(bits));
  return c.result();
}

std::string uncertified_note(const std::string& where, const Certified& c, int precision) {
  const Bounded& b = c.value;
  int re = trusted_digits(b.v.re, b.e.re / kBoundSafety, precision);
  int im = b.e.im == 0 && b.v.im == 0 ? precision + 1
                                      : trusted_digits(b.v.im, b.e.im / kBoundSafety, precision);
  long double worst = re <= im ? b.e.re : b.e.im;
  char text[256];
  std::snprintf(text, sizeof text,
                "expcalc: %s: only %d of its %d printed digits can be trusted (error bound %.2Le "
                "at %ld bits)\n",
                where.c_str(), std::min(re, im), precision + 1, worst, c.bits);
  return text;
}

}  // namespace calc
