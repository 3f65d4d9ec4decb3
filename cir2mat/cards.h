// The netlist as SPICE lays it out: the first line is the title, `*` lines
// are comments, `;` and `$` (at the start of a field) end a line's text, a
// line that starts with `+` continues the previous card, and `.end` ends
// the netlist. `.include FILE` and `.lib FILE SECTION` bring in the cards
// of another file (of its section between `.lib SECTION` and `.endl`),
// which has no title line. Cards are the logical lines that remain, split
// into blank-separated tokens (braces and single quotes hold blanks:
// {a + b}; name = value is one token, name=value), each token remembering
// the physical line it came from.
#pragma once

#include <functional>
#include <optional>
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

// Where a physical line of the deck was written: its file (0 the netlist,
// else an index into Deck::files) and its line there.
struct Origin {
  int file = 0;
  int line = 0;
};

struct Deck {
  std::string title;
  // Every physical line, lines[0] the title: the netlist's lines first,
  // numbered as in the netlist, then those of each included file.
  std::vector<std::string> lines;
  std::vector<Origin> origins;     // of each line
  std::vector<std::string> files;  // [0] "" (the netlist), then included files as named
  std::vector<std::string> keys;   // of each file, to find loops
  std::vector<Card> cards;
};

constexpr int kMaxIncludeDepth = 20;           // files within included files
constexpr std::size_t kMaxDeckLines = 200000;  // of all files, each time it is included

struct IncludedFile {
  std::string path;  // how messages name it
  std::string key;   // the same for the same file however it is reached
  std::string text;
};

// How included files are read: `read(name, from, why)` gives the file
// `name` as written on the card, relative to the file `from` (a path it
// gave before, or "" for the netlist), or says why not. `netlist` is the
// netlist's own key. Without `read`, an include is an error.
struct Includer {
  std::string netlist;
  std::function<std::optional<IncludedFile>(const std::string& name, const std::string& from,
                                            std::string& why)>
      read;
};

// Reads the raw bytes of a netlist. CR bytes are dropped and a byte 26 ends
// the text (of each file), as everywhere in this suite. Throws NetlistError
// for a control character, a continuation line with no card before it, a
// file that cannot be read, includes nested beyond kMaxIncludeDepth or
// bringing the lines beyond kMaxDeckLines, a
// loop of includes (naming the chain of files) and a missing section.
Deck read_cards(std::string_view raw, const Includer& includer = {});

// The same into `deck`, whose lines stay for the messages when it throws.
void read_cards(std::string_view raw, const Includer& includer, Deck& deck);

// The text of physical line `line` (1 = the title), or "" outside the deck.
std::string_view line_text(const Deck& deck, int line);

// Where physical line `line` was written; lines outside the deck are the
// netlist's.
Origin origin(const Deck& deck, int line);

}  // namespace cir
