#include "expcalc/driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace calc {
namespace {

namespace fs = std::filesystem;

const char kPrompt[] =
    "\n                Enter file name                 "
    "\n  (out - <ENTER>, *.out - <file name> <ENTER>): ";
const char kCannotOpen[] = "\n            Cannot open *.out file   ";
const char kRetry[] = "\n            (1 - retry , 2 - exit ): ";
// No list here: DeepNesting expects only x, its last statement, in the result file and not a.
const char kDefaultSetup[] = "5\n0\n1\n";

// A file that cannot be opened reads as an empty string. Binary mode keeps "\r\n" visible to the
// comparisons.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& p, const std::string& text) {
  // The temporary stream closes at the end of the statement, so the text is written out before a
  // program is started on it.
  std::ofstream(p, std::ios::binary) << text;
}

// The computing time differs from run to run: its digits are masked.
std::string mask_time(std::string console) {
  const std::string label = " Время вычислений = ";
  for (std::size_t at = console.find(label); at != std::string::npos;
       at = console.find(label, at + 1)) {
    std::size_t end = console.find(" сек", at);
    // Without " сек" after the label, end is npos and the size of the text stops the loop. Digits
    // are replaced one for one, so "00.10" becomes "##.##" and positions found earlier stay valid.
    for (std::size_t i = at + label.size(); i < end && i < console.size(); ++i) {
      if (console[i] >= '0' && console[i] <= '9') console[i] = '#';
    }
  }
  return console;
}

std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// A scratch directory in which the program runs, removed afterwards.
class ExpcalcRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("expcalc_test_" + std::to_string(rd()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs expcalc with typed on its input; fills console_ (and errors_, the
  // standard error, when it is kept apart), returns the status.
  int run(const std::string& typed, const std::string& args = "", bool apart = false) {
    write_file(dir_ / "typed", typed);
    std::string cmd = "cd '" + dir_.string() + "' && timeout 60 '" EXPCALC_BINARY "' " + args +
                      " < typed > console " + (apart ? "2> errors" : "2>&1") + "; echo $? > status";
    std::system(cmd.c_str());
    console_ = read_file(dir_ / "console");
    errors_ = apart ? read_file(dir_ / "errors") : "";
    return std::stoi(read_file(dir_ / "status"));
  }
  std::string file(const std::string& name) { return read_file(dir_ / name); }
  void put(const std::string& name, const std::string& text) { write_file(dir_ / name, text); }

  fs::path dir_;
  std::string console_;
  std::string errors_;
};

TEST(TimeLineTest, Russian) {
  // From 10:59:59.95 to 11:00:00.05 the difference borrows through every field and leaves 10
  // hundredths.
  platform::TimeOfDay t = platform::elapsed({10, 59, 59, 95}, {11, 0, 0, 5});
  EXPECT_EQ(time_line(t), "\n\n Время вычислений = 00 час. 00 мин. 00.10 сек \n");
}

TEST_F(ExpcalcRun, WorkedExample) {
  put("setup.cal", "[precision]\n5\n[notation]\n0\n[lastcount]\n0\n[list]\ndet,x1;\n");
  put("example.out",
      "% Example\r\n\r\na11=2;\r\na12=1;\r\na21=1;\r\na22=3;\r\nb1=5;\r\nb2=6;\r\n"
      "\r\ndet= \r\n a11*a22-a12*a21;\r\nx1= \r\n(\r\n-a12*b2+a22*b1\r\n)/det\r\n;" +
          std::string(70, ' ') + "\r\n");
  EXPECT_EQ(run("example.out\n"), 0);
  // det = 2*3 - 1*1 = 5 and x1 = (-1*6 + 3*5)/5 = 1.8. The list in setup.cal names only these two,
  // so a11 to b2 are not printed.
  const std::string values = "\ndet= 5.00000e+00     \nx1= 1.80000e+00     ";
  EXPECT_EQ(file("example.clc"), "% Example\r\n" + crlf(values));
  // Input comes from a file, so the typed name appears on the console only because the program
  // prints it.
  EXPECT_EQ(mask_time(console_), kPrompt + std::string("example.out\n") + values +
                                     "\n\n Время вычислений = ## час. ## мин. ##.## сек \n");
}

TEST_F(ExpcalcRun, EnterAloneReadsOutAndWritesClc) {
  put("setup.cal", kDefaultSetup);
  put("out", "% t\nx=4;\n");
  EXPECT_EQ(run("\n"), 0);
  // Only the part before the result is compared, which leaves out the computing time that follows
  // it.
  EXPECT_EQ(console_.substr(0, console_.find("x=")), kPrompt + std::string("\n out\n\n"));
  EXPECT_EQ(file("clc"), "% t\r\n\r\nx= 4.00000e+00     ");
}

TEST_F(ExpcalcRun, ResultNamesAndAnEarlierResultFile) {
  put("setup.cal", kDefaultSetup);
  put("abcd", "% a\nx=1;\n");
  put("ab", "% b\nx=2;\n");
  put("bad.out", "% c\nx=zz;\n");
  put("bad.clc", "old text");
  EXPECT_EQ(run("abcd\n"), 0);
  // The last four characters of the name give way to ".clc", so "abcd" leaves nothing in front of
  // it, while the shorter "ab" is kept whole.
  EXPECT_EQ(file(".clc"), "% a\r\n\r\nx= 1.00000e+00     ");
  EXPECT_EQ(run("ab\n"), 0);
  EXPECT_EQ(file("ab.clc"), "% b\r\n\r\nx= 2.00000e+00     ");
  // An error leaves an earlier result file as it was.
  EXPECT_EQ(run("bad.out\n"), 1);
  EXPECT_EQ(file("bad.clc"), "old text");
  EXPECT_EQ(console_, kPrompt + std::string("bad.out\n\n\n\r Not defined identifier zz \n"));
}

TEST_F(ExpcalcRun, LongHeaderLine) {
  put("setup.cal", kDefaultSetup);
  std::string header = "% " + std::string(97, 'h');  // 99 characters
  // The header is cut after 99 characters, so the q behind it starts the first statement, which
  // goes on over the line end as q=7. The result therefore has one line end fewer between header
  // and value than after a short header.
  put("h.out", header + "q\n=7;\n");
  EXPECT_EQ(run("h.out\n"), 0);
  EXPECT_EQ(file("h.clc"), header + "\r\nq= 7.00000e+00     ");
}

// A header line of 99 characters leaves its line end for the reading of
// the statements, which is still on line 1: the statement after an empty
// line begins on line 3.
TEST_F(ExpcalcRun, LinesAreCountedAfterALongHeaderLine) {
  put("setup.cal", kDefaultSetup);
  for (std::size_t length : {97, 98, 99}) {
    SCOPED_TRACE(length);
    put("h.out", "% " + std::string(length - 2, 'T') + "\n\nx=2R;\n");
    EXPECT_EQ(run("h.out\n"), 1);
    EXPECT_NE(console_.find("Bad number 2R in the statement that begins on line 3 "),
              std::string::npos)
        << console_;
  }
}

// Certified values: a value that extended precision gets wrong is printed
// right, from more bits, without a word; where the most bits allowed do not
// suffice, the value is named in a note on standard error with the digits
// that can be trusted, and the status is 3. A value that was right keeps
// its bytes.
TEST_F(ExpcalcRun, CertifiedValuesAndTheNote) {
  put("setup.cal", kDefaultSetup);
  struct Case {
    const char* statements;
    const char* args;
    int status;
    const char* printed;
    const char* note;
  } cases[] = {
      {"x=1/3;", "", 0, "x= 3.33333e-01     ", ""},
      {"x=(1e30+1)-1e30;", "", 0, "x= 1.00000e+00     ", ""},
      {"a=1e30;\nx=((a+1.5j)-a)*(1e30+1-1e30);", "", 0, "x= 0.00000e+00 + 1.50000e+00j  ", ""},
      {"x=(1e30+1)-1e30;", "--most-bits 64", 3, "x= 0.00000e+00     ",
       "expcalc: x: only 0 of its 6 printed digits can be trusted (error bound 5.42e+10 at 64 "
       "bits)\n"},
      {"x=(1e2000+1)-1e2000;", "", 3, "x= 0.00000e+00     ",
       "expcalc: x: only 0 of its 6 printed digits can be trusted (error bound 9.57e+766 at "
       "4096 bits)\n"},
      {"x=1/3;", "--bounds", 0, "x= 3.33333e-01       +- 9.04e-20", ""},
      {"x=(1/3)*1j+1;", "--bounds", 0, "x= 1.00000e+00 + 3.33333e-01j    +- 5.42e-20 +- 1.45e-19j",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.statements) + " " + c.args);
    put("c.out", std::string("% t\n") + c.statements + "\n");
    EXPECT_EQ(run("c.out\n", c.args, true), c.status);
    EXPECT_EQ(file("c.clc"), "% t\r\n\r\n" + std::string(c.printed));
    EXPECT_EQ(errors_, c.note);
  }
}

TEST_F(ExpcalcRun, MissingSetupFile) {
  put("out", "% t\nx=4;\n");
  EXPECT_EQ(run("\n"), 1);
  // The run stops before the prompt is printed.
  EXPECT_EQ(console_, "\n    Cannot open setup.cal file!");
}

TEST_F(ExpcalcRun, RetryQuestion) {
  put("setup.cal", kDefaultSetup);
  put("case.out", "% t\nx=4;\n");
  const std::string missing = kPrompt + std::string("none.out\n") + kCannotOpen;
  // 1 asks again, with the result file of the new name; other keys repeat
  // the question; 2 ends the run.
  EXPECT_EQ(run("none.out\n1\ncase.out\n"), 0);
  // sizeof counts the closing NUL, hence the - 1. Only the start is compared, as the second prompt
  // and the results follow.
  EXPECT_EQ(console_.substr(0, missing.size() + sizeof kRetry - 1), missing + kRetry);
  EXPECT_FALSE(fs::exists(dir_ / "none.clc"));
  EXPECT_EQ(file("case.clc"), "% t\r\n\r\nx= 4.00000e+00     ");
  EXPECT_EQ(run("none.out\nx\n2\n"), 1);
  EXPECT_EQ(console_, missing + kRetry + kRetry);
  // The end of the input ends the run instead of asking forever.
  EXPECT_EQ(run("none.out\n"), 1);
  EXPECT_EQ(console_.substr(0, missing.size() + sizeof kRetry - 1), missing + kRetry);
  EXPECT_NE(console_.find("input has ended"), std::string::npos);
  EXPECT_EQ(run(""), 1);
  EXPECT_NE(console_.find("input has ended"), std::string::npos);
}

TEST_F(ExpcalcRun, RefusesResultFileThatIsTheInput) {
  put("setup.cal", kDefaultSetup);
  put("data.clc", "% d\nx=3;\n");
  put("case.out", "% t\nx=4;\n");
  // Replacing the last four characters of data.clc gives the same name again, so the program
  // refuses it and takes case.out from a second prompt.
  EXPECT_EQ(run("data.clc\ncase.out\n"), 0);
  EXPECT_EQ(file("data.clc"), "% d\nx=3;\n");
  EXPECT_NE(console_.find("would be its own result file"), std::string::npos);
  EXPECT_NE(console_.find(kPrompt + std::string("case.out\n")), std::string::npos);
  // So is a result file name that links to the expression file.
  fs::remove(dir_ / "case.clc");
  // The first run wrote case.clc, and create_symlink fails on an existing name, hence the removal
  // before it. The names now differ but lead to one file, so comparing names alone would not
  // protect the input.
  fs::create_symlink("case.out", dir_ / "case.clc");
  EXPECT_EQ(run("case.out\n"), 1);
  EXPECT_EQ(file("case.out"), "% t\nx=4;\n");
}

TEST_F(ExpcalcRun, DeepNesting) {
  put("setup.cal", kDefaultSetup);
  auto nested = [](int n, const std::string& core) {
    return "% deep\na=2;\nx=" + std::string(n, '(') + core + std::string(n, ')') + ";\n";
  };
  // Each parenthesis level is a nested evaluation, so the depth limit has to lie between roughly
  // 100000 and 300000 for this test to pass. The innermost group gives 2*2 = 4.
  put("ok.out", nested(100000, "a*(a)"));
  EXPECT_EQ(run("ok.out\n"), 0);
  EXPECT_EQ(file("ok.clc"), "% deep\r\n\r\nx= 4.00000e+00     ");
  // The error arises at the deepest level, and all the waiting levels must return without adding a
  // message of their own.
  put("bad.out", nested(100000, "a*(zz)"));
  EXPECT_EQ(run("bad.out\n"), 1);
  EXPECT_FALSE(fs::exists(dir_ / "bad.clc"));
  EXPECT_EQ(console_, kPrompt + std::string("bad.out\n\n\n\r Not defined identifier zz \n"));
  put("deep.out", nested(300000, "a"));
  EXPECT_EQ(run("deep.out\n"), 1);
  EXPECT_FALSE(fs::exists(dir_ / "deep.clc"));
  EXPECT_EQ(console_, kPrompt + std::string("deep.out\n\n\n\r Expression nested too deeply \n"));
}

// The text with the sign of every "nan" dropped where the sign of an
// undefined value may differ between a sweep and a normal run: clang does
// not always give the x87 unit two NaNs in the same order (as in
// sweep_test.cc).
std::string nan_signs_dropped(std::string text) {
#if defined(__clang__)
  for (std::size_t at; (at = text.find(" - nanj")) != std::string::npos;) text[at + 1] = '+';
  for (std::size_t at; (at = text.find("-nan")) != std::string::npos;) text.erase(at, 1);
#endif
  return text;
}

// A sweep whose points need more bits prints, point by point, what normal
// runs print on copies of the file whose value line of s reads s=TEXT;
// with the point's text: the same digits in both forms, the same bounds,
// the same notes (naming the point) and the outcome, with the sharing of
// statements between the points on and off. The cells are numbers without
// a sign, which both take as exact (a sign is an operation of the normal
// run, with a bound of its own). The file cancels in extended precision through
// s and without it (k), divides by 0 at s = 0 and cannot be resolved with
// the most bits (far).
// NOLINTNEXTLINE(readability-function-size): the sweep and its normal runs, side by side.
TEST_F(ExpcalcRun, SweepPointsThatNeedMoreBitsAsNormalRuns) {
  const std::string head = "% cancellations\na=4;\n";
  const std::string tail =
      ";\ng=2.5e-3;\nk=(1e25+3)-1e25;\nc=((1e20+s)-1e20)*k;\nb=(s*s+g)/((1e18+s*g)-1e18);\n"
      "x=c+b*s;\nfar=(1e2000+s)-1e2000;\ny=a*a+s;\n";
  const std::vector<std::string> cells = {"1",   "3.5",  "2e3j", "0",        "7.5e-4j",
                                          "1e5", "4e-2", "25j",  "1.25e+10", "3"};
  put("c.out", head + "s=1" + tail);
  std::string table = "s\n";
  for (const std::string& c : cells) table += c + "\n";
  put("p.txt", table);
  put("setup.cal", "5\n0\n0\nx,far,b,y;\n");
  int sweep_status = run("", "--bounds --sweep p.txt c.out", true);
  const std::string rows = console_, notes = errors_;
  setenv("EXPCALC_UNSHARED", "1", 1);
  EXPECT_EQ(run("", "--bounds --sweep p.txt c.out", true), sweep_status);
  unsetenv("EXPCALC_UNSHARED");
  EXPECT_EQ(console_, rows);
  EXPECT_EQ(errors_, notes);

  // The fields of a line of a .clc: the name, the value's text, the bounds.
  struct Printed {
    std::string name, value, re, im;
  };
  auto printed = [](const std::string& clc) {
    std::vector<Printed> out;
    std::istringstream lines(clc);
    std::string line;
    for (int skip = 0; skip < 2 && std::getline(lines, line);) ++skip;
    while (std::getline(lines, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::size_t eq = line.find('='), pm = line.find("  +- ");
      Printed p{line.substr(0, eq), line.substr(eq + 1, pm - eq - 1), line.substr(pm + 5), ""};
      if (std::size_t j = p.re.find(" +- "); j != std::string::npos) {
        p.im = p.re.substr(j + 4, p.re.size() - j - 5);
        p.re.erase(j);
      }
      out.push_back(p);
    }
    return out;
  };
  std::istringstream got(rows);
  std::string row;
  std::getline(got, row);
  EXPECT_EQ(row,
            "point\tx rectangular\tx polar\tx bound\tfar rectangular\tfar polar\tfar bound\t"
            "b rectangular\tb polar\tb bound\ty rectangular\ty polar\ty bound");
  std::string want_notes;
  int want_status = 0;
  for (std::size_t point = 0; point < cells.size(); ++point) {
    SCOPED_TRACE("s=" + cells[point]);
    put("c.out", head + "s=" + cells[point] + tail);
    std::vector<Printed> forms[2];
    for (int notation : {0, 1}) {
      put("setup.cal", "5\n" + std::to_string(notation) + "\n0\nx,far,b,y;\n");
      int status = run("", "--bounds c.out", true);
      forms[notation] = printed(file("c.clc"));
      if (notation == 1) continue;
      want_status = std::max(want_status, status);
      std::istringstream note_lines(errors_);
      for (std::string note; std::getline(note_lines, note);) {
        want_notes += "expcalc: point " + std::to_string(point + 1) + ": " + note.substr(9) + "\n";
      }
    }
    ASSERT_TRUE(std::getline(got, row));
    std::vector<std::string> fields;
    std::istringstream cut(row);
    for (std::string f; std::getline(cut, f, '\t');) fields.push_back(f);
    ASSERT_EQ(fields.size(), 13u) << row;
    EXPECT_EQ(fields[0], std::to_string(point + 1));
    ASSERT_EQ(forms[0].size(), 4u);
    for (std::size_t n = 0; n < 4; ++n) {
      EXPECT_EQ(nan_signs_dropped(fields[1 + 3 * n]), nan_signs_dropped(forms[0][n].value))
          << forms[0][n].name;
      EXPECT_EQ(nan_signs_dropped(fields[2 + 3 * n]), nan_signs_dropped(forms[1][n].value))
          << forms[0][n].name;
      std::string bound = fields[3 + 3 * n];
      EXPECT_EQ(bound.substr(0, bound.find(' ')), forms[0][n].re) << forms[0][n].name;
      if (!forms[0][n].im.empty()) {
        EXPECT_EQ(bound.substr(bound.find(' ') + 1), forms[0][n].im) << forms[0][n].name;
      }
    }
  }
  EXPECT_FALSE(std::getline(got, row));
  EXPECT_EQ(notes, want_notes);
  EXPECT_EQ(sweep_status, want_status);
  // Every point has the value that no bits resolve.
  EXPECT_EQ(sweep_status, 3);
}

// Every case made by an independent implementation: the result file byte
// for byte, the console with the computing time masked, the exit status.
TEST_F(ExpcalcRun, ConformanceCases) {
  const fs::path golden = GOLDEN_DIR;
  if (!fs::is_directory(golden)) GTEST_SKIP() << "no conformance cases at " << golden;
  int cases = 0;
  for (const fs::directory_entry& c : fs::directory_iterator(golden)) {
    SCOPED_TRACE(c.path().filename().string());
    // Emptying the directory keeps the result file of one case from passing as that of the next.
    for (const fs::directory_entry& f : fs::directory_iterator(dir_)) fs::remove(f.path());
    fs::copy_file(c.path() / "case.out", dir_ / "case.out");
    fs::copy_file(c.path() / "setup.cal", dir_ / "setup.cal");
    int status = run(read_file(c.path() / "typed"));
    EXPECT_EQ(status, std::stoi(read_file(c.path() / "status")));
    // A missing file reads as empty, so a case that ends without a result file matches an absent
    // or empty expected.clc.
    EXPECT_EQ(file("case.clc"), read_file(c.path() / "expected.clc"));
    EXPECT_EQ(mask_time(console_), mask_time(read_file(c.path() / "expected.console")));
    ++cases;
  }
  // An existing directory without cases fails here instead of passing unnoticed.
  EXPECT_GT(cases, 0);
}

}  // namespace
}  // namespace calc
