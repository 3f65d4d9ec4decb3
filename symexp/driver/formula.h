// The expression sections of a result file read back as a graph of sums,
// products and names: what the powers-of-s stage (powers.h) takes apart.
// It reads exactly what the expansion writes: statements `name=text;` whose
// texts are sums of signed products of names, `1` and parenthesised groups,
// the numerators as `(text)/det`, the shared mode's statements `s<k>` and
// their uses as names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sym {

// A use of a node, with its sign.
struct FormulaPart {
  std::int32_t node = 0;
  bool negative = false;
};

struct FormulaNode {
  enum class Kind : std::uint8_t { kName, kOne, kZero, kSum, kProduct };
  Kind kind = Kind::kZero;
  std::string name;                // kName
  std::vector<FormulaPart> parts;  // kSum: signed terms; kProduct: factors, all positive
};

// One section of the result: the determinant ("det") or the numerator of
// an unknown (its name), with the node of its expression.
struct FormulaSection {
  std::string name;
  std::int32_t root = 0;
};

// Every node refers only to nodes before it. A use of a shared statement is
// the statement's node itself, so a node may have several users.
struct Formula {
  std::vector<FormulaNode> nodes;
  std::vector<FormulaSection> sections;
};

// Reads the sections (and shared statements) of a result text, as the
// expansion wrote them from the start of their first section on: line ends
// and blanks are skipped. Throws platform::Fatal (status 1) on a text that
// is not of this form, which is a fault of the program, not of its input.
Formula read_formula(std::string_view text);

}  // namespace sym
