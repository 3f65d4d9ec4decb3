// The shortcuts of the realisation change no byte: random matrix files,
// with parallel and ideal entries or with elements and nullors, analysed
// under several setup.sym files with every shortcut on and with all of them
// off give the same result file and the same console text.
#include "symexp/graph/shortcuts.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "symexp/driver/analyzer.h"
#include "symexp/testing/tables.h"

namespace {

using sym::Shortcuts;

using sym::testing::random_matrix_file;
using sym::testing::setup_files;

using sym::Analysis;
using sym::analyze;

TEST(Shortcuts, SameBytesOnAndOff) {
  std::mt19937 rng(2026);
  int written = 0;
  for (int round = 0; round < 2000; ++round) {
    const std::string matrix = random_matrix_file(rng, 2 + static_cast<int>(rng() % 7), 65);
    const std::string setup = setup_files()[round % setup_files().size()];
    const Analysis on = analyze(setup, matrix, Shortcuts{});
    const Analysis off = analyze(setup, matrix, Shortcuts::none());
    ASSERT_EQ(on.out, off.out) << "setup.sym:\n" << setup << "matrix:\n" << matrix;
    ASSERT_EQ(on.console, off.console) << "setup.sym:\n" << setup << "matrix:\n" << matrix;
    written += on.out.find("det=") != std::string::npos;
  }
  EXPECT_EQ(written, 2000);
}

// The same on files of elements with four ends, nullors and sources between
// two rows, in tree mode and in the shared mode.
TEST(Shortcuts, SameBytesOnAndOffForElements) {
  std::mt19937 rng(1919);
  sym::Mode shared;
  shared.shared = true;
  for (int round = 0; round < 1500; ++round) {
    const std::string matrix =
        sym::testing::random_element_file(rng, 2 + static_cast<int>(rng() % 6)).text;
    const std::string setup = setup_files()[round % setup_files().size()];
    for (const sym::Mode& mode : {sym::Mode{}, shared}) {
      const Analysis on = analyze(setup, matrix, Shortcuts{}, mode);
      const Analysis off = analyze(setup, matrix, Shortcuts::none(), mode);
      ASSERT_EQ(on.out, off.out) << "setup.sym:\n" << setup << "matrix:\n" << matrix;
      ASSERT_EQ(on.console, off.console) << "setup.sym:\n" << setup << "matrix:\n" << matrix;
    }
  }
}

// A remainder whose own pass of `simply` forces an element is offered to
// the node reductions again: here `degener` takes aG, forced by that pass.
TEST(Shortcuts, RemainderForcedByItsOwnPassIsReducedAgain) {
  const std::string matrix =
      "constructed\naF 5 3 1\naA 1 3 1\naA2 6 2 1\naF2 6 4 1\naB 5 1 1\naH 2 4 1\n"
      "aG 2 1 1\naP 3 5 1\naQ 3 6 1\naR 4 5 1\naS 4 6 1\nn 1 2 1\n.d\n.e\n";
  const std::string want = "\r\ndet= \r\n (-aG*aF2*(aF*(aS*aP-aQ*aR)));";
  for (const Shortcuts& use : {Shortcuts{}, Shortcuts::none()}) {
    const std::string out = analyze(setup_files()[0], matrix, use).out;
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
    const std::string matrix = random_matrix_file(rng, 8 + static_cast<int>(rng() % 3), 40);
    const std::string setup = setup_files()[round % setup_files().size()];
    const Analysis on = analyze(setup, matrix, Shortcuts{});
    for (const Shortcuts& use : each)
      ASSERT_EQ(on.out, analyze(setup, matrix, use).out) << "matrix:\n" << matrix;
  }
}

}  // namespace
