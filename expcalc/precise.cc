#include "expcalc/precise.h"

#include <mpfr.h>

#include <cmath>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "expcalc/evaluate_impl.h"
#include "expcalc/mp_extended.h"
#include "expcalc/operand.h"
#include "expcalc/reader.h"
#include "expcalc/statements_impl.h"
#include "platform/fatal.h"

namespace calc {

// One MPFR number that owns its limbs; a copy takes the precision of what
// it copies. One made by default, or moved from, holds no number and no
// limbs (a value is copied or moved into it before any use), so that the
// many values that are made only to take another's cost no allocation.
class Mp {
 public:
  Mp() = default;
  explicit Mp(mpfr_prec_t bits) : live_(true) { mpfr_init2(x_, bits), mpfr_set_zero(x_, 1); }
  Mp(const Mp& o) : live_(o.live_) {
    if (!live_) return;
    mpfr_init2(x_, mpfr_get_prec(o.x_));
    mpfr_set(x_, o.x_, MPFR_RNDN);
  }
  Mp(Mp&& o) noexcept : live_(o.live_) {
    // The number's fields move; its limbs stay where they are.
    if (live_) x_[0] = o.x_[0];
    o.live_ = false;
  }
  Mp& operator=(const Mp& o) {
    if (this == &o) return *this;
    if (!o.live_) {
      *this = Mp();
    } else if (!live_) {
      mpfr_init2(x_, mpfr_get_prec(o.x_));
      live_ = true;
    } else if (mpfr_get_prec(x_) != mpfr_get_prec(o.x_)) {
      mpfr_set_prec(x_, mpfr_get_prec(o.x_));
    }
    if (live_) mpfr_set(x_, o.x_, MPFR_RNDN);
    return *this;
  }
  Mp& operator=(Mp&& o) noexcept {
    std::swap(x_[0], o.x_[0]);
    std::swap(live_, o.live_);
    return *this;
  }
  ~Mp() {
    if (live_) mpfr_clear(x_);
  }

  mpfr_ptr get() { return x_; }
  mpfr_srcptr get() const { return x_; }
  // The magnitude, rounded to extended precision.
  long double mag() const { return std::fabs(extended_of(x_)); }

 private:
  mpfr_t x_{};
  bool live_ = false;
};

// A complex value of the fallback and its bounds.
struct MpValue {
  Mp re, im;
  Complex e;
};

// The state of one evaluation in higher precision, as r.precise: the
// precision, its unit roundoff, the definitions so far, scratch numbers.
struct PreciseRun {
  mpfr_prec_t bits = kFirstPreciseBits;
  long double u = 0;
  const Overrides* overrides = nullptr;
  int max_depth = kSmallStackDepth;
  std::vector<MpValue> values;                          // every definition, in order
  std::unordered_map<std::string, std::size_t> newest;  // by name
  Mp t[6];

  explicit PreciseRun(mpfr_prec_t b) : bits(b), u(std::ldexp(1.0L, -static_cast<int>(b))) {
    for (Mp& m : t) m = Mp(b);
  }
};

namespace {

// The index of the newest definition of the name, or null when it has none.
const std::size_t* newest_definition(const PreciseRun& p, std::string_view name) {
  auto found = p.newest.find(std::string(name));
  return found == p.newest.end() ? nullptr : &found->second;
}

long double product(long double x, long double ex, long double y, long double ey, long double p,
                    long double u) {
  return bound_detail::product(x, ex, y, ey, p, u);
}

// The arithmetic of the fallback, one complex value at a time.
MpValue zero_at(const PreciseRun& p) { return MpValue{Mp(p.bits), Mp(p.bits), {0, 0}}; }

void set(MpValue& v, const Complex& c) {
  mpfr_set_ld(v.re.get(), c.re, MPFR_RNDN);
  mpfr_set_ld(v.im.get(), c.im, MPFR_RNDN);
  v.e = calc::zero();
}

// A number is taken as the extended format reads it, and exact.
Operand number_value(const PreciseRun& p, std::string_view token, MpValue& v) {
  v = zero_at(p);
  Complex read;
  Operand kind = number_operand(token, read);
  set(v, read);
  return kind;
}

void mp_sum(const PreciseRun& p, MpValue& acc, const MpValue& t, bool minus) {
  long double u = p.u;
  auto op = minus ? mpfr_sub : mpfr_add;
  op(acc.re.get(), acc.re.get(), t.re.get(), MPFR_RNDN);
  op(acc.im.get(), acc.im.get(), t.im.get(), MPFR_RNDN);
  acc.e = {acc.e.re + t.e.re + u * acc.re.mag(), acc.e.im + t.e.im + u * acc.im.mag()};
}

void mp_mul(PreciseRun& p, MpValue& acc, const MpValue& b) {
  long double u = p.u;
  Mp* t = p.t;
  mpfr_mul(t[0].get(), acc.re.get(), b.re.get(), MPFR_RNDN);  // p1
  mpfr_mul(t[1].get(), acc.im.get(), b.im.get(), MPFR_RNDN);  // p2
  mpfr_mul(t[2].get(), acc.im.get(), b.re.get(), MPFR_RNDN);  // p3
  mpfr_mul(t[3].get(), b.im.get(), acc.re.get(), MPFR_RNDN);  // p4
  long double ar = acc.re.mag(), ai = acc.im.mag(), br = b.re.mag(), bi = b.im.mag();
  Complex ea = acc.e;
  mpfr_sub(acc.re.get(), t[0].get(), t[1].get(), MPFR_RNDN);
  mpfr_add(acc.im.get(), t[2].get(), t[3].get(), MPFR_RNDN);
  acc.e = {product(ar, ea.re, br, b.e.re, t[0].mag(), u) +
               product(ai, ea.im, bi, b.e.im, t[1].mag(), u) + u * acc.re.mag(),
           product(ai, ea.im, br, b.e.re, t[2].mag(), u) +
               product(bi, b.e.im, ar, ea.re, t[3].mag(), u) + u * acc.im.mag()};
}

void mp_div(PreciseRun& p, MpValue& acc, const MpValue& b) {
  Mp* t = p.t;
  mpfr_sqr(t[4].get(), b.re.get(), MPFR_RNDN);                // d1
  mpfr_sqr(t[5].get(), b.im.get(), MPFR_RNDN);                // d2
  mpfr_add(t[4].get(), t[4].get(), t[5].get(), MPFR_RNDN);    // d
  mpfr_mul(t[0].get(), acc.re.get(), b.re.get(), MPFR_RNDN);  // n1
  mpfr_mul(t[1].get(), acc.im.get(), b.im.get(), MPFR_RNDN);  // n2
  mpfr_mul(t[2].get(), acc.im.get(), b.re.get(), MPFR_RNDN);  // n3
  mpfr_mul(t[3].get(), b.im.get(), acc.re.get(), MPFR_RNDN);  // n4
  bound_detail::QuotientSteps steps{t[0].mag(), t[1].mag(), 0,         t[2].mag(),
                                    t[3].mag(), 0,          t[4].mag()};
  mpfr_add(t[0].get(), t[0].get(), t[1].get(), MPFR_RNDN);  // n re
  mpfr_sub(t[2].get(), t[2].get(), t[3].get(), MPFR_RNDN);  // n im
  steps.n_re = t[0].mag();
  steps.n_im = t[2].mag();
  mpfr_div(acc.re.get(), t[0].get(), t[4].get(), MPFR_RNDN);
  mpfr_div(acc.im.get(), t[2].get(), t[4].get(), MPFR_RNDN);
  Complex q{extended_of(acc.re.get()), extended_of(acc.im.get())};
  Complex bv{extended_of(b.re.get()), extended_of(b.im.get())};
  acc.e = bound_detail::quotient(q, acc.e, bv, b.e, steps, p.u);
}

void mp_negate(MpValue& acc) {
  mpfr_neg(acc.re.get(), acc.re.get(), MPFR_RNDN);
  mpfr_neg(acc.im.get(), acc.im.get(), MPFR_RNDN);
}

// The values of an evaluation in higher precision (table_values.h).
struct PreciseValues {
  using Value = MpValue;
  static constexpr bool kMadeByDefault = true;  // evaluate.h

  static PreciseRun& run(const Reader& r) { return *r.precise; }

  static MpValue zero(const Reader& r) { return zero_at(run(r)); }

  static Operand operand(const Reader& r, std::string_view token, MpValue& v) {
    PreciseRun& p = run(r);
    if (is_name(token)) {
      const std::size_t* found = newest_definition(p, token);
      if (!found) {
        v = zero(r);
        return Operand::kNotDefined;
      }
      v = p.values[*found];
      return Operand::kValue;
    }
    return number_value(p, token, v);
  }

  static void add(Reader& r, MpValue& acc, const MpValue& t) { mp_sum(run(r), acc, t, false); }
  static void sub(Reader& r, MpValue& acc, const MpValue& t) { mp_sum(run(r), acc, t, true); }
  static void mul(Reader& r, MpValue& acc, const MpValue& b) { mp_mul(run(r), acc, b); }
  static void div(Reader& r, MpValue& acc, const MpValue& b) { mp_div(run(r), acc, b); }
  static void negate(Reader&, MpValue& acc) { mp_negate(acc); }
  static void grow(Reader&) {}

  static void define(Reader& r, std::string_view name, const MpValue& v) {
    PreciseRun& p = run(r);
    std::string key(name);
    auto over = p.overrides ? p.overrides->find(key) : Overrides::const_iterator{};
    if (p.overrides && over != p.overrides->end()) {
      MpValue input = zero(r);
      set(input, over->second);
      p.values.push_back(std::move(input));
    } else {
      p.values.push_back(v);
    }
    p.newest.insert_or_assign(std::move(key), p.values.size() - 1);
  }
};

// A value of an evaluation for many points at once: one value that every
// point shares, as long as it depends on no overridden name, or else one per
// point.
struct PointsValue {
  MpValue one;                // while each is empty
  std::vector<MpValue> each;  // point by point
  // Or, while it is only read, the value of a definition, not copied. A
  // definition's value stays where it is while a statement is evaluated.
  const PointsValue* of = nullptr;
  bool shared() const { return each.empty(); }
};

// The state of an evaluation for many points: the arithmetic's, and every
// definition's value.
struct PointsRun : PreciseRun {
  using PreciseRun::PreciseRun;
  const std::vector<Overrides>* points = nullptr;
  bool share = true;
  std::vector<PointsValue> all;  // every definition, in order
};

// The values of an evaluation in higher precision for many points at once.
// Each operation is the one that PreciseValues performs, on the shared
// value once or on the value of every point; a shared operand meets every
// point's value as it is.
struct PointsValues {
  using Value = PointsValue;
  static constexpr bool kMadeByDefault = true;  // evaluate.h

  static PointsRun& run(const Reader& r) { return static_cast<PointsRun&>(*r.precise); }

  // The value itself, where v stands for a definition's.
  static const PointsValue& seen(const PointsValue& v) { return v.of ? *v.of : v; }

  // The value copied into v, which is then changed.
  static void own(PointsValue& v) {
    if (!v.of) return;
    const PointsValue& d = *v.of;
    v.one = d.one;
    v.each = d.each;
    v.of = nullptr;
  }

  // The value as one per point.
  static void spread(const PointsRun& p, PointsValue& v) {
    own(v);
    if (v.shared()) v.each.assign(p.points->size(), v.one);
  }

  static PointsValue zero(const Reader& r) {
    PointsRun& p = run(r);
    PointsValue v{zero_at(p), {}, nullptr};
    if (!p.share) spread(p, v);
    return v;
  }

  static Operand operand(const Reader& r, std::string_view token, PointsValue& v) {
    PointsRun& p = run(r);
    if (is_name(token)) {
      const std::size_t* found = newest_definition(p, token);
      if (!found) {
        v = zero(r);
        return Operand::kNotDefined;
      }
      v.of = &p.all[*found];
      return Operand::kValue;
    }
    v.of = nullptr;
    v.each.clear();
    Operand kind = number_value(p, token, v.one);
    if (!p.share) spread(p, v);
    return kind;
  }

  template <class F>
  static void binary(Reader& r, PointsValue& acc, const PointsValue& operand, F f) {
    PointsRun& p = run(r);
    const PointsValue& t = seen(operand);
    own(acc);
    if (acc.shared() && t.shared()) return f(p, acc.one, t.one);
    spread(p, acc);
    for (std::size_t k = 0; k < acc.each.size(); ++k) {
      f(p, acc.each[k], t.shared() ? t.one : t.each[k]);
    }
  }

  static void add(Reader& r, PointsValue& acc, const PointsValue& t) {
    binary(r, acc, t, [](PreciseRun& p, MpValue& a, const MpValue& b) { mp_sum(p, a, b, false); });
  }
  static void sub(Reader& r, PointsValue& acc, const PointsValue& t) {
    binary(r, acc, t, [](PreciseRun& p, MpValue& a, const MpValue& b) { mp_sum(p, a, b, true); });
  }
  static void mul(Reader& r, PointsValue& acc, const PointsValue& t) {
    binary(r, acc, t, [](PreciseRun& p, MpValue& a, const MpValue& b) { mp_mul(p, a, b); });
  }
  static void div(Reader& r, PointsValue& acc, const PointsValue& t) {
    binary(r, acc, t, [](PreciseRun& p, MpValue& a, const MpValue& b) { mp_div(p, a, b); });
  }
  static void negate(Reader&, PointsValue& acc) {
    own(acc);
    if (acc.shared()) return mp_negate(acc.one);
    for (MpValue& v : acc.each) mp_negate(v);
  }
  static void grow(Reader&) {}

  static void define(Reader& r, std::string_view name, const PointsValue& v) {
    PointsRun& p = run(r);
    std::string key(name);
    const std::vector<Overrides>& points = *p.points;
    if (!points.empty() && points.front().count(key)) {
      PointsValue input{zero_at(p), {}, nullptr};
      spread(p, input);
      for (std::size_t k = 0; k < points.size(); ++k) set(input.each[k], points[k].at(key));
      p.all.push_back(std::move(input));
    } else {
      PointsValue copy = seen(v);  // its own numbers, which stay when p.all grows
      p.all.push_back(std::move(copy));
    }
    p.newest.insert_or_assign(std::move(key), p.all.size() - 1);
  }
};

// The value rounded to extended precision, with a bound that covers that
// rounding too.
Bounded rounded(const MpValue& v) {
  Complex x{extended_of(v.re.get()), extended_of(v.im.get())};
  Complex e{v.e.re * kBoundSafety + kLongDoubleUnit * std::fabs(x.re),
            v.e.im * kBoundSafety + kLongDoubleUnit * std::fabs(x.im)};
  return {x, e};
}

}  // namespace

template void evaluate<PreciseValues>(Reader&, char, MpValue&);
template void evaluate<PointsValues>(Reader&, char, PointsValue&);

std::vector<Bounded> evaluate_precisely(const TextInput& input, long bits,
                                        const Overrides& overrides, std::size_t first_line_done,
                                        int max_depth) {
  PreciseRun run(static_cast<mpfr_prec_t>(bits));
  run.overrides = &overrides;
  Reader r;
  r.input = input;
  r.precise = &run;
  r.lines_done = first_line_done;
  r.max_depth = max_depth;
  nextline(r);
  statements<PreciseValues>(r);
  std::vector<Bounded> out;
  out.reserve(run.values.size());
  for (const MpValue& v : run.values) out.push_back(rounded(v));
  return out;
}

std::vector<std::vector<Bounded>> evaluate_points_precisely(const TextInput& input, long bits,
                                                            const std::vector<Overrides>& points,
                                                            const std::vector<std::size_t>& picks,
                                                            std::size_t first_line_done,
                                                            int max_depth, bool share) {
  PointsRun run(static_cast<mpfr_prec_t>(bits));
  run.points = &points;
  run.share = share;
  Reader r;
  r.input = input;
  r.precise = &run;
  r.lines_done = first_line_done;
  r.max_depth = max_depth;
  nextline(r);
  statements<PointsValues>(r);
  std::vector<std::vector<Bounded>> out(points.size());
  for (std::size_t k = 0; k < points.size(); ++k) {
    for (std::size_t d : picks) {
      const PointsValue& v = run.all[d];
      out[k].push_back(rounded(v.shared() ? v.one : v.each[k]));
    }
  }
  return out;
}

}  // namespace calc
