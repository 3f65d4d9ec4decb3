// The netlist as SPICE lays it out: the first line is the title, `*` lines
// are comments, `;` ends a line's text, a line that starts with `+`
// continues the previous card, and `.end` ends the netlist. Cards are the
// logical lines that remain, split into blank-separated tokens, each token
// remembering the physical line it came from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cir {

struct Token {
  std::string text;
  int line = 0;
};

struct Card {
  std::vector<Token> tokens;  // never empty
  int line() const { return tokens.front().line; }
};

struct Deck {
  std::string title;
  std::vector<std::string> lines;  // every physical line, lines[0] the title
  std::vector<Card> cards;
};

// Reads the raw bytes of a netlist. CR bytes are dropped and a byte 26 ends
// the text, as everywhere in this suite. Throws NetlistError for a control
// character and for a continuation line with no card before it.
Deck read_cards(std::string_view raw);

// The text of physical line `line` (1 = the title), or "" outside the deck.
std::string_view line_text(const Deck& deck, int line);

}  // namespace cir
