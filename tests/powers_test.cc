// symexp --powers against the plain result and against the matrix itself:
// on random element files with powers of s, in tree and shared mode, with
// the splits on and off and the stage's shortcuts on and off, the powers
// form at any complex s gives the plain result's values with every element
// scaled by s to its power (both evaluated by expcalc's evaluator), and so
// does expcalc's sweep over s alone; its coefficients are those of the
// dense matrix's determinant and Cramer numerators taken on a circle in
// extended precision by a discrete Fourier transform; the layout of small
// cases, and the names whose power it cannot tell.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "expcalc/ident_table.h"
#include "expcalc/reader.h"
#include "expcalc/replay.h"
#include "expcalc/sweep.h"
#include "expcalc/text_input.h"
#include "platform/fatal.h"
#include "symexp/driver/analyzer.h"
#include "symexp/testing/tables.h"

namespace sym {
namespace {

using C = std::complex<long double>;
using testing::ElementFile;
using testing::FileLine;
using testing::setup_files;

// Every definition of a result text, by expcalc's evaluator; the newest of
// a name wins.
std::map<std::string, C> evaluated(const std::string& out) {
  std::stringbuf buf(out);
  calc::TextInput in;
  in.source = &buf;
  calc::read_line(in, calc::kMaxHeader);
  calc::IdentTable table;
  std::ostringstream console;
  calc::read_statements(in, table, console, calc::kSmallStackDepth);
  std::map<std::string, C> v;
  for (std::size_t k = 1; k <= table.count; ++k) {
    const calc::Ident& e = calc::entry(table, k);
    v[e.name] = {e.value.re, e.value.im};
  }
  return v;
}

std::string complex_text(C z) {
  char text[128];
  std::snprintf(text, sizeof text, "(%.21Lg%c%.21Lgj)", z.real(), z.imag() < 0 ? '-' : '+',
                std::abs(z.imag()));
  return text;
}

// The result text with each value line NAME=TEXT; of `scaled` read as
// NAME=TEXT<suffix>;.
std::string with_values(const std::string& out, const std::map<std::string, std::string>& scaled) {
  std::string r;
  std::size_t at = 0;
  while (at < out.size()) {
    std::size_t end = out.find('\n', at);
    end = end == std::string::npos ? out.size() : end + 1;
    std::string line = out.substr(at, end - at);
    const std::size_t eq = line.find('=');
    const std::size_t semi = line.rfind(";\r\n");
    if (eq != std::string::npos && semi != std::string::npos) {
      auto found = scaled.find(line.substr(0, eq));
      if (found != scaled.end()) line.insert(semi, found->second);
    }
    r += line;
    at = end;
  }
  return r;
}

// An element file whose `g` lines carry random powers of s (-1, 0 or 1).
struct PoweredFile {
  ElementFile f;
  std::vector<int> power;  // by line
  std::string text;
};

PoweredFile powered(std::mt19937& rng, int n) {
  PoweredFile p;
  p.f = testing::random_element_file(rng, n);
  std::istringstream lines(p.f.text);
  std::string line;
  std::getline(lines, line);
  p.text = line + "\n";
  for (const FileLine& l : p.f.lines) {
    std::getline(lines, line);
    const int power = l.kind == 'g' ? static_cast<int>(rng() % 3) - 1 : 0;
    p.power.push_back(power);
    p.text += line + (l.kind == 'g' ? " " + std::to_string(power) : "") + "\n";
  }
  while (std::getline(lines, line)) p.text += line + "\n";
  return p;
}

Form mode_of(bool shared, bool powers, PowerSettings settings = {}) {
  Form m;
  if (shared) m.mode.emplace();
  m.powers = powers;
  m.power_settings = settings;
  return m;
}

std::vector<std::string> section_names(const ElementFile& f) {
  std::vector<std::string> names{"det"};
  for (int x : f.unknowns) names.push_back("x" + std::to_string(x));
  return names;
}

// The scaled value lines of the plain result at s: every element of power
// 1 multiplied by s, of power -1 divided by it.
std::map<std::string, std::string> scaled_at(const PoweredFile& p, C s) {
  std::map<std::string, std::string> scaled;
  for (std::size_t k = 0; k < p.f.lines.size(); ++k) {
    if (p.power[k] == 1) scaled["a" + std::to_string(k)] = "*" + complex_text(s);
    if (p.power[k] == -1) scaled["a" + std::to_string(k)] = "/" + complex_text(s);
  }
  return scaled;
}

TEST(Powers, ValuesEqualPlainValuesAtAnyS) {
  std::mt19937 rng(19);
  int compared = 0;
  for (int round = 0; round < 240; ++round) {
    const PoweredFile p = powered(rng, 2 + static_cast<int>(rng() % 4));
    const std::string setup = setup_files()[round % setup_files().size()];
    const bool shared = round % 2 == 1;
    const PowerSettings settings{(round / 2) % 2 == 0, (round / 4) % 2 == 0};
    const std::string plain = analyze(setup, p.text, {}, mode_of(shared, false)).out;
    const std::string by_powers = analyze(setup, p.text, {}, mode_of(shared, true, settings)).out;
    std::uniform_real_distribution<double> radius(0.3, 3), angle(0, 2 * std::numbers::pi);
    const C s = std::polar<long double>(radius(rng), angle(rng));
    const std::map<std::string, C> want = evaluated(with_values(plain, scaled_at(p, s)));
    const std::map<std::string, C> got =
        evaluated(with_values(by_powers, {{"s", "*" + complex_text(s)}}));
    // The size of the terms: the coefficients' at |s|, by the power that
    // ends each name (d2, dm1, n1p0, n2m3).
    long double scale = 0;
    for (const auto& [name, v] : got) {
      if (name[0] != 'n' && (name[0] != 'd' || name == "det")) continue;
      const std::size_t digits = name.find_last_not_of("0123456789") + 1;
      const int power = std::stoi(name.substr(digits)) * (name[digits - 1] == 'm' ? -1 : 1);
      scale += std::abs(v) * std::pow(std::abs(s), power);
    }
    for (const std::string& name : section_names(p.f)) {
      ASSERT_TRUE(got.count(name)) << name << "\n" << by_powers;
      const C w = want.at(name), g = got.at(name);
      if (!std::isfinite(std::abs(w))) continue;  // a zero determinant
      ++compared;
      ASSERT_LE(std::abs(w - g), 1e-12L * std::max(std::abs(w), scale))
          << name << (shared ? " shared" : " tree") << " merge " << settings.merge_equal
          << " inline " << settings.inline_short << "\nsetup.sym:\n"
          << setup << "matrix:\n"
          << p.text << "\nplain:\n"
          << plain << "\npowers:\n"
          << by_powers;
    }
  }
  EXPECT_GT(compared, 300);
}

// expcalc --sweep over s alone, as the sweep mode records and replays it
// (the coefficients folded once, the Horner forms per point), against the
// plain result evaluated at each point.
TEST(Powers, ASweepOverSAloneGivesEveryPoint) {
  std::mt19937 rng(741);
  int compared = 0;
  for (int round = 0; round < 40; ++round) {
    const PoweredFile p = powered(rng, 2 + static_cast<int>(rng() % 4));
    const std::string setup = setup_files()[round % setup_files().size()];
    const std::string plain = analyze(setup, p.text).out;
    const std::string by_powers = analyze(setup, p.text, {}, mode_of(round % 2 == 1, true)).out;
    calc::PointsTable points;
    points.names = {"s"};
    std::uniform_real_distribution<double> part(-3, 3);
    for (std::size_t k = 0; k < calc::kLanes + 4; ++k) {
      points.values.push_back({part(rng), part(rng)});
      points.lines.push_back(k + 2);
    }
    calc::CalSettings settings;
    settings.lastcount = 0;
    settings.printlist = section_names(p.f);
    std::stringbuf buf(by_powers);
    calc::TextInput in;
    in.source = &buf;
    std::ostringstream err;
    const calc::Sweep sweep =
        calc::compile_sweep(in, points, "points", settings, err, calc::kSmallStackDepth);
    ASSERT_EQ(sweep.names.size(), settings.printlist.size()) << err.str();
    calc::Batch batch;
    calc::prepare(batch, sweep.program);
    for (std::size_t first = 0; first < points.points(); first += calc::kLanes) {
      const std::size_t count = std::min(calc::kLanes, points.points() - first);
      for (std::size_t lane = 0; lane < calc::kLanes; ++lane)
        calc::set_input(batch, 0, lane, points.value(first + std::min(lane, count - 1), 0));
      calc::replay(sweep.program, batch);
      for (std::size_t lane = 0; lane < count; ++lane) {
        const calc::Complex v = points.value(first + lane, 0);
        const C s(v.re, v.im);
        const std::map<std::string, C> want = evaluated(with_values(plain, scaled_at(p, s)));
        for (std::size_t r = 0; r < sweep.names.size(); ++r) {
          const C w = want.at(sweep.names[r]);
          const calc::Complex g = calc::result(sweep.program, batch, r, lane).v;
          if (!std::isfinite(std::abs(w))) continue;
          ++compared;
          ASSERT_LE(std::abs(w - C(g.re, g.im)), 1e-12L * std::max<long double>(std::abs(w), 1))
              << sweep.names[r] << " at s = " << complex_text(s) << "\n"
              << p.text << "\n"
              << by_powers;
        }
      }
    }
  }
  EXPECT_GT(compared, 1000);
}

using CMatrix = Eigen::Matrix<C, Eigen::Dynamic, Eigen::Dynamic>;

// The matrix that the lines stamp at s (no ideal lines), on the nodes
// that they name, the datum struck; and its right-hand side.
struct Stamped {
  std::vector<int> nodes;
  int index(int node) const {
    const auto it = std::find(nodes.begin(), nodes.end(), node);
    return node == 0 || it == nodes.end() ? -1 : static_cast<int>(it - nodes.begin());
  }
  CMatrix at(const PoweredFile& p, C s, int column) const {
    const int n = static_cast<int>(nodes.size());
    CMatrix a = CMatrix::Zero(n, n);
    auto stamp = [&](int r, int c, C v) {
      if (index(r) >= 0 && index(c) >= 0) a(index(r), index(c)) += v;
    };
    for (std::size_t k = 0; k < p.f.lines.size(); ++k) {
      const FileLine& l = p.f.lines[k];
      if (l.kind != 'g' && l.kind != 'a') continue;
      const C v = static_cast<long double>(l.value) * std::pow(s, p.power[k]);
      stamp(l.ends[0], l.ends[2], v);
      stamp(l.ends[0], l.ends[3], -v);
      stamp(l.ends[1], l.ends[2], -v);
      stamp(l.ends[1], l.ends[3], v);
    }
    if (column >= 0) {
      a.col(index(column)).setZero();
      for (const FileLine& l : p.f.lines) {
        if (l.kind != 'b' && l.kind != 'c') continue;
        if (index(l.ends[0]) >= 0) a(index(l.ends[0]), index(column)) += l.value;
        if (l.kind == 'c' && index(l.ends[1]) >= 0) a(index(l.ends[1]), index(column)) -= l.value;
      }
    }
    return a;
  }
};

// The coefficient of s^p of the determinant (column < 0) or a numerator,
// from its values at m points on the unit circle.
std::map<int, C> coefficients(const PoweredFile& p, const Stamped& m, int column) {
  const int n = static_cast<int>(m.nodes.size());
  const int points = 2 * n + 3;
  std::vector<C> values;
  for (int k = 0; k < points; ++k) {
    const C s = std::polar<long double>(1, 2 * std::numbers::pi_v<long double> * k / points);
    values.push_back(m.at(p, s, column).determinant());
  }
  std::map<int, C> c;
  for (int power = -n; power <= n; ++power) {
    C sum = 0;
    for (int k = 0; k < points; ++k)
      sum += values[static_cast<std::size_t>(k)] *
             std::polar<long double>(1, -2 * std::numbers::pi_v<long double> * k * power / points);
    c[power] = sum / static_cast<long double>(points);
  }
  return c;
}

std::string coefficient_name(int unknown, int p) {
  if (unknown == 0) return (p < 0 ? "dm" : "d") + std::to_string(std::abs(p));
  return "n" + std::to_string(unknown) + (p < 0 ? "m" : "p") + std::to_string(std::abs(p));
}

TEST(Powers, CoefficientsAreThoseOfTheMatrixOnACircle) {
  std::mt19937 rng(1919);
  int files = 0;
  for (int round = 0; round < 400 && files < 120; ++round) {
    const PoweredFile p = powered(rng, 2 + static_cast<int>(rng() % 4));
    if (std::any_of(p.f.lines.begin(), p.f.lines.end(),
                    [](const FileLine& l) { return l.kind == 'o' || l.kind == 'n'; }))
      continue;
    Stamped m;
    for (const FileLine& l : p.f.lines)
      if (l.kind == 'g' || l.kind == 'a')
        for (int x : l.ends)
          if (x != 0 && m.index(x) < 0) m.nodes.push_back(x);
    if (std::any_of(p.f.unknowns.begin(), p.f.unknowns.end(),
                    [&](int x) { return m.index(x) < 0; }))
      continue;
    ++files;
    const bool shared = round % 2 == 0;
    const std::string out =
        analyze(setup_files()[round % setup_files().size()], p.text, {}, mode_of(shared, true)).out;
    const std::map<std::string, C> got = evaluated(out);
    for (int unknown = 0; unknown <= static_cast<int>(p.f.unknowns.size()); ++unknown) {
      const int column = unknown == 0 ? -1 : p.f.unknowns[static_cast<std::size_t>(unknown - 1)];
      const std::map<int, C> want = coefficients(p, m, column);
      long double scale = 1;
      for (const auto& [power, v] : want) scale = std::max(scale, std::abs(v));
      for (const auto& [power, v] : want) {
        auto found = got.find(coefficient_name(unknown, power));
        const C g = found == got.end() ? C(0) : found->second;
        ASSERT_LE(std::abs(g - v), 1e-12L * scale)
            << coefficient_name(unknown, power) << " " << (shared ? "shared" : "tree") << "\n"
            << p.text << "\n"
            << out;
      }
    }
  }
  EXPECT_GE(files, 100);
}

// The layout: value line of s, statements per power, Horner forms with
// the lowest power taken out, the numbering of numerators.
TEST(Powers, Layout) {
  struct Case {
    const char* what;
    const char* lines;
    const char* after_s;  // what follows the value line of s
  } cases[] = {
      {"a series L to a conductance, the lowest power -1",
       "gG 1 0 1 0 2\ngL 1 2 1 2 5 -1\ngC 2 0 2 0 3 1\ncI 1 0 1\n.x1 1\n.x2 2\n",
       "\r\ndm1=aG*aL;"
       "\r\nd0=aL*aC;"
       "\r\nd1=aG*aC;"
       "\r\ndet= \r\n(dm1+s*(d0+s*d1))/s;"
       "\r\nn1m1=bI*aL;"
       "\r\nn1p1=bI*aC;"
       "\r\nx1= \r\n(\r\n(n1m1+s*s*n1p1)/s\r\n)/det\r\n;"
       "\r\nn2m1=aL*bI;"
       "\r\nx2= \r\n(\r\nn2m1/s\r\n)/det\r\n;"},
      // det [[s(A + B), -sB], [gm - sB, s(B + C)]].
      {"capacitors and a transconductance: the lowest power 1",
       "gA 1 0 1 0 2 1\ngB 1 2 1 2 3 1\nggm 2 0 1 0 5\ngC 2 0 2 0 7 1\n.d\n",
       "\r\nd1=aB*agm;"
       "\r\nd2=aA*(aB+aC)+aB*aC;"
       "\r\ndet= \r\ns*(d1+s*d2);"},
      // The first expression of the file, as in the plain form.
      {"a zero determinant", "gA 1 2 1 2 2\n.d\n", "\r\ndet= \r\n 0;"},
  };
  for (const Case& c : cases) {
    const std::string out =
        analyze(setup_files()[0], std::string("t\n") + c.lines, {}, mode_of(false, true)).out;
    const std::size_t s = out.find("\r\ns=1;\r\n");
    ASSERT_NE(s, std::string::npos) << c.what << "\n" << out;
    const std::string rest = out.substr(s + 8, out.find_last_of(';') + 1 - s - 8);
    EXPECT_EQ(rest, c.after_s) << c.what;
  }
}

// Names whose powers it cannot tell: errors of --powers alone.
TEST(Powers, NamesWithoutAPowerAreErrors) {
  struct Case {
    const char* mat;
    const char* message;
  } cases[] = {
      {"t\ngC 1 0 1 0 2 1\ngC 1 2 1 2 3\n.d\n",
       "The name C stands for elements of the powers of s 1 and 0 in mat file"},
      // The result file shows aR+1 as a sum.
      {"t\ngR+1 1 0 1 0 2 1\n.d\n", "aR is no name of the matrix file"},
  };
  for (const Case& c : cases) {
    try {
      analyze(setup_files()[0], c.mat, {}, mode_of(false, true));
      ADD_FAILURE() << "no error: " << c.mat;
    } catch (const platform::Fatal& f) {
      EXPECT_EQ(f.status, 1);
      EXPECT_NE(f.message.find(c.message), std::string::npos) << f.message;
    }
    // Without --powers the names mean what they always meant.
    EXPECT_NO_THROW(analyze(setup_files()[0], c.mat)) << c.mat;
  }
}

}  // namespace
}  // namespace sym
