/*
 * Keeps the text of products: factors are gathered in a string, and a product goes out with its
 * signs folded into one.
 */
#include "symexp/expansion/term_emission.h"

namespace sym {

void printi(std::string& factors, std::string_view text, std::int16_t weight) {
  if (weight == 1 || weight == -1) {
    factors += text;
  } else {
    factors += '(';
    factors += text;
    factors += ')';
  }
  factors += '*';
}

void printa(OutputStream& out, std::string& text, bool negative) {
  if (!text.empty() && text[0] == '-') {
    text.erase(0, 1);
    negative = !negative;
  }
  if (negative) print_minus(out);
  out.append(text);
  out.kontrol();
}

void drop_unit_factor(OutputStream& out, bool at_start) {
  const std::string_view tail = out.tail();
  // Either way the tail ends in "1*", so cutting two characters leaves the '(' standing.
  if ((at_start && tail == "1*") || tail.ends_with("(1*")) out.cut_tail(2);
}

}  // namespace sym
