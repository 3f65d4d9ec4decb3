// The matrix description reader: turns a .mat text into the master element
// table, the right-hand-side and unknown lists and the determinant request,
// writing the header and the value lines of the result file as it goes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "symexp/graph/element.h"

namespace sym {

// A right-hand-side source between two rows: b[row] += value and
// b[row_b] -= value (a `b` line leaves row_b at the datum, which no row is).
struct RhsEntry {
  NodeChar row = kDatum;
  std::string name;  // "b" + name token
  NodeChar row_b = kDatum;
};

struct UnknownEntry {
  NodeChar column = kDatum;
  std::string name;  // "x" + name token
};

// The line kind that gave an element of the master table. Entries (`a`, `n`)
// have one end of each edge at the datum; elements (`g`) and nullors (`o`)
// have four ends of their own.
enum class Origin : std::uint8_t { kEntry, kIdealEntry, kElement, kNullor };

// What the master table does not hold of an element: its line kind and its
// power of s (C is 1; L, entered as 1/L, is -1; everything else 0).
struct ElementSource {
  Origin origin = Origin::kEntry;
  std::int8_t power = 0;
};

struct MatrixDescription {
  Table master;
  // By the index of the element in master, one each.
  std::vector<ElementSource> sources;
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
// The powers of s an element may carry.
constexpr int kMaxPower = 9;

// Reads the raw bytes of a matrix file. file_name is the name as typed, for
// messages. The header and value lines go to out (CR LF line ends). Throws
// platform::Fatal (status 1) on a line it cannot accept, with a message that
// names the file and the line (counted from the title as line 1) and ends
// in a line end.
MatrixDescription read_matrix(std::string_view raw, const std::string& file_name, std::FILE* out);

// True for a value token in decimal syntax, whole: an optional sign, digits
// with an optional point (at least one digit), an optional exponent.
bool is_decimal_number(const std::string& token);

// Significant digits of a value line: at least six, as "%Lg" prints them,
// and as many more as it takes to read back the value stored; 21 always do.
constexpr int kValueDigits = 6;
constexpr int kExactDigits = 21;

// A value as its value line shows it: "%.*Lg" with the fewest digits from
// kValueDigits on that read back as the same long double.
std::string value_text(long double v);

}  // namespace sym
