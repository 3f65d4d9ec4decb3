// Fuzz target: a whole expcalc evaluation of arbitrary bytes. The input is a
// setup.cal text, a NUL byte, and an expression file; without a NUL byte all
// of it is the expression file, printed in both forms to the last entry.
// The run goes as in the program: the header line is copied, every statement
// evaluated into the table, the chosen entries printed.
#include <cstddef>
#include <cstdint>
#include <new>
#include <sstream>
#include <string>
#include <string_view>

#include "expcalc/ident_table.h"
#include "expcalc/printing.h"
#include "expcalc/reader.h"
#include "expcalc/text_input.h"
#include "platform/big_stack.h"
#include "platform/fatal.h"

namespace {

constexpr std::string_view kPrintAll = "[precision]\n7\n[notation]\n2\n[lastcount]\n30\n";

// The memory measure is the machine's; a fixed amount keeps runs repeatable.
std::uint64_t plenty() { return std::uint64_t{1} << 30; }

void evaluate(std::string_view setup_text, std::string_view expression_text) {
  std::stringbuf expression{std::string(expression_text), std::ios::in};
  std::stringbuf setup{std::string(setup_text), std::ios::in};
  std::ostringstream console;
  std::ostringstream file;
  calc::TextInput input{&expression};
  file << calc::read_line(input, 99);
  calc::IdentTable table;
  table.free_memory = plenty;
  calc::Reader r;
  r.input = input;
  r.table = &table;
  r.console = &console;
  calc::tabgrow(table, console);
  calc::nextline(r);
  calc::statements(r);
  calc::TextInput settings{&setup};
  calc::Output out{&console, &file};
  calc::results(settings, table, out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view setup = kPrintAll;
  std::string_view expression = input;
  if (std::size_t nul = input.find('\0'); nul != std::string_view::npos) {
    setup = input.substr(0, nul);
    expression = input.substr(nul + 1);
  }
  platform::run_with_stack(calc::kEvaluatorStack, [&] {
    try {
      evaluate(setup, expression);
    } catch (const platform::Fatal&) {
    }
    return 0;
  });
  return 0;
}
