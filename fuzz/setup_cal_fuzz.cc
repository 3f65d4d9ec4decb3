// Fuzz target: the setup.cal reader on arbitrary bytes, with the printing it
// steers, over a small table of real, complex, infinite and undefined values.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>

#include "expcalc/ident_table.h"
#include "expcalc/printing.h"
#include "expcalc/text_input.h"

namespace {

calc::IdentTable make_table() {
  const long double inf = std::numeric_limits<long double>::infinity();
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  const struct {
    const char* name;
    calc::Complex value;
  } entries[] = {
      {"a1", {2.5L, 0}},   {"x1", {1, 2}},      {"x2", {-1, -1e300L}}, {"x3", {0, 3}},
      {"det", {inf, nan}}, {"", {-0.0L, -nan}}, {"x1", {1e-4000L, 1}}, {"x4", {nan, -inf}},
  };
  calc::IdentTable table;
  std::ostringstream ignored;
  for (const auto& e : entries) {
    calc::tabgrow(table, ignored);
    calc::define(table, e.name, e.value);
  }
  return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const calc::IdentTable table = make_table();
  std::stringbuf setup{std::string(reinterpret_cast<const char*>(data), size), std::ios::in};
  calc::TextInput input{&setup};
  std::ostringstream console;
  std::ostringstream file;
  calc::Output out{&console, &file};
  calc::results(input, table, out);
  return 0;
}
