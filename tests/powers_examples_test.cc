// symexp --powers on the examples as a user runs them: every matrix file of
// examples/ and every netlist through cir2mat, in tree mode (but the 741,
// which takes the shared mode) and in the shared mode, with the example's
// setup.sym; expcalc must print the same determinant and unknowns for the
// result with and without --powers, to 1e-12 relative.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/process.h"

namespace {

namespace fs = std::filesystem;
using Complex = std::complex<long double>;

const fs::path kSource = SOURCE_DIR;

// The names of det and the unknowns of a matrix file (".xNAME column").
std::vector<std::string> printed_names(const std::string& mat) {
  std::vector<std::string> names{"det"};
  std::istringstream lines(mat);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.size() < 2 || line[0] != '.' || (line[1] != 'x' && line[1] != 'X')) continue;
    std::istringstream tokens(line.substr(2));
    std::string name;
    tokens >> name;
    names.push_back("x" + name);
  }
  return names;
}

// The values of a .clc file: "NAME= RE" or "NAME= RE + IMj" per line.
std::map<std::string, Complex> printed(const std::string& clc) {
  std::map<std::string, Complex> values;
  std::istringstream lines(clc);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t eq = line.find("= ");
    if (eq == std::string::npos) continue;
    std::istringstream rest(line.substr(eq + 2));
    long double re = 0, im = 0;
    std::string sign;
    rest >> re >> sign >> im;
    if (sign == "-") im = -im;
    values[line.substr(0, eq)] = {re, sign.empty() ? 0 : im};
  }
  return values;
}

std::map<std::string, Complex> evaluate(const e2e::ScratchDir& dir, const std::string& out) {
  const e2e::RunResult calc = e2e::run_program(EXPCALC_BIN, dir, "", {{out}, 300, -1});
  EXPECT_EQ(calc.status, 0) << calc.console;
  return printed(e2e::read_file(dir.work() / (fs::path(out).stem().string() + ".clc")));
}

struct Input {
  fs::path dir;
  std::string mat;  // the matrix file in the scratch directory
};

// Every matrix file of the examples, and every netlist made one by cir2mat.
std::vector<Input> inputs(const e2e::ScratchDir& dir) {
  std::vector<Input> list;
  for (const fs::directory_entry& d : fs::directory_iterator(kSource / "examples")) {
    if (!d.is_directory()) continue;
    for (const fs::directory_entry& f : fs::directory_iterator(d.path())) {
      const std::string name = d.path().filename().string() + "-" + f.path().filename().string();
      if (f.path().extension() == ".mat") {
        fs::copy_file(f.path(), dir.work() / name);
        list.push_back({d.path(), name});
      } else if (f.path().extension() == ".cir") {
        // Beside the example's own matrix file of the same stem.
        const std::string cir = fs::path(name).stem().string() + "-cir.cir";
        fs::copy_file(f.path(), dir.work() / cir);
        const e2e::RunResult r = e2e::run_program(CIR2MAT_BIN, dir, "", {{cir}, 60, -1});
        EXPECT_EQ(r.status, 0) << cir << r.errors;
        list.push_back({d.path(), fs::path(cir).replace_extension(".mat").string()});
      }
    }
  }
  return list;
}

TEST(PowersExamples, ValuesEqualPlainValues) {
  e2e::ScratchDir dir;
  const std::vector<Input> list = inputs(dir);
  EXPECT_GE(list.size(), 14u);
  for (const Input& in : list) {
    fs::copy_file(in.dir / "setup.sym", dir.work() / "setup.sym",
                  fs::copy_options::overwrite_existing);
    const std::vector<std::string> names = printed_names(e2e::read_file(dir.work() / in.mat));
    std::string list_line;
    for (const std::string& n : names) list_line += (list_line.empty() ? "" : ", ") + n;
    e2e::write_file(dir.work() / "setup.cal",
                    "[p]\n16\n[n]\n0\n[l]\n0\n[names]\n" + list_line + ";\n");
    const bool big = in.mat.find("ua741") != std::string::npos;
    for (const char* mode : {"", "--shared"}) {
      if (big && std::string(mode).empty()) continue;
      std::map<std::string, Complex> values[2];
      for (int powers = 0; powers < 2; ++powers) {
        std::vector<std::string> args;
        if (*mode) args.push_back(mode);
        if (powers) args.push_back("--powers");
        args.push_back(in.mat);
        const e2e::RunResult sym = e2e::run_program(SYMEXP_BIN, dir, "", {args, 300, -1});
        ASSERT_EQ(sym.status, 0) << in.mat << sym.console;
        const std::string out = fs::path(in.mat).replace_extension(".out").string();
        const std::string kept = std::to_string(powers) + out;
        fs::rename(dir.work() / out, dir.work() / kept);
        values[powers] = evaluate(dir, kept);
      }
      for (const std::string& n : names) {
        ASSERT_TRUE(values[0].count(n) && values[1].count(n)) << in.mat << " " << n;
        const Complex a = values[0].at(n), b = values[1].at(n);
        EXPECT_LE(std::abs(a - b), 1e-12L * std::abs(a)) << in.mat << " " << mode << " " << n;
      }
    }
  }
  if (HasFailure()) dir.keep();
}

}  // namespace
