// The matrix description reader: turns a .mat text into the master element
// table, the right-hand-side and unknown lists and the determinant request,
// writing the header and the value lines of the result file as it goes.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "symexp/graph/element.h"

namespace sym {

struct RhsEntry {
  NodeChar row = kDatum;
  std::string name;  // "b" + name token
};

struct UnknownEntry {
  NodeChar column = kDatum;
  std::string name;  // "x" + name token
};

struct MatrixDescription {
  Table master;
  std::vector<RhsEntry> rhs;
  std::vector<UnknownEntry> unknowns;
  bool determinant = false;
};

// Capacities of a description.
constexpr std::size_t kMaxElements = 500;
constexpr std::size_t kMaxListEntries = 200;
constexpr int kMaxLines = 1000;
constexpr int kMaxNode = 190;
constexpr std::size_t kMaxNameToken = 9;

// Reads the raw bytes of a matrix file. file_name is the name as typed, for
// messages. The header and value lines go to out (CR LF line ends). Throws
// platform::Fatal on a line it cannot accept; what was written stays.
MatrixDescription read_matrix(std::string_view raw, const std::string& file_name,
                              std::FILE* out);

}  // namespace sym
