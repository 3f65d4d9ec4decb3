/*
 * Runs short netlists through read_cards and read_netlist and checks what comes back before any
 * subcircuit is expanded. Elements are compared as text: show() flattens a definition to one line
 * per card, so a wrong node, reference or value appears in a single string comparison. Nesting,
 * print and tf requests and remarks are checked field by field.
 */
#include "cir2mat/netlist_reader.h"

#include <gtest/gtest.h>

namespace {

// Without a Remarks from the caller, warnings and notes go to a local that dies here; a faulty
// card still surfaces, as the NetlistError that read_netlist throws.
cir::Netlist read(const std::string& text, cir::Remarks* remarks = nullptr) {
  cir::Remarks ignored;
  return cir::read_netlist(cir::read_cards(text), remarks ? *remarks : ignored);
}

// name letter nodes... [reference] [=value], one element per line.
std::string show(const cir::Definition& d) {
  std::string text;
  for (const cir::ElementCard& e : d.elements) {
    text += e.name + " " + e.letter;
    for (const std::string& n : e.nodes) text += " " + n;
    if (!e.reference.empty()) text += " [" + e.reference + "]";
    // Six fixed decimals: 1m shows as 0.001000, but a value under half a millionth would show as
    // 0.000000.
    if (e.value) text += " =" + std::to_string(static_cast<double>(*e.value));
    if (e.ac)
      text += " ac " + std::to_string(static_cast<double>(e.ac->real())) + " " +
              std::to_string(static_cast<double>(e.ac->imag()));
    text += "\n";
  }
  return text;
}

// A bare AC means magnitude 1 and phase 0, a waveform such as sin(0 1 1k) leaves no value behind,
// and the last word of an X card is its reference, so Xempty has no nodes.
TEST(ReadNetlist, EveryElementForm) {
  const cir::Netlist n = read(
      "title\n"
      "r1 a b 1k\n"
      "C1 a 0\n"
      "L1 a b 1m\n"
      "G1 a b c d 2m\n"
      "e1 a b c d\n"
      "F1 a b Vx 3\n"
      "H1 a b Vx\n"
      "V1 a 0 DC 5 AC 2 0\n"
      "V2 a 0 sin(0 1 1k)\n"
      "V3 a 0 dc 1 pulse 0 1\n"
      "I1 a 0 1m\n"
      "I2 a 0 AC\n"
      "O1 out p n\n"
      "N1 a b c d\n"
      "X1 a b amp\n"
      "Xempty amp\n");
  EXPECT_EQ(show(n.definitions[0]),
            "r1 R a b =1000.000000\n"
            "C1 C a 0\n"
            "L1 L a b =0.001000\n"
            "G1 G a b c d =0.002000\n"
            "e1 E a b c d\n"
            "F1 F a b [Vx] =3.000000\n"
            "H1 H a b [Vx]\n"
            "V1 V a 0 =5.000000 ac 2.000000 0.000000\n"
            "V2 V a 0\n"
            "V3 V a 0 =1.000000\n"
            "I1 I a 0 =0.001000\n"
            "I2 I a 0 ac 1.000000 0.000000\n"
            "O1 O out p n\n"
            "N1 N a b c d\n"
            "X1 X a b [amp]\n"
            "Xempty X [amp]\n");
}

// Definitions are numbered in the order their .subckt cards open, 0 being the main circuit, so
// inner is 2 and its parent is 1.
TEST(ReadNetlist, SubcircuitsNestAndRequestsName) {
  cir::Remarks remarks;
  const cir::Netlist n = read(
      "title\n"
      ".SUBCKT outer p q\n"
      "R1 p q 1\n"
      ".subckt inner x\n"
      "R1 x 0 2\n"
      ".ends inner\n"
      "X1 p inner\n"
      ".ends\n"
      ".ac dec 10 1 1meg\n"
      ".control\nrun\nplot v(out)\n.endc\n"
      ".print ac v(out) i( Vin ) v(X1.m)\n"
      ".tf V(out) Vin\n",
      &remarks);
  ASSERT_EQ(n.definitions.size(), 3u);
  EXPECT_EQ(n.definitions[1].name, "outer");
  EXPECT_EQ(n.definitions[1].parent, 0);
  EXPECT_EQ(n.definitions[1].pins, (std::vector<std::string>{"p", "q"}));
  EXPECT_EQ(n.definitions[2].parent, 1);
  EXPECT_EQ(show(n.definitions[1]), "R1 R p q =1.000000\nX1 X p [inner]\n");
  ASSERT_EQ(n.prints.size(), 3u);
  EXPECT_FALSE(n.prints[0].current);
  EXPECT_EQ(n.prints[0].name, "out");
  EXPECT_TRUE(n.prints[1].current);
  EXPECT_EQ(n.prints[1].name, "Vin");
  EXPECT_EQ(n.prints[2].name, "X1.m");
  ASSERT_TRUE(n.tf_output.has_value());
  EXPECT_EQ(n.tf_output->name, "out");
  EXPECT_EQ(n.tf_source, "Vin");
  ASSERT_EQ(remarks.warnings.size(), 2u);
  EXPECT_EQ(remarks.warnings[0].line, 9);
  EXPECT_EQ(remarks.warnings[0].message, ".ac ignored: the matrix is the same for every analysis");
  EXPECT_EQ(remarks.warnings[1].message, ".control block ignored");
}

// Each request is one token or more (i( Vin )); a fault names the token.
TEST(ReadNetlist, RequestsAreReadTokenByToken) {
  cir::Remarks remarks;
  const cir::Netlist n =
      read("t\n.print ac vdb(out) vp(out) i( Vin ) v(a)\n.tf v(b ) Vin\n", &remarks);
  ASSERT_EQ(n.prints.size(), 4u);
  EXPECT_EQ(n.prints[0].name, "out");
  EXPECT_FALSE(n.prints[1].current);
  EXPECT_EQ(n.prints[2].name, "Vin");
  EXPECT_EQ(n.tf_output->name, "b");
  ASSERT_EQ(remarks.notes.size(), 2u);
  EXPECT_EQ(remarks.notes[0].message,
            "vdb(out) is taken as v(out): the unknown is the complex value");
  try {
    read("t\n.print ac v(out) mag(out) v(b)\n");
    // Reached only if the bad token was accepted, since read() throws otherwise.
    ADD_FAILURE() << "mag(out) taken";
  } catch (const cir::NetlistError& e) {
    EXPECT_EQ(e.message, "'mag(out)': the unknowns are v(node) and i(source)");
  }
}

}  // namespace
