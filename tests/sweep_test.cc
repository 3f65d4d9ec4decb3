// expcalc's sweep mode against separate runs: for recorded result files of
// the corpus, a sweep over some of their value lines prints, point by point,
// exactly the texts that normal runs print on copies of the file whose value
// lines of those names read NAME=TEXT;. Also the faults of a sweep's files
// and command line, each with its message and status.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/process.h"

namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = CORPUS_DIR;

// Every setting is printed to 16 digits; lastcount prints the last three
// definitions or, with 0, a list.
const char* const kSetups[] = {"16\n0\n3\n", "16\n0\n0\ndet,x1,x3;\n"};

// Splits at each separator and keeps the piece after the last one, so "a\nb\n" gives "a", "b" and
// an empty piece, and an empty text gives one empty piece. Joining the pieces with the same
// separator restores the text, which edited() relies on.
std::vector<std::string> lines_of(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t next; (next = text.find(end, at)) != std::string::npos; at = next + end.size()) {
    lines.push_back(text.substr(at, next - at));
  }
  lines.push_back(text.substr(at));
  return lines;
}

// The names of the value lines of a result file.
std::vector<std::string> value_names(const std::string& out) {
  std::vector<std::string> names;
  for (const std::string& line : lines_of(out, "\r\n")) {
    std::size_t eq = line.find('=');
    // A found '=' means the line is not empty, so back() has a character to read. A name defined
    // on several lines is listed once for each of them.
    if (eq != std::string::npos && eq > 0 && line.back() == ';') {
      names.push_back(line.substr(0, eq));
    }
  }
  return names;
}

// The file with every value line of the given names reading NAME=TEXT;.
std::string edited(const std::string& out, const std::vector<std::string>& names,
                   const std::vector<std::string>& texts) {
  std::vector<std::string> lines = lines_of(out, "\r\n");
  std::string copy;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (std::size_t k = 0; k < names.size(); ++k) {
      // The '=' belongs to the prefix, so aG does not match a line of aG1. There is no stop at the
      // first match: each definition of a repeated name gets the new text.
      if (lines[i].starts_with(names[k] + "=")) lines[i] = names[k] + "=" + texts[k] + ";";
    }
    // The separator goes between pieces only, so the copy ends with a line end just when the
    // original does.
    copy += lines[i] + (i + 1 < lines.size() ? "\r\n" : "");
  }
  return copy;
}

// Draws the text of one value: zero, a negative real, an imaginary of either sign, or a complex
// number with either sign between its parts.
std::string cell(std::mt19937& rng) {
  std::uniform_real_distribution<double> mantissa(0.1, 9.9);
  char a[32], b[32];
  std::snprintf(a, sizeof a, "%.6g", mantissa(rng));
  // A mantissa between 0.1 and 9.9 is printed by %.6g without an exponent of its own, so the one
  // appended here is the only one: 2.5 with 3 gives 2.5e-3.
  std::snprintf(b, sizeof b, "%.6ge-%d", mantissa(rng), static_cast<int>(rng() % 6));
  switch (rng() % 6) {
    case 0:
      return "0";
    case 1:
      return std::string(b) + "j";
    case 2:
      return "-" + std::string(b) + "j";
    case 3:
      return std::string(a) + "+" + b + "j";
    case 4:
      return std::string(a) + "-" + b + "j";
    default:
      return "-" + std::string(a);
  }
}

// The texts after "NAME=" in a result file, with their names.
std::vector<std::pair<std::string, std::string>> printed(const std::string& clc) {
  std::vector<std::pair<std::string, std::string>> values;
  std::vector<std::string> lines = lines_of(clc, "\r\n");
  // The first two lines of the result file are passed over; the values are read from the third
  // line on.
  for (std::size_t i = 2; i < lines.size(); ++i) {
    std::size_t eq = lines[i].find('=');
    values.push_back({lines[i].substr(0, eq), lines[i].substr(eq + 1)});
  }
  return values;
}

// Runs expcalc in the scratch directory; the tests write their files under dir.work() and pass
// bare file names.
e2e::RunResult run(const e2e::ScratchDir& dir, std::vector<std::string> args) {
  e2e::RunOptions options;
  options.args = std::move(args);
  return e2e::run_program(EXPCALC_BIN, dir, "", options);
}

// The parameter is the name of a corpus directory that holds a recorded expected.out.
class Sweep : public testing::TestWithParam<std::string> {};

TEST_P(Sweep, PrintsWhatSeparateRunsPrint) {
  const fs::path from = kCorpus / GetParam() / "expected.out";
  if (!fs::exists(from)) GTEST_SKIP() << "no recorded case at " << from;
  const std::string out = e2e::read_file(from);
  std::vector<std::string> values = value_names(out);
  ASSERT_GE(values.size(), 3u);
  // The seed comes from the case name, so each case draws points of its own and repeats them when
  // run again with the same build.
  std::mt19937 rng(static_cast<unsigned>(std::hash<std::string>{}(GetParam())));
  // The first, one in the middle and the last value line.
  std::vector<std::string> names = {values.front(), values[values.size() / 2], values.back()};
  // The points are drawn once, before the loop over the setups, so both setups are tested on the
  // same values.
  std::vector<std::vector<std::string>> rows(6);
  for (auto& row : rows) {
    for (std::size_t k = 0; k < names.size(); ++k) row.push_back(cell(rng));
  }
  std::string table = names[0] + "\t" + names[1] + "\t" + names[2] + "\n";
  for (const auto& row : rows) table += row[0] + "\t" + row[1] + "\t" + row[2] + "\n";

  for (const char* setup : kSetups) {
    e2e::ScratchDir dir;
    e2e::write_file(dir.work() / "setup.cal", setup);
    e2e::write_file(dir.work() / "case.out", out);
    e2e::write_file(dir.work() / "points.tsv", table);
    e2e::RunResult sweep = run(dir, {"--sweep", "points.tsv", "case.out"});
    ASSERT_EQ(sweep.status, 0) << sweep.errors;
    // A normal run on copy.out leaves its results in copy.clc; a sweep prints to the console and
    // must leave no such file behind.
    EXPECT_FALSE(fs::exists(dir.work() / "case.clc"));
    std::vector<std::string> got = lines_of(sweep.console, "\n");
    ASSERT_EQ(got.size(), rows.size() + 2) << sweep.console;  // and an empty last piece

    std::string want_header = "point";
    for (std::size_t p = 0; p < rows.size(); ++p) {
      std::string want = std::to_string(p + 1);
      std::vector<std::pair<std::string, std::string>> forms[2];
      // A normal run prints one notation, while the sweep prints both side by side, so each point
      // needs two separate runs to compare with.
      for (int notation : {0, 1}) {
        e2e::ScratchDir single;
        std::string cal = setup;
        // Index 3 is the digit after "16\n", the notation: 0 gives the rectangular form and 1 the
        // polar one. The sweep itself ran with 0 there and still has to print both.
        cal[3] = static_cast<char>('0' + notation);
        e2e::write_file(single.work() / "setup.cal", cal);
        e2e::write_file(single.work() / "copy.out", edited(out, names, rows[p]));
        ASSERT_EQ(run(single, {"copy.out"}).status, 0);
        forms[notation] = printed(e2e::read_file(single.work() / "copy.clc"));
      }
      // The two runs must list equally many values, since the loop below pairs them by index.
      ASSERT_EQ(forms[0].size(), forms[1].size());
      for (std::size_t k = 0; k < forms[0].size(); ++k) {
        // The header is built from the names that the first point's run printed; the later points
        // add only values.
        if (p == 0) {
          want_header += "\t" + forms[0][k].first + " rectangular\t" + forms[0][k].first + " polar";
        }
        want += "\t" + forms[0][k].second + "\t" + forms[1][k].second;
      }
      if (p == 0) {
        EXPECT_EQ(got[0], want_header);
      }
      // Element 0 of the console lines is the header, so point p, counted from 0, stands at p + 1.
      EXPECT_EQ(got[p + 1], want) << "point " << p + 1 << " of " << GetParam() << ", setup "
                                  << setup;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, Sweep,
                         testing::Values("random00", "random03", "random05", "random11", "random17",
                                         "random24", "grid3-all", "ladder10-off", "dense5-off",
                                         "example-shipped"));

TEST(SweepFaults, MessagesAndStatuses) {
  // aC is defined twice on purpose: the points files must accept such a name, and the last check
  // below needs both lines replaced.
  const std::string out = "% f\r\n\r\naG=1;\r\naC=2;\r\naC=3;\r\n\r\nx=(aG+aC)/aC;\r\n";
  struct Case {
    std::string points;
    std::vector<std::string> args;
    int status;
    // Compared as a prefix of the error output, so further text may follow it. Faults in the files
    // end with status 1, faults in the command line with 2.
    std::string errors;
  } cases[] = {
      {"aG\taR\n1\t2\n",
       {"--sweep", "p.tsv", "f.out"},
       1,
       "p.tsv:1: the expression file does not define aR\n"},
      {"aG\taC\n1\t2e-3x\n",
       {"--sweep", "p.tsv", "f.out"},
       1,
       "p.tsv:2: column 2 (aC): '2e-3x' is not a value: Bad number 2e-3x\n"},
      {"aG\taC\n1\t2\n3\n",
       {"--sweep", "p.tsv", "f.out"},
       1,
       "p.tsv:3: 1 cells, but the first line names 2\n"},
      {"aG\n1\n",
       {"--sweep", "none.tsv", "f.out"},
       1,
       "\n Cannot open the points file none.tsv \n"},
      {"aG\n1\n",
       {"--sweep", "p.tsv", "none.out"},
       1,
       "\n Cannot open the expression file none.out \n"},
      {"aG\n1\n", {"--sweep", "p.tsv"}, 2, "expcalc: --sweep needs FILE.out\n"},
      {"aG\n1\n", {"f.out", "--sweep"}, 2, "expcalc: --sweep needs the points file\n"},
  };
  for (const Case& k : cases) {
    e2e::ScratchDir dir;
    e2e::write_file(dir.work() / "setup.cal", "5\n0\n1\n");
    e2e::write_file(dir.work() / "f.out", out);
    // p.tsv is written for each case, also where the arguments name another file or none, so that
    // only the intended fault is present.
    e2e::write_file(dir.work() / "p.tsv", k.points);
    e2e::RunResult r = run(dir, k.args);
    EXPECT_EQ(r.status, k.status) << k.points;
    EXPECT_TRUE(r.errors.starts_with(k.errors)) << r.errors;
    // Nothing may reach the console, not even the good point that comes before the short row in
    // the third case.
    EXPECT_EQ(r.console, "") << k.points;
  }
  // Both definitions of aC take the point's value.
  e2e::ScratchDir dir;
  e2e::write_file(dir.work() / "setup.cal", "5\n0\n1\n");
  e2e::write_file(dir.work() / "f.out", out);
  e2e::write_file(dir.work() / "p.tsv", "aC\n1\n2j\n");
  e2e::RunResult r = run(dir, {"--sweep", "p.tsv", "f.out"});
  EXPECT_EQ(r.status, 0);
  // aG stays 1. With aC = 1, x = (1+1)/1 = 2; with aC = 2j, x = (1+2j)/2j = 1 - 0.5j, whose
  // magnitude is sqrt(1.25) = 1.11803 and whose angle is atan(-0.5) = -0.463648.
  EXPECT_EQ(r.console,
            "point\tx rectangular\tx polar\n"
            "1\t 2.00000e+00     \t 2.00000e+00     \n"
            "2\t 1.00000e+00 - 5.00000e-01j  \t 1.11803e+00 * exp(j* -4.63648e-01)\n");
}

}  // namespace
