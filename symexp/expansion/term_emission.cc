#include "symexp/expansion/term_emission.h"

#include "symexp/driver/output_stream.h"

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

void printa(std::string& text, std::int16_t negative) {
  if (!text.empty() && text[0] == '-') {
    text.erase(0, 1);
    negative = !negative;
  }
  if (negative) {
    const std::string& buf = outs::buf;
    if (!buf.empty() && buf.back() == '+')
      outs::replace_last('-');
    else if (!buf.empty() && buf.back() == '-')
      outs::replace_last('+');
    else
      outs::append("-");
  }
  outs::append(text);
  outs::kontrol();
}

}  // namespace sym
