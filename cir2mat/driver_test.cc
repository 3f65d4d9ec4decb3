// The command line as a user meets it: the files written, every fault of
// the input reported with file, line and text and nothing written, and
// the limits of the matrix file kept.
#include "cir2mat/driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cir2mat/cards.h"
#include "tests/process.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string out, err;
};

// Calls the command line inside the test process, with string streams in place of the real ones,
// so that a test can compare the whole of each stream and not just search it.
Outcome run(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = cir::run_cir2mat(args, out, err);
  return {status, out.str(), err.str()};
}

// Writes text as circuit.cir in dir and translates it, with the options given.
Outcome translate(const e2e::ScratchDir& dir, const std::string& text,
                  std::vector<std::string> options = {}) {
  // The name is fixed, so the results are circuit.mat and circuit.legend in the same directory,
  // and a second call with the same dir replaces the netlist of the first. The path goes after the
  // options.
  e2e::write_file(dir.work() / "circuit.cir", text);
  options.push_back((dir.work() / "circuit.cir").string());
  return run(options);
}

// The 3 rows are the nodes in and out and the current of V1. The 8 entries are 2 for V1, 4 for R1
// between two nodes, 1 for R2 to ground, and 1 on the right-hand side for the source value.
TEST(Cir2mat, WritesMatrixAndLegendAndSaysSo) {
  e2e::ScratchDir dir;
  const Outcome r =
      translate(dir, "Divider\nV1 in 0 1\nR1 in out 1k\nR2 out 0\n.print v(out)\n", {"--entries"});
  EXPECT_EQ(r.status, cir::kExitWritten);
  const std::string mat = (dir.work() / "circuit.mat").string();
  EXPECT_EQ(r.out, "cir2mat: wrote " + mat + " (3 rows, 8 entries, 1 unknown) and " +
                       (dir.work() / "circuit.legend").string() + "\n");
  EXPECT_EQ(r.err, (dir.work() / "circuit.cir").string() +
                       ": note: no value given for R2: taken as symbols of value 1\n");
  const std::string text = e2e::read_file(mat);
  EXPECT_EQ(text.substr(0, text.find('\n')), "Divider");
  EXPECT_NE(text.find("\naR2 2 2 1\nbV1 3 1\n.xout 2\n.e\n"), std::string::npos) << text;
  // The temporary name must be gone once the file is in place.
  EXPECT_FALSE(fs::exists(mat + ".tmp"));
}

// The edge form, the default: each element once, the V source as its two
// unit elements and its source line, a shorted element left out with a note.
TEST(Cir2mat, WritesEachElementOnceAsEdges) {
  e2e::ScratchDir dir;
  const Outcome r = translate(
      dir,
      "Divider\nV1 in 0 1\nR1 in out 1k\nR2 out 0 2k\nC1 out 0 1n\nR3 in in 5\n.print v(out)\n");
  EXPECT_EQ(r.status, cir::kExitWritten);
  const std::string mat = (dir.work() / "circuit.mat").string();
  EXPECT_EQ(r.out, "cir2mat: wrote " + mat + " (3 rows, 5 elements, 1 source, 1 unknown) and " +
                       (dir.work() / "circuit.legend").string() + "\n");
  EXPECT_EQ(r.err, (dir.work() / "circuit.cir").string() +
                       ":6: note: R3 adds nothing (both ends on node in): left out\n"
                       "    R3 in in 5\n");
  const std::string text = e2e::read_file(mat);
  // After the name come the two ends of the row edge, the two ends of the column edge, the value
  // and the power, with 0 for ground. R1 of 1k is the conductance 0.001 at power 0, and C1 is its
  // capacitance at power 1. V1 joins node 1 and its current, row 3, once in each direction.
  EXPECT_NE(text.find("\ngV1i 1 0 3 0 1 0\ngV1v 3 0 1 0 1 0\ngR1 1 2 1 2 0.001 0\n"
                      "gR2 2 0 2 0 5e-04 0\ngC1 2 0 2 0 1e-09 1\nbV1 3 1\n.xout 2\n.e\n"),
            std::string::npos)
      << text;
  // The names here begin with a where the element lines of the matrix file begin with g. A source
  // has a row and no column, an unknown a column and no row, and a dash fills the empty places.
  EXPECT_EQ(e2e::read_file(dir.work() / "circuit.legend"),
            "name\telement\tkind\tvalue\tpower\trow\tcolumn\n"
            "aV1i\tV1\tunit\t1\t0\t1 0\t3 0\n"
            "aV1v\tV1\tunit\t1\t0\t3 0\t1 0\n"
            "aR1\tR1\tconductance\t0.001\t0\t1 2\t1 2\n"
            "aR2\tR2\tconductance\t5e-04\t0\t2 0\t2 0\n"
            "aC1\tC1\tcapacitance\t1e-09\t1\t2 0\t2 0\n"
            "bV1\tV1\tsource\t1\t0\t3\t-\n"
            "xout\tv(out)\tunknown\t-\t-\t-\t2\n");
}

// In the edge form a K is two elements of power -1 between the node pairs
// of its inductors, one each way, and the elements of one parameter share
// its name.
TEST(Cir2mat, CouplingAndParametersAsEdges) {
  e2e::ScratchDir dir;
  // With a coupling of 0.5 the factor 1 - k^2 is 0.75, so L1 falls to 0.75m and L2 to 3m, and the
  // mutual inductance is -3m. The matrix file holds their reciprocals: 1333.3, 333.3 and -333.3.
  const Outcome r = translate(dir,
                              "t\nI1 0 a 1\nL1 a 0 1m\nL2 b c 4m\nK1 L1 L2 0.5\nR1 b 0 {Rf}\n"
                              "R2 c 0 {Rf}\n.param Rf=1k\n.print v(b)\n");
  ASSERT_EQ(r.status, cir::kExitWritten) << r.err;
  // gK1 has the nodes of L1 as its row edge and those of L2 as its column edge; gK1t has them the
  // other way round. R1 and R2 both appear as gRf, told apart by their nodes.
  EXPECT_NE(e2e::read_file(dir.work() / "circuit.mat")
                .find("gL1 1 0 1 0 1333.3333333333333 -1\ngL2 2 3 2 3 333.3333333333333 -1\n"
                      "gK1 1 0 2 3 -333.3333333333333 -1\ngK1t 2 3 1 0 -333.3333333333333 -1\n"
                      "gRf 2 0 2 0 0.001 0\ngRf 3 0 3 0 0.001 0\nbI1 1 1\n"),
            std::string::npos);
  const std::string legend = e2e::read_file(dir.work() / "circuit.legend");
  EXPECT_NE(legend.find("aK1\tK1\tinductance\t-333.3333333333333\t-1\t1 0\t2 3\n"
                        "aK1t\tK1\tinductance\t-333.3333333333333\t-1\t2 3\t1 0\n"
                        "aRf\tR1\tconductance\t0.001\t0\t2 0\t2 0\n"
                        "aRf\tR2\tconductance\t0.001\t0\t3 0\t3 0\n"),
            std::string::npos)
      << legend;
  // The note names the first element that took a parameter's name and counts the others, here R2.
  EXPECT_NE(r.err.find("note: elements named after parameters: aRf for R1 and 1 more\n"),
            std::string::npos)
      << r.err;
}

TEST(Cir2mat, CountsInTheSingular) {
  e2e::ScratchDir dir;
  const std::string mat = (dir.work() / "circuit.mat").string();
  const std::string legend = (dir.work() / "circuit.legend").string();
  // A resistor to ground fills one position, and nothing drives the circuit, so the right-hand
  // side adds no entry to the count.
  EXPECT_EQ(translate(dir, "One\nR1 a 0 1k\n", {"--entries"}).out,
            "cir2mat: wrote " + mat + " (1 row, 1 entry, 1 unknown) and " + legend + "\n");
  // The edge form counts sources apart from elements, so this netlist needs I1 to reach "1
  // source"; a count of none would be worded in the plural.
  EXPECT_EQ(
      translate(dir, "One\nI1 0 a 1\nR1 a 0 1k\n").out,
      "cir2mat: wrote " + mat + " (1 row, 1 element, 1 source, 1 unknown) and " + legend + "\n");
}

// The two files are one result: when either cannot be written, neither is
// replaced, and no temporary file stays. A link where a temporary file
// might be is never written through.
TEST(Cir2mat, BothFilesOrNeither) {
  e2e::ScratchDir dir;
  const fs::path mat = dir.work() / "circuit.mat", legend = dir.work() / "circuit.legend";
  e2e::write_file(mat, "earlier\n");
  // A directory under the legend's name makes that file impossible to write while the matrix file
  // could be. The earlier text of the matrix file shows whether the first was replaced before the
  // second failed.
  fs::create_directory(legend);
  const Outcome r = translate(dir, "t\nV1 a 0 1\nR1 a 0 1k\n");
  EXPECT_EQ(r.status, cir::kExitError);
  EXPECT_NE(r.err.find("cannot write " + legend.string()), std::string::npos) << r.err;
  EXPECT_EQ(e2e::read_file(mat), "earlier\n");
  // Counting whatever is in the directory finds a leftover temporary file under any name, where a
  // check for one given name would miss the others.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.work())) ++entries;
  EXPECT_EQ(entries, 3) << "the netlist, the matrix file and the legend's directory only";

  fs::remove(legend);
  e2e::write_file(dir.work() / "victim", "mine\n");
  // Both links point at a file of the user's. If a result were written by opening its .tmp name,
  // the text would go through the link and replace "mine".
  fs::create_symlink(dir.work() / "victim", dir.work() / "circuit.mat.tmp");
  fs::create_symlink(dir.work() / "victim", dir.work() / "circuit.legend.tmp");
  EXPECT_EQ(translate(dir, "t\nV1 a 0 1\nR1 a 0 1k\n").status, cir::kExitWritten);
  EXPECT_EQ(e2e::read_file(dir.work() / "victim"), "mine\n");
  // The title of the new netlist stands where "earlier" was, so the run did replace the matrix
  // file and did not just leave the links alone.
  EXPECT_EQ(e2e::read_file(mat).substr(0, 2), "t\n");
}

TEST(Cir2mat, UsageAndInformation) {
  // None of the netlists named in these usage cases exists. They still give the usage status and
  // not the error status, because the arguments are judged before a file is opened.
  EXPECT_EQ(run({}).status, cir::kExitUsage);
  EXPECT_EQ(run({"a.cir", "b.cir"}).status, cir::kExitUsage);
  EXPECT_EQ(run({"--frequency", "a.cir"}).status, cir::kExitUsage);
  EXPECT_EQ(run({"filter.mat"}).status, cir::kExitUsage) << "would overwrite its input";
  const Outcome help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: cir2mat CIRCUIT.cir\n", 0), 0u);
  EXPECT_EQ(run({"--version"}).out, "cir2mat 1.0\n");
  EXPECT_EQ(run({"--entries"}).status, cir::kExitUsage) << "an option is not a netlist";
  // One well-formed name is enough to get past the usage checks, so a missing file ends with the
  // error status. The reason at the end is the system's own text.
  const Outcome missing = run({"/nonexistent/x.cir"});
  EXPECT_EQ(missing.status, cir::kExitError);
  EXPECT_EQ(missing.err, "cir2mat: cannot read /nonexistent/x.cir: No such file or directory\n");
}

// Each fault: the netlist, the line reported and the message. The files of
// an earlier run must stay as they were.
struct Fault {
  // A null netlist stands for the text of too_many_rows(), which is too long to write in the
  // table.
  const char* netlist;
  int line;
  const char* message;
  const char* edges_message = nullptr;  // where the edge form says otherwise
};

const Fault kFaults[] = {
    // Unknown element letters.
    {"t\nQ1 c b e npn\n", 2,
     "unknown element letter 'Q' (Q1); the elements are R C L G E F H V I O N K and X"},
    {"t\nR1 a b 1\n.option2 x\n", 3, "unsupported command .option2"},
    // Wrong numbers of nodes.
    {"t\nR1 a\n", 2, "wrong number of nodes for R1 (R name n+ n- value)"},
    {"t\nR1 a b 1k 2k\n", 2, "wrong number of nodes for R1 (R name n+ n- value)"},
    {"t\nG1 a b 1m\n", 2, "wrong number of nodes for G1 (G name n+ n- nc+ nc- gm)"},
    {"t\nO1 a b\n", 2, "wrong number of nodes for O1 (O name out in+ in-)"},
    {"t\nN1 a b c d e\n", 2, "wrong number of nodes for N1 (N name out+ out- in+ in-)"},
    {"t\nX1 a b half\n.subckt half p\nR1 p 0 1\n.ends\n", 2,
     "wrong number of nodes for X1: subcircuit half has 1 pin, the call gives 2"},
    // Bad values.
    {"t\nR1 a 0 4k7\n", 2, "bad value '4k7' for R1"},
    {"t\nC1 a 0\n+ 1,5n\n", 3, "bad value '1,5n' for C1"},
    {"t\nR1 a 0 0\n", 2, "bad value 0 for R1: its entry would be 1/0"},
    {"t\nR1 a 0 1e-4940\n", 2, "the entry of R1 is out of range (inf)"},
    // Missing Vctl.
    {"t\nF1 a 0\n", 2,
     "missing Vctl, the voltage source whose current controls F1 (F name n+ n- Vctl gain)"},
    {"t\nR1 a 0 1\nH1 a 0 Vx 1k\n", 3, "missing Vctl: no voltage source Vx for H1 in its circuit"},
    {"t\nR1 a 0 1\nF1 a 0 R1 2\n", 3, "Vctl R1 of F1 is not a voltage source"},
    {"t\nVx a 0 0\nX1 a sub\n.subckt sub p\nF1 p 0 Vx 2\n.ends\n", 5,
     "missing Vctl: no voltage source X1.Vx for X1.F1 in its circuit"},
    // Undefined and recursive subcircuits.
    {"t\nX1 a 0 amp\n", 2, "undefined subcircuit amp (called by X1)"},
    {"t\nX1 a loop\n.subckt loop p\nR1 p 0 1\nX2 p loop\n.ends\n", 5,
     "subcircuit loop calls itself (through X1.X2)"},
    {"t\nX1 a one\n.subckt one p\nX1 p two\n.ends\n.subckt two q\nX1 q one\n.ends\n", 7,
     "subcircuit one calls itself (through X1.X1.X1)"},
    {"t\n.subckt open p\nR1 p 0 1\n", 2, "no .ends for .subckt open"},
    // More rows than symexp takes: 190 nodes and one source.
    {nullptr, 191,
     "more than 190 rows: the circuit needs 191 (one per node, and one per V, E, "
     "H, O and N)",
     "more than 190 rows: the circuit needs 191 (one per node, and one per V, E "
     "and H, and per O and N whose current is asked for)"},
    // Requests.
    {"t\nR1 a 0 1\n.print v(b)\n", 3, "v(b): no node b"},
    {"t\nR1 a 0 1\n.print i(R1)\n", 3, "i(R1): only the currents of V, E, H, O and N are unknowns"},
    {"t\nR1 a 0 1\n.tf v(a) R1\n", 3, ".tf source R1 is not a V or I source"},
    {"t\nR1 a 0 1\n.print v(a,0)\n", 3,
     "v(a,0): voltages between two nodes are not unknowns (add an E source with gain 1)"},
    // Instance parameters, expressions, parameters.
    {"t\nR1 a 0 1k foo=1\n", 2,
     "unknown parameter foo= for R1 (R name n+ n- value; it takes r=, m=, tc=, tc1=, tc2=, "
     "temp=, dtemp=, noisy=, scale=, w=, l=)"},
    {"t\nE1 a 0 b 0 2 m=2\nR1 b 0 1\n", 2,
     "unknown parameter m= for E1 (E name n+ n- nc+ nc- gain; it takes gain=)"},
    {"t\nR1 a 0 1k m=x\n", 2, "bad value 'x' for m= of R1 (a number, or an expression in braces)"},
    {"t\nR1 a 0 1k R=2k\n", 2, "a second value for R1 (R=2k)"},
    {"t\nR1 a 0 1k m={1-1}\n", 2, "m= of R1 is 0: the multiplier must be positive"},
    {"t\nR1 a 0 {Rx}\n", 2, "{Rx} for R1: undefined parameter Rx"},
    {"t\n.param k=0\nR1 a 0 {k}\n", 3, "the value of R1 is 0: its entry would be 1/0"},
    {"t\n.param x\n", 2, "'x' in .param (.param name=value)"},
    {"t\nX1 a s nope=1\n.subckt s p\nR1 p 0 1\n.ends\n", 2,
     "subcircuit s has no parameter nope (given by X1)"},
    {"t\nX1 a s\n.subckt s p params: r={1/0}\nR1 p 0 {r}\n.ends\n", 3,
     "{1/0} for r= of .subckt s in X1: division by 0"},
    // E and G as VALUE or POLY(1): linear only.
    {"t\nR1 a 0 1\nE1 b 0 VALUE={V(a)*V(a)}\n", 3,
     "the VALUE of E1 is not linear in its voltage: its small-signal gain would depend on the "
     "operating point"},
    {"t\nR1 a 0 1\nG1 b 0 VALUE={V(a)-V(b)}\n", 3,
     "the VALUE of G1 has two voltages, V(a) and V(b): one is taken"},
    {"t\nR1 a 0 1\nE1 b 0 POLY(2) a 0 b 0 0 1 1\n", 3,
     "POLY(2) in E1: only POLY(1), of one controlling voltage, is read"},
    {"t\nR1 a 0 1\nE1 b 0 POLY(1) a 0 0 1 0.1\n", 3,
     "POLY(1) of E1 has a coefficient 0.1 of order 2: not linear, its small-signal gain would "
     "depend on the operating point"},
    // Coupled inductors.
    {"t\nL1 a 0 1m\nL2 a 0 1m\nK1 L1 L2 1\n", 4,
     "coupling 1 of K1: it must lie between -1 and 1, and not be 0 (a coupling of 1 makes the "
     "inductances singular)"},
    {"t\nL1 a 0 1m\nL2 a 0 1m\nL3 a 0 1m\nK1 L1 L2 0.5\nK2 L3 L2 0.5\n", 6,
     "L2 is coupled by K1 and by K2: an inductor may be coupled once"},
    {"t\nL1 a 0 1m\nR2 a 0 1m\nK1 L1 R2 0.5\n", 4,
     "R2 is not an inductor, for K1 (K name L1 L2 coupling)"},
    {"t\nL1 a 0 1m\nK1 L1 L9 0.5\n", 3, "no inductor L9 for K1 in its circuit"},
    // A missing node, the value taken for one.
    {"t\nV1 a 0 1\nR2 a 10k\n", 3,
     "a node of R2 is missing: '10k' stands where a node should, and looks like a value (R name "
     "n+ n- value)"},
    // Sources.
    {"t\nV1 a 0 AC 1 90\nR1 a 0 1\n", 2,
     "AC phase 90 in V1: the matrix file holds real values, so the phase must be a multiple "
     "of 180 degrees"},
    // Others.
    {"t\nR1 a 0 1\nr1 a 0 2\n", 3, "a second element named r1 in the same circuit"},
    {"t\nR1 0 0 1\n", 0, "the circuit has no node other than ground"},
    // A current source into a node that nothing else reaches.
    {"float\nV1 a 0 1\nR1 a 0 1k\nI1 0 f 1m\n.end\n", 4,
     "node f has no connection to ground but through current sources or control inputs: the "
     "equations are singular, and every formula would be 0"},
};

std::string too_many_rows() {
  std::string text = "Ladder\nV1 n1 0 1\n";
  for (int i = 1; i < 190; ++i)
    text +=
        "R" + std::to_string(i) + " n" + std::to_string(i) + " n" + std::to_string(i + 1) + " 1\n";
  return text;
}

// Nodes that only the pins of an empty subcircuit reach have rows too.
TEST(Cir2mat, EveryNodeCountsTowardsTheRows) {
  std::string pins, call;
  // The comma joins two assignments into one loop body, so both lists grow together and the call
  // gives as many nodes as the subcircuit has pins.
  for (int i = 1; i <= 200; ++i) pins += " q" + std::to_string(i), call += " p" + std::to_string(i);
  for (const std::vector<std::string>& form :
       {std::vector<std::string>{}, std::vector<std::string>{"--entries"}}) {
    e2e::ScratchDir dir;
    const Outcome r = translate(
        dir, "t\nV1 a 0 1\nR1 a 0 1\nX1" + call + " empty\n.subckt empty" + pins + "\n.ends\n",
        form);
    EXPECT_EQ(r.status, cir::kExitError);
    EXPECT_NE(r.err.find(":4: error: more than 190 rows: the circuit needs 202 (one per node"),
              std::string::npos)
        << r.err.substr(0, 300);
    EXPECT_FALSE(fs::exists(dir.work() / "circuit.mat"));
  }
}

// Included files are read relative to the file that includes them; a
// fault in one is reported at its own file and line; loops, depth and
// missing files and sections are refused.
TEST(Cir2mat, IncludedFiles) {
  e2e::ScratchDir dir;
  const fs::path w = dir.work();
  fs::create_directories(w / "lib" / "deep");
  // The path deep/b.inc exists below lib but not beside circuit.cir, so R3 can be found only if
  // the name is taken relative to a.inc.
  e2e::write_file(w / "lib" / "a.inc", "R2 a 0 2k\n.include deep/b.inc\n");
  e2e::write_file(w / "lib" / "deep" / "b.inc", "* b\nR3 a 0 3k\n");
  e2e::write_file(w / "lib" / "bad.inc", "* first\nR9 a 0 4k7\n");
  e2e::write_file(w / "lib" / "loop1.inc", ".inc loop2.inc\n");
  e2e::write_file(w / "lib" / "loop2.inc", "\n.include 'loop1.inc'\n");
  // Leads back to the netlist by another spelling of its path. The loop is noticed only if files
  // are compared by where they are and not by how they are named.
  e2e::write_file(w / "lib" / "self.inc", ".include ../circuit.cir\n");
  e2e::write_file(w / "lib" / "sections.lib", ".lib one\nR4 a 0 1\n.endl\n");
  // Makes a chain n0.inc to n20.inc, in which each file includes the next and the last holds R5.
  // Entered at n0, the file n19 is the 20th level and its include of n20 is one too many. Entered
  // at n1, the file n20 is itself the 20th and is still read.
  for (int i = 0; i <= cir::kMaxIncludeDepth; ++i)
    e2e::write_file(
        w / ("n" + std::to_string(i) + ".inc"),
        i < cir::kMaxIncludeDepth ? ".include n" + std::to_string(i + 1) + ".inc\n" : "R5 a 0 1\n");

  const Outcome good = translate(dir, "t\nV1 a 0 1\nR1 a 0 1k\n.include lib/a.inc\n");
  EXPECT_EQ(good.status, cir::kExitWritten) << good.err;
  const std::string legend = e2e::read_file(w / "circuit.legend");
  // R3 comes from the second level of includes. Its 3k appears as the conductance 1/3000 in this
  // form.
  EXPECT_NE(legend.find("aR3\tR3\tconductance\t0.0003333333333333333\t0\t1 0\t1 0\n"),
            std::string::npos)
      << legend;
  EXPECT_EQ(translate(dir, "t\nV1 a 0 1\nR1 a 0 1k\n.include lib/a.inc\n", {"--entries"}).status,
            cir::kExitWritten);
  const std::string entries = e2e::read_file(w / "circuit.legend");
  // The legend of the entries form gives 3000 for the same element, not its reciprocal.
  EXPECT_NE(entries.find("aR3\tR3\tconductance\t3000"), std::string::npos) << entries;

  const std::string file = (w / "circuit.cir").string();
  const struct {
    std::string cards, err;
  } kCases[] = {
      {".include lib/bad.inc\n",
       (w / "lib/bad.inc").string() + ":2: error: bad value '4k7' for R9\n    R9 a 0 4k7\n"},
      {".include lib/loop1.inc\n",
       (w / "lib/loop2.inc").string() +
           ":2: error: a loop of includes: " + (w / "lib/loop1.inc").string() + " -> " +
           (w / "lib/loop2.inc").string() + " -> " + (w / "lib/loop1.inc").string() + "\n"},
      {".include lib/self.inc\n",
       (w / "lib/self.inc").string() +
           ":1: error: a loop of includes: " + (w / "circuit.cir").string() + " -> " +
           (w / "lib/self.inc").string() + " -> " + (w / "circuit.cir").string() + "\n"},
      {".include nowhere.inc\n",
       file + ":3: error: cannot read nowhere.inc: No such file or directory\n"},
      {".include lib\n", file + ":3: error: cannot read lib: not a regular file\n"},
      {".lib lib/sections.lib two\n", file + ":3: error: no section two in the library\n"},
      {".include n0.inc\n", (w / "n19.inc").string() +
                                ":1: error: .include n20.inc: includes nested more than 20 "
                                "deep\n"},
  };
  for (const auto& c : kCases) {
    const Outcome r = translate(dir, "t\nV1 a 0 1\n" + c.cards);
    EXPECT_EQ(r.status, cir::kExitError);
    // Compares just the beginning, as the output goes on with the quoted line in most cases and
    // with the closing "nothing written".
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
  }
  // The library writes the section as "one", so this also shows that section names match without
  // regard to case.
  EXPECT_EQ(translate(dir, "t\nV1 a 0 1\n.lib lib/sections.lib ONE\n").status, cir::kExitWritten);
  EXPECT_EQ(translate(dir, "t\nV1 a 0 1\n.include n1.inc\n").status, cir::kExitWritten)
      << "20 deep";
}

TEST(Cir2mat, FaultsAreReportedAndNothingIsWritten) {
  for (const Fault& f : kFaults)
    for (bool entries : {true, false}) {
      const std::string netlist = f.netlist ? f.netlist : too_many_rows();
      e2e::ScratchDir dir;
      // Both results exist beforehand, so the test can tell files left alone from files removed,
      // emptied or replaced.
      e2e::write_file(dir.work() / "circuit.mat", "earlier\n");
      e2e::write_file(dir.work() / "circuit.legend", "earlier\n");
      const Outcome r =
          translate(dir, netlist,
                    entries ? std::vector<std::string>{"--entries"} : std::vector<std::string>{});
      // A failed check then shows which row of the table and which form it belongs to; 60
      // characters are enough to know the netlist by.
      SCOPED_TRACE(netlist.substr(0, 60) + (entries ? " (entries)" : " (edges)"));
      EXPECT_EQ(r.status, cir::kExitError);
      const std::string file = (dir.work() / "circuit.cir").string();
      // The edge form uses its own message where the row has one and the shared message otherwise.
      const char* message = !entries && f.edges_message ? f.edges_message : f.message;
      std::string want =
          file + (f.line ? ":" + std::to_string(f.line) : "") + ": error: " + message + "\n";
      if (f.line) {
        std::istringstream lines(netlist);
        std::string line;
        // Reads as many lines as the number says, so the last one read is the faulty line. The
        // driver quotes it indented by four spaces and cuts it after 100 characters, so the faulty
        // lines in the table have to be shorter than that.
        for (int i = 0; i < f.line; ++i) std::getline(lines, line);
        want += "    " + line + "\n";
      }
      // Equality of the whole output proves that there is one error and nothing besides.
      EXPECT_EQ(r.err, want + "cir2mat: nothing written\n");
      EXPECT_EQ(e2e::read_file(dir.work() / "circuit.mat"), "earlier\n");
      EXPECT_EQ(e2e::read_file(dir.work() / "circuit.legend"), "earlier\n");
    }
}

// Every fault of the cards is reported, each with its line, in order; the
// reading goes on past each.
TEST(Cir2mat, EveryFaultOfTheCardsIsReported) {
  e2e::ScratchDir dir;
  const Outcome r = translate(dir,
                              "t\nR1 a\nV1 a 0 1\nQ1 c b e\n.subckt s p p\nR1 p 0 1,5\n.ends s\n"
                              ".print v(a)\n.nosuch m d\n");
  EXPECT_EQ(r.status, cir::kExitError);
  const std::string file = (dir.work() / "circuit.cir").string();
  // The order is that of the netlist. The driver prints the recorded faults and then the thrown
  // one under a single heading word, so a user cannot see which of them ended the run.
  EXPECT_EQ(r.err, file +
                       ":2: error: wrong number of nodes for R1 (R name n+ n- value)\n    R1 a\n" +
                       file +
                       ":4: error: unknown element letter 'Q' (Q1); the elements are R C L "
                       "G E F H V I O N K and X\n    Q1 c b e\n" +
                       file + ":5: error: pin p twice in .subckt s\n    .subckt s p p\n" + file +
                       ":6: error: bad value '1,5' for R1\n    R1 p 0 1,5\n" + file +
                       ":9: error: unsupported command .nosuch\n    .nosuch m d\n" +
                       "cir2mat: nothing written\n");
}

// Messages stay in proportion to the netlist: a line is quoted up to 100
// characters, and after 50 messages of a kind the rest are counted.
TEST(Cir2mat, MessagesAreBounded) {
  std::string pins, call, inside;
  for (int i = 1; i <= 150; ++i) {
    pins += " q" + std::to_string(i), call += " p" + std::to_string(i);
    inside += "R" + std::to_string(i) + " q" + std::to_string(i) + " 0 1\n";
  }
  e2e::ScratchDir dir;
  const Outcome warned =
      translate(dir, "t\nX1" + call + " s\n.subckt s" + pins + "\n" + inside + ".ends\n");
  EXPECT_EQ(warned.status, cir::kExitWritten);
  const std::string file = (dir.work() / "circuit.cir").string();
  // X1 is 2 characters, and 98 more of the node list make the 100 that are quoted before the dots.
  const std::string first = file +
                            ":2: warning: node p1 has only one connection (floating)\n    X1" +
                            call.substr(0, 98) + " ...\n";
  EXPECT_EQ(warned.err.substr(0, first.size()), first);
  // 150 warnings less the 50 shown leave 100.
  EXPECT_NE(warned.err.find(file + ": 100 more warnings not shown\n"), std::string::npos);
  // Without the cut, the long call would be repeated in full under each of the 50 warnings.
  EXPECT_LT(warned.err.size(), 50u * 250) << "about 200 bytes per message";

  std::string faults = "t\n";
  for (int i = 1; i <= 60; ++i) faults += "R" + std::to_string(i) + " a\n";
  const Outcome failed = translate(dir, faults);
  EXPECT_EQ(failed.status, cir::kExitError);
  EXPECT_NE(failed.err.find(":51: error: wrong number of nodes for R50"), std::string::npos);
  EXPECT_EQ(failed.err.find("for R51"), std::string::npos);
  EXPECT_NE(failed.err.find(file + ": 10 more errors not shown\ncir2mat: nothing written\n"),
            std::string::npos);
}

TEST(Cir2mat, WarningsDoNotStopTheRun) {
  e2e::ScratchDir dir;
  const Outcome r = translate(dir, "t\nV1 a 0 1\nV2 a 0 2\nR1 a b 1k\n.tran 1n 1u\n");
  EXPECT_EQ(r.status, cir::kExitWritten);
  const std::string file = (dir.work() / "circuit.cir").string();
  EXPECT_EQ(r.err, file +
                       ":5: warning: .tran ignored: the matrix is the same for every analysis\n"
                       "    .tran 1n 1u\n" +
                       file +
                       ":4: warning: node b has only one connection (floating)\n"
                       "    R1 a b 1k\n" +
                       file +
                       ":3: warning: V2 closes a loop of voltage sources (V, E, H, O and N "
                       "outputs)\n"
                       "    V2 a 0 2\n" +
                       file +
                       ": note: no source has an AC value, so each one excites the circuit "
                       "with its value as given: V1, V2\n");
  EXPECT_TRUE(fs::exists(dir.work() / "circuit.mat"));
}

// The most that symexp reads: 1000 lines after the title, comment lines of
// 79 characters, a title of 97. The comment block gives way to the entries.
TEST(Cir2mat, MatrixFileStaysWithinWhatSymexpReads) {
  // A title of 120 characters is over the limit and has to be cut to 97. The node name of 100
  // characters below does the same for the comment lines, as it alone is longer than one may be.
  std::string text = std::string(120, 'T') + "\n";
  for (int i = 1; i <= 120; ++i)
    text +=
        "R" + std::to_string(i) + " n" + std::to_string(i) + " n" + std::to_string(i + 1) + " 1k\n";
  text += "C1 n1 " + std::string(100, 'x') + " 1p\nR0 " + std::string(100, 'x') + " 0 1\n";
  // Elements that write no entry still take a line of the element table.
  for (int i = 1; i <= 300; ++i) text += "Rg" + std::to_string(i) + " 0 0 1\n";
  text += ".print v(n1)\n";
  e2e::ScratchDir dir;
  ASSERT_EQ(translate(dir, text, {"--entries"}).status, cir::kExitWritten);
  std::istringstream lines(e2e::read_file(dir.work() / "circuit.mat"));
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, std::string(97, 'T'));
  int count = 0, entries = 0;
  bool rows_table = false, element_table = false;
  // The title has been taken off already, so count covers the lines after it, which is what the
  // limit of 1000 applies to.
  while (std::getline(lines, line)) {
    ++count;
    EXPECT_LE(line.size(), line[0] == '*' ? 79u : 80u) << line;
    // In this form the matrix entries are the lines that begin with a; right-hand sides begin with
    // b and are not counted here.
    entries += line[0] == 'a';
    rows_table = rows_table || line == "* Rows and columns:";
    element_table = element_table || line == "* Elements and their entries:";
  }
  // 120 resistors between two nodes have 4 entries each, C1 also has 4, and R0 to ground has 1,
  // which makes 485. The resistors with both ends on ground add none. The exact number shows that
  // no entry was dropped to make room.
  EXPECT_EQ(entries, 120 * 4 + 4 + 1);
  EXPECT_LE(count, 1000);
  EXPECT_TRUE(rows_table) << "the row table fits";
  EXPECT_FALSE(element_table) << "the element table does not";
}

// The program itself, as a process: its exit statuses.
TEST(Cir2mat, ProgramExitStatuses) {
  e2e::ScratchDir dir;
  e2e::write_file(dir.work() / "good.cir", "t\nR1 a 0 1\n");
  e2e::write_file(dir.work() / "bad.cir", "t\nQ1 a 0 1\n");
  // The names are relative, and the results are looked for in the scratch directory, so the
  // program has to run there for this test to pass. The statuses are written as plain numbers
  // because they are what a calling shell sees.
  EXPECT_EQ(e2e::run_program(CIR2MAT_BIN, dir, "", {.args = {"good.cir"}}).status, 0);
  EXPECT_EQ(e2e::run_program(CIR2MAT_BIN, dir, "", {.args = {"bad.cir"}}).status, 1);
  EXPECT_EQ(e2e::run_program(CIR2MAT_BIN, dir, "", {.args = {}}).status, 2);
  EXPECT_TRUE(fs::exists(dir.work() / "good.mat"));
  EXPECT_FALSE(fs::exists(dir.work() / "bad.mat"));
}

}  // namespace
