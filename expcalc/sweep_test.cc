#include "expcalc/sweep.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "expcalc/certify.h"
#include "expcalc/printing.h"
#include "expcalc/reader.h"
#include "expcalc/replay.h"
#include "platform/fatal.h"

namespace calc {
namespace {

struct Statement {
  std::string name, expression;
};

// An expression file: the header line, then the statements.
std::string file_text(const std::vector<Statement>& statements) {
  std::string text = "% sweep test\r\n";
  for (const Statement& s : statements) text += s.name + "=" + s.expression + ";\r\n";
  return text;
}

// The copy of the file in which every definition of a swept name reads
// NAME=TEXT; with the text of the point.
std::string edited_copy(std::vector<Statement> statements, const std::vector<std::string>& names,
                        const std::vector<std::string>& texts) {
  for (Statement& s : statements) {
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (s.name == names[k]) s.expression = texts[k];
    }
  }
  return file_text(statements);
}

std::uint64_t plenty() { return std::uint64_t{1} << 30; }

// A normal run on the text: the definitions, and what it prints after each
// "NAME=" under the notation.
struct Single {
  IdentTable table;
  std::vector<std::string> names, texts;
};

void run_single(const std::string& text, const std::string& setup, int notation, Single& s) {
  std::istringstream in(text);
  std::ostringstream console;
  TextInput input{in.rdbuf()};
  read_line(input, kMaxHeader);
  s.table.free_memory = plenty;
  read_statements(input, s.table, console, kMaxDepth);
  // The settings with their second line, the notation, replaced.
  std::istringstream cal(setup);
  std::string first, line, rest;
  std::getline(cal, first);
  std::getline(cal, line);
  for (; std::getline(cal, line);) rest += line + "\n";
  std::istringstream full(first + "\n" + std::to_string(notation) + "\n" + rest);
  TextInput setup_input{full.rdbuf()};
  std::ostringstream shown, file;
  Output out{&shown, &file};
  results(setup_input, s.table, out);
  std::istringstream lines(shown.str());
  while (std::getline(lines, line)) {
    std::size_t eq = line.find('=');
    if (line.empty() || line.starts_with(" setup.cal:") || eq == std::string::npos) continue;
    s.names.push_back(line.substr(0, eq));
    s.texts.push_back(line.substr(eq + 1));
  }
}

PointsTable points_of(const std::vector<std::string>& names,
                      const std::vector<std::vector<std::string>>& rows) {
  std::string text;
  for (std::size_t k = 0; k < names.size(); ++k) text += (k ? "\t" : "") + names[k];
  text += "\n";
  for (const auto& row : rows) {
    for (std::size_t k = 0; k < row.size(); ++k) text += (k ? "\t" : "") + row[k];
    text += "\r\n";
  }
  std::istringstream in(text);
  return read_points(in, "points.tsv");
}

CalSettings settings_of(const std::string& setup) {
  std::istringstream in(setup);
  std::ostringstream console;
  TextInput t{in.rdbuf()};
  return read_settings(t, console);
}

Sweep compile(const std::string& text, const PointsTable& points, const std::string& setup,
              std::string* err = nullptr) {
  std::istringstream in(text);
  TextInput input{in.rdbuf()};
  std::ostringstream messages;
  Sweep sweep = compile_sweep(input, points, "points.tsv", settings_of(setup), messages, kMaxDepth);
  if (err) *err = messages.str();
  return sweep;
}

// The sign of an undefined value (NaN) that meets another one comes from
// the order in which the x87 unit gets the two; GCC gives the recording,
// the replay and the normal run the same order, clang does not always.
#if defined(__clang__)
constexpr bool kNanSignsAgree = false;
#else
constexpr bool kNanSignsAgree = true;
#endif

bool same_part(long double a, long double b) {
  if (!kNanSignsAgree && std::isnan(a) && std::isnan(b)) return true;
  return std::memcmp(&a, &b, 10) == 0;
}

bool same_bits(const Complex& a, const Complex& b) {
  return same_part(a.re, b.re) && same_part(a.im, b.im);
}

// The rows with the sign of every "nan" dropped where NaN signs may differ
// (the sign of an undefined imaginary part also chooses between " + " and
// " - " before it).
std::string comparable(std::string rows) {
  if (kNanSignsAgree) return rows;
  for (std::size_t at; (at = rows.find(" - nanj")) != std::string::npos;) rows[at + 1] = '+';
  for (std::size_t at; (at = rows.find("-nan")) != std::string::npos;) rows.erase(at, 1);
  return rows;
}

// Random statements as symexp writes them and as users edit them: value
// lines, some of which are complex, and formulas over earlier names with
// every operator, groups, leading signs, signs after '*', zeros.
struct Generator {
  std::mt19937 rng;
  std::vector<std::string> names;

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

  std::string number() {
    const char* numbers[] = {"2", "0.5", "3.25", "1e-3", "7", "1.5j", "0", "2.5e+2", "0.125j"};
    return numbers[pick(9)];
  }
  std::string factor(int depth) {
    int kind = pick(depth > 0 ? 4 : 3);
    if (kind <= 1) return names[pick(static_cast<int>(names.size()))];
    if (kind == 2) return number();
    return "(" + expression(depth - 1) + ")";
  }
  std::string term(int depth) {
    std::string text = factor(depth);
    while (pick(3) == 0) {
      const char* ops[] = {"*", "*-", "*+", "/"};
      text += ops[pick(4)] + factor(depth);
    }
    return text;
  }
  std::string expression(int depth) {
    const char* leads[] = {"", "", "-", "+"};
    std::string text = leads[pick(4)] + term(depth);
    while (pick(2) == 0) text += (pick(2) ? "+" : "-") + term(depth);
    return text;
  }
  std::string cell() {
    const char* forms[] = {"0",        "0.0",  "-2.5",           "1e-3",    "6.2831853e-4j",
                           "-3.1e-2j", "2-7j", "1.5e-3+2.5e-4j", "(1e-3)",  "-(2+3j)",
                           "4*-1j",    "1/8",  "1e+300",         "1e-300j", "0j"};
    std::string text = forms[pick(15)];
    if (text == "0j") text = std::to_string(1 + pick(9)) + "." + std::to_string(pick(1000)) + "j";
    return text;
  }
};

// A sweep prints, point by point, exactly what normal runs print on copies of
// the file whose swept definitions read NAME=TEXT; with the point's texts,
// and its values have the bits of theirs.
// NOLINTNEXTLINE(readability-function-size): one random file end to end, its checks in place.
TEST(SweepTest, MatchesSingleRunsOnEditedCopies) {
  Generator g{std::mt19937(20250101), {}};
  const char* setups[] = {"16\n2\n1\n", "5\n0\n3\n", "16\n1\n0\nd2,v1,s3,nowhere,s3;\n",
                          "8\n2\n0\nv2,s1;\n", "3\n2\n-1\n"};
  for (int file = 0; file < 40; ++file) {
    std::vector<Statement> statements;
    g.names = {};
    for (int v = 1; v <= 4; ++v) {
      statements.push_back({"v" + std::to_string(v), g.cell()});
      g.names.push_back("v" + std::to_string(v));
    }
    int count = 3 + g.pick(6);
    for (int k = 1; k <= count; ++k) {
      // Now and then a name defined again, which uses its old value.
      std::string name = k > 1 && g.pick(5) == 0 ? g.names[g.pick(static_cast<int>(g.names.size()))]
                                                 : "s" + std::to_string(k);
      statements.push_back({name, g.expression(2)});
      g.names.push_back(name);
    }
    statements.push_back({"v2", g.cell()});  // a swept name defined twice
    statements.push_back({"d2", "(" + g.expression(2) + ")/s1"});
    std::vector<std::string> swept =
        g.pick(2) ? std::vector<std::string>{"v2", "v1"} : std::vector<std::string>{"v2"};
    std::vector<std::vector<std::string>> rows(1 + g.pick(40));
    for (auto& row : rows) {
      for (std::size_t k = 0; k < swept.size(); ++k) row.push_back(g.cell());
    }
    const std::string text = file_text(statements);
    const std::string setup = setups[file % 5];
    PointsTable points = points_of(swept, rows);
    Sweep sweep = compile(text, points, setup);
    std::ostringstream out;
    write_rows(sweep, points, out);

    Batch batch;
    prepare(batch, sweep.program);
    std::string want;
    for (std::size_t p = 0; p < rows.size(); ++p) {
      std::string copy = edited_copy(statements, swept, rows[p]);
      Single rect, polar;
      run_single(copy, setup, 0, rect);
      run_single(copy, setup, 1, polar);
      ASSERT_EQ(rect.names, sweep.names) << copy;
      if (p == 0) {
        want = "point";
        for (const std::string& n : rect.names) want += "\t" + n + " rectangular\t" + n + " polar";
        want += "\n";
      }
      want += std::to_string(p + 1);
      for (std::size_t k = 0; k < rect.texts.size(); ++k) {
        want += "\t" + rect.texts[k] + "\t" + polar.texts[k];
      }
      want += "\n";
      // The bits, beyond the printed digits.
      std::size_t lane = p % kLanes;
      for (std::size_t k = 0; k < swept.size(); ++k) set_input(batch, k, lane, points.value(p, k));
      if (lane == kLanes - 1 || p + 1 == rows.size()) {
        replay(sweep.program, batch);
        for (std::size_t q = p - lane; q <= p; ++q) {
          std::string copy_q = edited_copy(statements, swept, rows[q]);
          Single s;
          run_single(copy_q, setup, 0, s);
          CalSettings cs = settings_of(setup);
          for (std::size_t r = 0; r < sweep.program.results.size(); ++r) {
            const Ident* e = cs.lastcount > 0
                                 ? &entry(s.table, s.table.count - sweep.names.size() + 1 + r)
                                 : find_newest(s.table, sweep.names[r]);
            ASSERT_TRUE(e);
            const Bounded got = result(sweep.program, batch, r, q % kLanes);
            EXPECT_TRUE(same_bits(got.v, e->value)) << copy_q << " result " << r;
            // The same bound, or a smaller one: the sweep takes a cell's
            // value as exact, where the copy computes it.
            for (auto [sweep_bound, run_bound] :
                 {std::pair{got.e.re, e->bound.re}, std::pair{got.e.im, e->bound.im}}) {
              EXPECT_TRUE(!std::isfinite(run_bound) || sweep_bound <= run_bound * (1 + 1e-12L))
                  << sweep_bound << " > " << run_bound << "\n"
                  << copy_q << " result " << r;
            }
          }
        }
      }
    }
    if (rows.empty()) continue;
    EXPECT_EQ(comparable(out.str()), comparable(want)) << text;
  }
}

TEST(SweepTest, NamesTheFileDoesNotDefine) {
  PointsTable points = points_of({"a", "b"}, {{"1", "2"}});
  try {
    compile(file_text({{"a", "1"}, {"x", "a*2"}}), points, "5\n0\n1\n");
    FAIL() << "b is not defined";
  } catch (const platform::Fatal& f) {
    EXPECT_EQ(f.message, "points.tsv:1: the expression file does not define b\n");
    EXPECT_EQ(f.status, 1);
  }
}

TEST(SweepTest, ErrorsOfTheExpressionFileAreThoseOfANormalRun) {
  PointsTable points = points_of({"a"}, {{"1"}});
  try {
    compile(file_text({{"a", "1"}, {"x", "a*zz"}}), points, "5\n0\n1\n");
    FAIL();
  } catch (const platform::Fatal& f) {
    EXPECT_EQ(f.message, "\n\n\r Not defined identifier zz \n");
  }
}

TEST(SweepTest, PrintListNamesNotFoundAreReportedAndSkipped) {
  PointsTable points = points_of({"a"}, {{"2"}});
  std::string err;
  Sweep s = compile(file_text({{"a", "1"}, {"x", "a*3"}}), points, "5\n0\n0\nq,x;\n", &err);
  EXPECT_EQ(err, "\n setup.cal: Identifier not found!: q");
  std::ostringstream out;
  write_rows(s, points, out);
  EXPECT_EQ(out.str(),
            "point\tx rectangular\tx polar\n"
            "1\t 6.00000e+00     \t 6.00000e+00     \n");
}

// Work that does not depend on the swept names is done once, and an
// operation repeated in the text is replayed once.
TEST(SweepTest, ProgramHoldsOnlyTheSweptWork) {
  PointsTable points = points_of({"c"}, {{"1j"}});
  std::string text = file_text({{"g", "2"},
                                {"c", "0"},
                                {"u", "g*g*g+g"},
                                {"det", "g*c*u+g*c*u-(g*c*u)"},
                                {"x", "(u*u)/det"}});
  Sweep s = compile(text, points, "5\n0\n1\n");
  // g*c, its product with u, the sum, the difference, the quotient.
  EXPECT_EQ(s.program.recorded_steps, 5u);
  EXPECT_EQ(s.program.links.size(), 5u);
}

}  // namespace
}  // namespace calc

namespace calc {
namespace {

// Every point is certified by itself: a point at which extended precision
// loses the value is evaluated again, with --bounds a column gives the
// bounds, and where the limit is reached the note names the point.
TEST(SweepTest, CertifiesPointByPoint) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("sweep_certify_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto put = [&](const char* name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  };
  put("setup.cal", "5\n0\n1\n");
  put("s.out", "% t\r\na=1;\r\nx=(a+1)-a;\r\n");
  put("p.txt", "a\n1e30\n2\n1e30j\n");
  SweepFiles files{(dir / "setup.cal").string(), (dir / "p.txt").string(),
                   (dir / "s.out").string()};
  struct Case {
    CertifyOptions options;
    int status;
    std::string rows, notes;
  } cases[] = {
      {{true, kMostPreciseBits},
       0,
       "point\tx rectangular\tx polar\tx bound\n"
       "1\t 1.00000e+00     \t 1.00000e+00     \t5.42e-20 0.00e+00\n"
       "2\t 1.00000e+00     \t 1.00000e+00     \t2.17e-19 0.00e+00\n"
       "3\t 1.00000e+00     \t 1.00000e+00     \t5.42e-20 6.44e-202\n",
       ""},
      {{false, kExtendedBits},
       kUncertifiedStatus,
       "point\tx rectangular\tx polar\n"
       "1\t 0.00000e+00     \t 0.00000e+00     \n"
       "2\t 1.00000e+00     \t 1.00000e+00     \n"
       "3\t 1.00000e+00     \t 1.00000e+00     \n",
       "expcalc: point 1: x: only 0 of its 6 printed digits can be trusted (error bound 5.42e+10 "
       "at 64 bits)\n"
       "expcalc: point 3: x: only 0 of its 6 printed digits can be trusted (error bound 5.42e+10 "
       "at 64 bits)\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(run_sweep(files, out, err, kSmallStackDepth, c.options), c.status);
    EXPECT_EQ(out.str(), c.rows);
    EXPECT_EQ(err.str(), c.notes);
  }
  std::filesystem::remove_all(dir);
}

// What a sweep printed before its points were evaluated again together:
// every point certified by itself, each pass a reading of the file for that
// point alone. The notes go to err.
std::string rows_point_by_point(const Sweep& sweep, const PointsTable& points,
                                const std::string& text, long most_bits, bool bounds,
                                std::ostringstream& err, bool& all_hold) {
  const Program& p = sweep.program;
  Batch batch;
  prepare(batch, p);
  std::string rows = "point";
  for (const std::string& n : sweep.names) {
    rows += "\t" + n + " rectangular\t" + n + " polar" + (bounds ? "\t" + n + " bound" : "");
  }
  rows += "\n";
  all_hold = true;
  for (std::size_t point = 0; point < points.points(); ++point) {
    for (std::size_t k = 0; k < p.inputs; ++k) set_input(batch, k, 0, points.value(point, k));
    replay(p, batch);
    std::vector<Bounded> values;
    for (std::size_t r = 0; r < p.results.size(); ++r) values.push_back(result(p, batch, r, 0));
    Overrides overrides;
    for (std::size_t k = 0; k < points.names.size(); ++k) {
      overrides[points.names[k]] = points.value(point, k);
    }
    auto again = [&](long bits) {
      std::istringstream in(text);
      TextInput input{in.rdbuf()};
      read_line(input, kMaxHeader);
      std::vector<Bounded> all = evaluate_precisely(input, bits, overrides, 1, kSmallStackDepth);
      std::vector<Bounded> picked;
      for (std::size_t d : sweep.definitions) picked.push_back(all[d]);
      return picked;
    };
    std::vector<Certified> certs = certify(values, sweep.precision, again, most_bits);
    rows += std::to_string(point + 1);
    for (std::size_t r = 0; r < certs.size(); ++r) {
      const Bounded& v = certs[r].value;
      if (!certs[r].holds) {
        all_hold = false;
        err << uncertified_note("point " + std::to_string(point + 1) + ": " + sweep.names[r],
                                certs[r], sweep.precision);
      }
      rows +=
          "\t" + value_text(v.v, sweep.precision, 0) + "\t" + value_text(v.v, sweep.precision, 1);
      if (bounds) rows += "\t" + number_text(v.e.re, 2) + " " + number_text(v.e.im, 2);
    }
    rows += "\n";
  }
  return rows;
}

// The points that need more bits are evaluated again together, and within
// a reading the statements that no swept name reaches are evaluated once:
// on random files with cancellations that extended precision cannot
// resolve, some of them through the swept names, and on random points, the
// rows (with their bounds), the notes and the outcome are those of
// certifying every point by itself, with the sharing on and off, and with
// readings of one point each.
// NOLINTNEXTLINE(readability-function-size): one random file end to end, its checks in place.
TEST(SweepTest, PointsEvaluatedAgainTogetherAsOneByOne) {
  Generator g{std::mt19937(20261231), {}};
  const char* setups[] = {"5\n0\n3\n", "12\n2\n0\nc2,w,c1;\n", "8\n1\n2\n"};
  // Sums that lose every digit of the small part in extended precision,
  // one of them beyond the most bits of some runs.
  const char* big[] = {"1e20", "1e25", "1e40", "1e300"};
  int readings = 0;
  for (int file = 0; file < 24; ++file) {
    std::vector<Statement> statements;
    g.names = {};
    for (int v = 1; v <= 3; ++v) {
      statements.push_back({"v" + std::to_string(v), g.cell()});
      g.names.push_back("v" + std::to_string(v));
    }
    int count = 2 + g.pick(5);
    for (int k = 1; k <= count; ++k) {
      std::string name = "s" + std::to_string(k);
      std::string e = g.expression(2);
      if (g.pick(2)) {
        std::string b = big[g.pick(4)];
        e = "((" + b + "+" + g.names[g.pick(static_cast<int>(g.names.size()))] + ")-" + b + ")*(" +
            e + ")";
      }
      statements.push_back({name, e});
      g.names.push_back(name);
    }
    statements.push_back({"c1", "(1e22+s1)-1e22"});
    statements.push_back({"w", "(" + g.expression(2) + ")/(s1+v1)"});
    statements.push_back({"c2", "c1*w+(1e30+v2)-1e30"});
    std::vector<std::string> swept =
        g.pick(2) ? std::vector<std::string>{"v1", "v2"} : std::vector<std::string>{"v2"};
    std::vector<std::vector<std::string>> rows(1 + g.pick(30));
    for (auto& row : rows) {
      for (std::size_t k = 0; k < swept.size(); ++k) row.push_back(g.cell());
    }
    const std::string text = file_text(statements);
    const std::string setup = setups[file % 3];
    PointsTable points = points_of(swept, rows);
    Sweep sweep = compile(text, points, setup);
    const long most_bits = file % 4 == 3 ? 512 : kMostPreciseBits;
    const bool bounds = file % 2 == 0;
    std::ostringstream want_err;
    bool want_hold = true;
    const std::string want =
        rows_point_by_point(sweep, points, text, most_bits, bounds, want_err, want_hold);
    struct Way {
      bool share;
      std::size_t reading_bytes;
    } ways[] = {{true, kReadingBytes}, {false, kReadingBytes}, {true, 1}, {false, 1}};
    for (const Way& way : ways) {
      SCOPED_TRACE(text + (way.share ? "shared" : "unshared") + " " +
                   std::to_string(way.reading_bytes));
      std::ostringstream out, err;
      SweepCertify c;
      c.show_bounds = bounds;
      c.most_bits = most_bits;
      c.share = way.share;
      c.reading_bytes = way.reading_bytes;
      c.err = &err;
      c.again = [&](long bits, const std::vector<Overrides>& reading) {
        ++readings;
        std::istringstream in(text);
        TextInput input{in.rdbuf()};
        read_line(input, kMaxHeader);
        return evaluate_points_precisely(input, bits, reading, sweep.definitions, 1,
                                         kSmallStackDepth, way.share);
      };
      write_rows(sweep, points, out, &c);
      EXPECT_EQ(comparable(out.str()), comparable(want));
      EXPECT_EQ(err.str(), want_err.str());
      EXPECT_EQ(c.all_hold, want_hold);
    }
  }
  // The files do need more bits.
  EXPECT_GT(readings, 100);
}

}  // namespace
}  // namespace calc
