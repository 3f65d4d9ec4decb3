#include "cir2mat/topology.h"

#include <gtest/gtest.h>

#include "cir2mat/netlist_reader.h"
#include "cir2mat/subcircuits.h"

namespace {

std::vector<std::string> warnings(const std::string& cards) {
  cir::Remarks remarks;
  const cir::Circuit c =
      cir::expand_subcircuits(cir::read_netlist(cir::read_cards("title\n" + cards), remarks));
  cir::check_topology(c, remarks);
  std::vector<std::string> texts;
  for (const cir::Diagnostic& d : remarks.warnings)
    texts.push_back(std::to_string(d.line) + ": " + d.message);
  return texts;
}

using Texts = std::vector<std::string>;

TEST(CheckTopology, SoundCircuitsPassQuietly) {
  EXPECT_EQ(warnings("V1 in 0 1\nR1 in out 1k\nC1 out 0 1n\nO1 x out x\nRl x 0 1k\n"), Texts{});
}

TEST(CheckTopology, FloatingNodes) {
  EXPECT_EQ(warnings("V1 in 0 1\nR1 in a 1k\nR2 in 0 1k\n"),
            (Texts{"3: node a has only one connection (floating)"}));
}

TEST(CheckTopology, LoopsOfVoltageSources) {
  EXPECT_EQ(warnings("V1 a 0 1\nE1 b a a 0 2\nV2 b 0 1\nR1 a b 1k\n"),
            (Texts{"4: V2 closes a loop of voltage sources (V, E, H, O and N outputs)"}));
  // O1 already holds b against ground, so O2, which drives b again, closes the loop.
  EXPECT_EQ(warnings("V1 a 0 1\nR1 a b 1k\nO1 b a b\nO2 b 0 a\n"),
            (Texts{"5: O2 closes a loop of voltage sources (V, E, H, O and N outputs)"}));
}

// R1 joins a with b and R2 joins c with d, which makes two groups; e is not reported because the
// output of E1 ties it to ground.
TEST(CheckTopology, NodesWithoutADcPath) {
  // Capacitors, current sources and control inputs carry no direct current.
  EXPECT_EQ(warnings("V1 in 0 1\nC1 in a 1n\nR1 a b 1k\nG1 b 0 a 0 1m\nC2 b 0 1n\n"
                     "I1 0 c 1m\nR2 c d 1k\nC3 d 0 1n\nE1 e 0 c 0 1\nR3 e 0 1k\n"),
            (Texts{"3: nodes a, b have no DC path to ground",
                   "7: nodes c, d have no DC path to ground"}));
}

}  // namespace
