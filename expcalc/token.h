// The text of a token while the evaluator reads it. As long as its
// characters are one piece of the current line, the token only points at
// them; a blank, a line end or a piece from elsewhere makes it a copy.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace calc {

struct Token {
  std::string_view text;  // the characters, in the line or in copy
  std::string copy;

  bool empty() const { return text.empty(); }
  std::size_t size() const { return text.size(); }
  void clear() { text = {}; }

  // Adds the n characters at p, which lie in the current line.
  void append(const char* p, std::size_t n) {
    if (text.empty()) {
      text = {p, n};
    } else if (text.data() != copy.data() && text.data() + text.size() == p) {
      text = {text.data(), text.size() + n};
    } else {
      own();
      copy.append(p, n);
      text = copy;
    }
  }

  // Makes the text a copy, before the line it points into changes.
  void own() {
    if (text.data() == copy.data()) return;
    copy.assign(text.begin(), text.end());
    text = copy;
  }
};

}  // namespace calc
