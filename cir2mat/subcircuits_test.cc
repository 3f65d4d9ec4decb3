/*
 * Expands small netlists with subcircuit calls and checks the flat circuit that results. Text goes
 * through read_cards, read_netlist and expand_subcircuits, and the circuit is then turned back
 * into text, so that names, nodes and controls of a whole expansion are compared as one string.
 * The remaining cases cover where a definition can be seen from and how deep calls may nest, with
 * NetlistError expected beyond those bounds.
 */
#include "cir2mat/subcircuits.h"

#include <gtest/gtest.h>

#include "cir2mat/diagnostic.h"
#include "cir2mat/netlist_reader.h"

namespace {

cir::Circuit expand(const std::string& text) {
  cir::Remarks remarks;
  return cir::expand_subcircuits(cir::read_netlist(cir::read_cards(text), remarks));
}

// name: node names, one element per line.
std::string show(const cir::Circuit& c) {
  std::string text;
  for (const cir::Element& e : c.elements) {
    text += e.name + ":";
    for (int n : e.nodes) text += " " + c.node_names[n];
    // control is an index into c.elements, negative for an element that has none.
    if (e.control >= 0) text += " [" + c.elements[e.control].name + "]";
    text += "\n";
  }
  return text;
}

// OUT and out, m and M, Vs and vs must each come out as one name in the spelling met first, and
// gnd as 0. Each F1 must find the Vs of its own call.
TEST(ExpandSubcircuits, TwoDeepWithHierarchicalNamesAndLocalControls) {
  const cir::Circuit c = expand(
      "two deep\n"
      "V1 in 0 1\n"
      "X1 in OUT stage\n"
      "Rl out gnd 1k\n"
      ".subckt stage a b\n"
      "XA a m half\n"
      "XB M b half\n"
      ".ends\n"
      ".subckt half p q\n"
      "Vs p t 0\n"
      "F1 q 0 vs 2\n"
      "R1 t q 1k\n"
      ".ends\n");
  EXPECT_EQ(show(c),
            "V1: in 0\n"
            "X1.XA.Vs: in X1.XA.t\n"
            "X1.XA.F1: X1.m 0 [X1.XA.Vs]\n"
            "X1.XA.R1: X1.XA.t X1.m\n"
            "X1.XB.Vs: X1.m X1.XB.t\n"
            "X1.XB.F1: OUT 0 [X1.XB.Vs]\n"
            "X1.XB.R1: X1.XB.t OUT\n"
            "Rl: OUT 0\n");
  // Nodes in the order they first appear; names as first written.
  EXPECT_EQ(c.node_names,
            (std::vector<std::string>{"0", "in", "OUT", "X1.m", "X1.XA.t", "X1.XB.t"}));
}

TEST(ExpandSubcircuits, DefinitionsAreLocalToWhereTheyAreWritten) {
  const char* inner =
      "t\n"
      ".subckt outer p\n"
      ".subckt inner x\n"
      "R1 x 0 1\n"
      ".ends\n"
      "X1 p inner\n"
      ".ends\n";
  EXPECT_EQ(show(expand(std::string(inner) + "X1 a outer\n")), "X1.X1.R1: a 0\n");
  // inner is written inside outer, so a call from the main circuit does not find it.
  EXPECT_THROW(expand(std::string(inner) + "X2 a inner\n"), cir::NetlistError);
}

// Definitions d1 ... dN, each calling the next, the last holding a
// resistor: a call from the main circuit nests N deep.
std::string nested(int depth) {
  std::string text = "deep\nX1 a d1\n";
  for (int i = 1; i <= depth; ++i) {
    text += ".subckt d" + std::to_string(i) + " p\n";
    text += i < depth ? "X1 p d" + std::to_string(i + 1) + "\n" : "R1 p 0 1\n";
    text += ".ends\n";
  }
  return text;
}

TEST(ExpandSubcircuits, CallsNestAsDeepAsTheLimitAndNoDeeper) {
  const cir::Circuit c = expand(nested(cir::kMaxDepth));
  ASSERT_EQ(c.elements.size(), 1u);
  // 100 calls give three characters each and R1 two more: 302.
  EXPECT_EQ(c.elements[0].name.size(), 3u * cir::kMaxDepth + 2) << "X1. per call, R1";
  try {
    expand(nested(cir::kMaxDepth + 1));
    ADD_FAILURE() << "a call 101 deep was taken";
  } catch (const cir::NetlistError& e) {
    EXPECT_EQ(e.message, "subcircuits called more than 100 deep");
  }
}

}  // namespace
