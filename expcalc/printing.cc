#include "expcalc/printing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace calc {

void emit(Output& out, std::string_view text) {
  *out.console << text;
  for (char c : text) {
    if (c == '\n') *out.file << '\r';
    *out.file << c;
  }
}

std::string number_text(long double v, int precision) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*Le", precision, v);
  return buf;
}

namespace {

// The pieces one after the other. (Built by appending: GCC 12 warns wrongly
// about a string put in front of another.)
std::string cat(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (std::string_view p : pieces) text.append(p);
  return text;
}

}  // namespace

std::string value_text(Complex v, int precision, int notation) {
  auto num = [precision](long double x) { return number_text(x, precision); };
  if (v.im == 0) return cat({" ", num(v.re), "     "});
  bool positive = v.im > 0;
  bool negative = v.im < 0;
  // An undefined imaginary part is neither; the polar form shows it, and
  // where that is not printed its sign bit chooses the rectangular form.
  if (std::isnan(v.im) && notation == 0) {
    positive = !std::signbit(v.im);
    negative = !positive;
  }
  std::string text;
  if (notation != 1 && positive) {
    text += cat({" ", num(v.re), " + ", num(v.im), "j  "});
  }
  if (notation != 1 && negative) {
    text += cat({" ", num(v.re), " - ", num(-v.im), "j  "});
  }
  // A real part of 0 leaves out the polar form only where the rectangular
  // form shows the value.
  if (notation != 0 && (v.re != 0 || text.empty())) {
    // Magnitude and phase are computed in double precision.
    double magnitude = std::sqrt(static_cast<double>(v.re * v.re + v.im * v.im));
    double phase = std::atan2(static_cast<double>(v.im), static_cast<double>(v.re));
    text += cat({" ", num(magnitude), " * exp(j* ", num(phase), ")"});
  }
  return text;
}

void printval(Output& out, const std::string& name, Complex v, const CalSettings& s) {
  emit(out, "\n" + name + "=");
  emit(out, value_text(v, s.precision, s.notation));
}

std::string bound_text(const Bounded& b) {
  std::string text = "  +- " + number_text(b.e.re, 2);
  if (b.v.im != 0) text += " +- " + number_text(b.e.im, 2) + "j";
  return text;
}

std::vector<Choice> choose(const IdentTable& table, const CalSettings& s) {
  std::vector<Choice> out;
  if (s.lastcount > 0) {
    std::size_t n = std::min<std::size_t>(s.lastcount, table.count);
    for (std::size_t k = table.count - n + 1; k <= table.count; ++k) {
      out.push_back({&entry(table, k), k, {}});
    }
  } else if (s.lastcount == 0) {
    for (const std::string& name : s.printlist) {
      const Ident* found = find_newest(table, name);
      out.push_back({found, found ? entry_number(table, *found) : 0, found ? std::string() : name});
    }
  }
  return out;
}

void print_choices(Output& out, const std::vector<Choice>& choices,
                   const std::vector<Bounded>& values, const CalSettings& s, bool show_bounds) {
  std::size_t v = 0;
  for (const Choice& c : choices) {
    if (!c.ident) {
      *out.console << not_found(c.missing);
      continue;
    }
    const Bounded& value = values[v++];
    printval(out, c.ident->name, value.v, s);
    if (show_bounds) emit(out, bound_text(value));
  }
}

void results(TextInput& setup, const IdentTable& table, Output& out) {
  CalSettings s = read_settings(setup, *out.console);
  std::vector<Choice> choices = choose(table, s);
  std::vector<Bounded> values;
  for (const Choice& c : choices) {
    if (c.ident) values.push_back({c.ident->value, c.ident->bound});
  }
  print_choices(out, choices, values, s, false);
}

std::string not_found(std::string_view name) {
  std::string message = "\n setup.cal: Identifier not found!: ";
  message.append(name);
  return message;
}

}  // namespace calc
