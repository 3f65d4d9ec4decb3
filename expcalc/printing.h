// Printing of the results: the chosen entries of the identifier table in
// rectangular form, polar form or both, to the console and, with CR LF line
// ends, identically to the result file.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "expcalc/bounded.h"
#include "expcalc/complex.h"
#include "expcalc/ident_table.h"
#include "expcalc/settings.h"
#include "expcalc/text_input.h"

namespace calc {

// The console and the result file; every piece goes to both.
struct Output {
  std::ostream* console = nullptr;
  std::ostream* file = nullptr;
};

// Writes text to the console, and to the file with "\n" as CR LF.
void emit(Output& out, std::string_view text);

// v in exponent notation with precision digits after the point. Infinite
// and undefined values print as the C library prints them ("inf", "-inf",
// "nan", "-nan") in the same place.
std::string number_text(long double v, int precision);

// The text after "name=": a real value alone; else the rectangular form
// (notation not 1) and the polar form (notation not 0; with a real part of
// 0 only when the rectangular form is not there, so that notation 1 shows
// 0 + j2 as 2 * exp(j* pi/2)). An undefined (NaN) imaginary part is neither
// positive nor negative, so only the polar form shows it; under notation 0,
// where that form is not printed, the rectangular form shows it with the
// sign its sign bit gives.
std::string value_text(Complex v, int precision, int notation);

// Prints one entry: a line end, the name, '=' and the value text.
void printval(Output& out, const std::string& name, Complex v, const CalSettings& s);

// The text that --bounds puts after a value's text: "  +- " and the bound
// of the real part, and for a complex value " +- " and that of the imaginary
// part with a j, each with two digits after the point.
std::string bound_text(const Bounded& b);

// One entry that the settings ask for, in the order of printing: an entry of
// the table, or a name of the print list that the table does not define.
struct Choice {
  const Ident* ident = nullptr;
  std::size_t number = 0;  // of the entry
  std::string missing;
};

// The entries the settings print (`results`): the last lastcount ones, or
// those of the print list.
std::vector<Choice> choose(const IdentTable& table, const CalSettings& s);

// Prints the choices, the entries with the given values (one per entry, in
// order), a missing name with its message on the console only. With
// show_bounds, every value's bound follows its text.
void print_choices(Output& out, const std::vector<Choice>& choices,
                   const std::vector<Bounded>& values, const CalSettings& s, bool show_bounds);

// Reads the settings from setup.cal and prints the chosen entries with
// their values as evaluated.
void results(TextInput& setup, const IdentTable& table, Output& out);

// The console message for a name of the print list that is not defined.
std::string not_found(std::string_view name);

}  // namespace calc
