// The shortcuts of the realisation change no byte: random matrix files,
// with parallel and ideal entries, analysed under several setup.sym files
// with every shortcut on and with all of them off give the same result file
// and the same console text.
#include "symexp/graph/shortcuts.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "symexp/driver/analyzer.h"

namespace {

using sym::Shortcuts;

// The four records of a setup.sym file: threshold and tolerance of the
// splits at five, four, three and two nodes.
const char* const kSetups[] = {
    "5\n0 0\n4\n0 0\n3\n0 0\n2\n0 0\n",
    "5\n0 0\n4\n0 0\n3\n0 0\n2\n2 0.4\n",
    "5\n0 0\n4\n0 0\n3\n3 0.3\n2\n2 0.4\n",
    "5\n5 0.3\n4\n4 0.3\n3\n3 0.3\n2\n2 0.4\n",
    "5\n-1 0.5\n4\n-1 0.5\n3\n-1 0.5\n2\n-1 0.5\n",
    "5\n3 0.2\n4\n2 0.1\n3\n-2 0.25\n2\n1 0.5\n",
};

// A random sparse matrix of n rows, each position taken with a chance of
// 25 % up to most_density %: entries (some of them parallel, at a
// position taken twice), a few ideal entries, right-hand-side entries, the
// determinant and one or two unknowns.
std::string random_matrix(std::mt19937& rng, int n, int most_density = 75) {
  auto pick = [&](int below) { return static_cast<int>(rng() % static_cast<unsigned>(below)); };
  const int density = 25 + pick(most_density - 24);
  std::string text = "random\n";
  int k = 0;
  auto line = [&](char kind, int i, int j) {
    text += kind + std::to_string(k++) + " " + std::to_string(i) + " " +
            std::to_string(j) + " " + std::to_string(1 + pick(9)) + "\n";
  };
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      if (pick(100) >= density) continue;
      line('a', i, j);
      if (pick(10) == 0) line('a', i, j);
    }
  for (int ideal = pick(3); ideal > 0; --ideal) line('n', 1 + pick(n), 1 + pick(n));
  for (int b = 1 + pick(3); b > 0; --b)
    text += "b" + std::to_string(k++) + " " + std::to_string(1 + pick(n)) + " 1\n";
  text += ".d\n";
  for (int x = 1 + pick(2); x > 0; --x) text += ".x" + std::to_string(1 + pick(n)) + " " +
                                               std::to_string(1 + pick(n)) + "\n";
  return text + ".e\n";
}

using sym::Analysis;
using sym::analyze;

TEST(Shortcuts, SameBytesOnAndOff) {
  std::mt19937 rng(2026);
  int written = 0;
  for (int round = 0; round < 2000; ++round) {
    const std::string matrix = random_matrix(rng, 2 + static_cast<int>(rng() % 7), 65);
    const std::string setup = kSetups[round % std::size(kSetups)];
    const Analysis on = analyze(setup, matrix, Shortcuts{});
    const Analysis off = analyze(setup, matrix, Shortcuts::none());
    ASSERT_EQ(on.out, off.out) << "setup.sym:\n" << setup << "matrix:\n" << matrix;
    ASSERT_EQ(on.console, off.console) << "setup.sym:\n" << setup << "matrix:\n" << matrix;
    written += on.out.find("det=") != std::string::npos;
  }
  EXPECT_EQ(written, 2000);
}

// A remainder whose own pass of `simply` forces an element is offered to
// the node reductions again: here `degener` takes aG, forced by that pass.
TEST(Shortcuts, RemainderForcedByItsOwnPassIsReducedAgain) {
  const std::string matrix =
      "constructed\naF 5 3 1\naA 1 3 1\naA2 6 2 1\naF2 6 4 1\naB 5 1 1\naH 2 4 1\n"
      "aG 2 1 1\naP 3 5 1\naQ 3 6 1\naR 4 5 1\naS 4 6 1\nn 1 2 1\n.d\n.e\n";
  const std::string want = "\r\ndet= \r\n (-aG*aF2*(aF*(aS*aP-aQ*aR)));";
  for (const Shortcuts& use : {Shortcuts{}, Shortcuts::none()}) {
    const std::string out = analyze(kSetups[0], matrix, use).out;
    EXPECT_NE(out.find(want), std::string::npos) << out;
  }
}

// Each shortcut alone off, on larger tables, where the searches and the
// stream's window have more to do.
TEST(Shortcuts, EachOffAloneOnLargerTables) {
  const Shortcuts each[] = {
      {false, true, true, true, true}, {true, false, true, true, true},
      {true, true, false, true, true}, {true, true, true, false, true},
      {true, true, true, true, false},
  };
  std::mt19937 rng(12);
  for (int round = 0; round < 80; ++round) {
    const std::string matrix = random_matrix(rng, 8 + static_cast<int>(rng() % 3), 40);
    const std::string setup = kSetups[round % std::size(kSetups)];
    const Analysis on = analyze(setup, matrix, Shortcuts{});
    for (const Shortcuts& use : each)
      ASSERT_EQ(on.out, analyze(setup, matrix, use).out) << "matrix:\n" << matrix;
  }
}

}  // namespace
