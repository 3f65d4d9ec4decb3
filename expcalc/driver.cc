/*
 * Carries one run from the settings file to the exit status. The header line is copied to the
 * result, the statements after it fill a table, and the entries chosen by the settings are
 * certified, then printed to console and result file together. Certification may read the
 * expression file again from its start, so that file stays open until the values are settled. The
 * result is committed last, so a throw on the way skips that step.
 */
#include "expcalc/driver.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>

#include "expcalc/certify.h"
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
// byte, which would end it as a C string); returns it as read.
std::string copy_header(TextInput& input, std::ostream& file) {
  std::string header = read_line(input, kMaxHeader);
  for (char c : header.substr(0, header.find('\0'))) {
    // Only a line end that was read becomes CR LF; a header cut off at the limit gets none here.
    if (c == '\n') file << '\r';
    file << c;
  }
  return header;
}

// The chosen entries certified; the values to print, one per entry.
std::vector<Bounded> certified_values(const std::vector<Choice>& choices, const CalSettings& s,
                                      std::ifstream& expression, std::size_t first_line_done,
                                      int max_depth, const CertifyOptions& options,
                                      std::ostream& err, bool& all_hold) {
  std::vector<Bounded> values;
  std::vector<std::size_t> numbers;
  for (const Choice& c : choices) {
    // Entries without an identifier are skipped here and in the loop below alike, which keeps
    // values, numbers and certs in step.
    if (!c.ident) continue;
    values.push_back({c.ident->value, c.ident->bound});
    numbers.push_back(c.number);
  }
  auto again = [&](long bits) {
    // A stream in a failed state would ignore the seek, so the state is cleared first.
    expression.clear();
    expression.seekg(0);
    TextInput input{expression.rdbuf()};
    // The header is read past again so that the statements start at the same place and
    // first_line_done still fits.
    read_line(input, kMaxHeader);
    std::vector<Bounded> all = evaluate_precisely(input, bits, {}, first_line_done, max_depth);
    std::vector<Bounded> picked;
    // Entry numbers count from 1: number 3 takes all[2].
    for (std::size_t n : numbers) picked.push_back(all[n - 1]);
    return picked;
  };
  std::vector<Certified> certs = certify(values, s.precision, again, options.most_bits);
  all_hold = true;
  std::vector<Bounded> out;
  std::size_t k = 0;
  for (const Choice& c : choices) {
    if (!c.ident) continue;
    const Certified& cert = certs[k++];
    if (!cert.holds) {
      all_hold = false;
      err << uncertified_note(c.ident->name, cert, s.precision);
    }
    out.push_back(cert.value);
  }
  return out;
}

}  // namespace

std::string time_line(platform::TimeOfDay t) {
  char buf[128];
  // Two-digit padding makes 10 hundredths of a second print as 00.10.
  std::snprintf(buf, sizeof buf, "\n\n Время вычислений = %02d час. %02d мин. %02d.%02d сек \n",
                t.hour, t.minute, t.second, t.hundredth);
  return buf;
}

int run_expcalc(int max_depth, const std::optional<std::string>& given,
                const CertifyOptions& options, std::ostream& err) {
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
  std::size_t first_line_done = lines_after_header(copy_header(input, files->result));
  // The clock starts after the prompt, so time spent typing a name is not counted.
  platform::TimeOfDay start = platform::time_of_day();
  bool all_hold = true;
  {
    IdentTable table;
    read_statements(input, table, std::cout, max_depth, first_line_done);
    TextInput setup{setup_file.rdbuf()};
    CalSettings s = read_settings(setup, std::cout);
    setup_file.close();
    std::vector<Choice> choices = choose(table, s);
    std::vector<Bounded> values = certified_values(choices, s, files->expression, first_line_done,
                                                   max_depth, options, err, all_hold);
    files->expression.close();
    print_choices(out, choices, values, s, options.show_bounds);
  }
  // The result takes its name only once all of it is written.
  commit_result(*files);
  platform::TimeOfDay end = platform::time_of_day();
  std::cout << time_line(platform::elapsed(start, end));
  return all_hold ? 0 : kUncertifiedStatus;
}

}  // namespace calc
