#include "expcalc/driver.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>

#include "expcalc/ident_table.h"
#include "expcalc/printing.h"
#include "expcalc/prompt.h"
#include "expcalc/reader.h"
#include "expcalc/text_input.h"
#include "platform/fatal.h"
#include "platform/templates.h"

namespace calc {
namespace {

// Copies the first line of the expression file unchanged (up to a NUL
// byte, which would end it as a C string).
void copy_header(TextInput& input, std::ostream& file) {
  std::string header = read_line(input, kMaxHeader);
  for (char c : header.substr(0, header.find('\0'))) {
    if (c == '\n') file << '\r';
    file << c;
  }
}

}  // namespace

std::string time_line(platform::TimeOfDay t) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "\n\n Время вычислений = %02d час. %02d мин. %02d.%02d сек \n",
                t.hour, t.minute, t.second, t.hundredth);
  return buf;
}

int run_expcalc(int max_depth, const std::optional<std::string>& given) {
  std::ifstream setup_file("setup.cal", std::ios::binary);
  if (!setup_file.is_open()) {
    throw platform::Fatal{std::string("\n    Cannot open setup.cal file!") +
                              (given ? platform::template_hint("setup.cal") : ""),
                          1};
  }
  auto files = std::make_unique<Files>();
  open_files(*files, std::cout, given);
  Output out{&std::cout, &files->result};
  TextInput input{files->expression.rdbuf()};
  copy_header(input, files->result);
  platform::TimeOfDay start = platform::time_of_day();
  {
    IdentTable table;
    read_statements(input, table, std::cout, max_depth);
    files->expression.close();
    TextInput setup{setup_file.rdbuf()};
    results(setup, table, out);
    setup_file.close();
  }
  // The result takes its name only once all of it is written.
  commit_result(*files);
  platform::TimeOfDay end = platform::time_of_day();
  std::cout << time_line(platform::elapsed(start, end));
  return 0;
}

}  // namespace calc
