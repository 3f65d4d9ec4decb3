#include "cir2mat/cards.h"

#include <algorithm>
#include <cstdio>

#include "cir2mat/diagnostic.h"

namespace cir {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Bytes below 32 other than the tab, and DEL, have no place in a netlist;
// copied into a matrix file some of them would end or split its lines.
void check_characters(std::string_view line, int number) {
  for (char c : line) {
    // Where char is signed, bytes from 0x80 up are negative; without the cast UTF-8 text would
    // pass for control characters.
    unsigned char u = static_cast<unsigned char>(c);
    if ((u < 32 && c != '\t') || u == 127) {
      char code[8];
      std::snprintf(code, sizeof code, "0x%02x", u);
      throw NetlistError(number, std::string("control character ") + code + " in the text");
    }
  }
}

// The physical lines: CR bytes dropped, cut at a byte 26.
std::vector<std::string> split_lines(std::string_view raw) {
  // Starting with one empty line means lines[0], the title, exists even for empty input.
  std::vector<std::string> lines(1);
  for (char c : raw) {
    if (c == '\x1a') break;
    if (c == '\r') continue;
    if (c == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  // A final newline has opened one empty line too many: "t\n" gives one line, not two.
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

// Blanks separate tokens, except within braces and single quotes, which
// hold expressions: {Rf * 2} is one token.
void append_tokens(std::string_view text, int number, std::vector<Token>& tokens) {
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_blank(text[i])) ++i;
    std::size_t start = i;
    int depth = 0;
    bool quoted = false;
    while (i < text.size() && (depth > 0 || quoted || !is_blank(text[i]))) {
      if (text[i] == '{' && !quoted) ++depth;
      if (text[i] == '}' && !quoted && depth > 0) --depth;
      if (text[i] == '\'' && depth == 0) quoted = !quoted;
      ++i;
    }
    if (i > start) tokens.push_back({std::string(text.substr(start, i - start)), number});
  }
}

// name = value, name= value and name =value become one token, name=value.
void join_assignments(std::vector<Token>& tokens) {
  std::vector<Token> joined;
  for (Token& t : tokens) {
    const bool glue = !joined.empty() && (t.text[0] == '=' || joined.back().text.back() == '=');
    if (glue && joined.size() > 1) {
      joined.back().text += t.text;
    } else {
      joined.push_back(std::move(t));
    }
  }
  tokens = std::move(joined);
}

// The text of a line before its comment: `;`, or `$` at the start of the
// line or after a blank, begins one.
std::string_view without_comment(std::string_view text) {
  text = text.substr(0, text.find(';'));
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '$' && (i == 0 || is_blank(text[i - 1]))) return text.substr(0, i);
  return text;
}

bool is_end_card(const Card& card) {
  // front() needs a token; read_cards has already skipped blank lines.
  const std::string& t = card.tokens.front().text;
  if (t.size() != 4 || t[0] != '.') return false;
  for (std::size_t i = 1; i < 4; ++i)
    if ((t[i] | 0x20) != "end"[i - 1]) return false;
  return true;
}

}  // namespace

namespace {

// The name on an .include or .lib card, its quotes taken off, and the
// index of the token after it.
std::string file_name(const Card& card, std::size_t& next) {
  const std::vector<Token>& t = card.tokens;
  std::string name;
  next = 1;
  if (t.size() < 2) return name;
  const char quote = t[1].text[0];
  if (quote != '"' && quote != '\'') {
    next = 2;
    return t[1].text;
  }
  for (next = 1; next < t.size(); ++next) {
    name += (next > 1 ? " " : "") + t[next].text;
    if (name.size() > 1 && name.back() == quote) {
      ++next;
      return name.substr(1, name.size() - 2);
    }
  }
  return name.substr(1);
}

bool is_command(const Card& card, std::string_view word) {
  std::string first = card.tokens.front().text;
  for (char& c : first)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return first == word;
}

class DeckReader {
 public:
  DeckReader(Deck& deck, const Includer& includer) : deck_(deck), includer_(includer) {}

  // The cards of the text of file `file`, its lines appended to the deck;
  // the first line is the title when `title` is set.
  std::vector<Card> read(std::string_view raw, int file, bool title) {
    const std::vector<std::string> lines = split_lines(raw);
    const int first = static_cast<int>(deck_.lines.size()) + 1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      deck_.lines.push_back(lines[i]);
      deck_.origins.push_back({file, static_cast<int>(i) + 1});
    }
    std::vector<Card> cards;
    std::size_t i = 0;
    if (title) {
      check_characters(lines[0], first);
      deck_.title = lines[0];
      i = 1;
    }
    for (; i < lines.size(); ++i) {
      const int number = first + static_cast<int>(i);
      std::string_view text = lines[i];
      check_characters(text, number);
      text = without_comment(text);
      std::size_t start = text.find_first_not_of(" \t");
      if (start == std::string_view::npos || text[start] == '*') continue;
      if (text[start] == '+') {
        if (cards.empty())
          throw NetlistError(number, "a continuation line (+) with no card before it");
        append_tokens(text.substr(start + 1), number, cards.back().tokens);
        continue;
      }
      Card card;
      append_tokens(text, number, card.tokens);
      if (is_end_card(card)) break;
      cards.push_back(std::move(card));
    }
    for (Card& card : cards) join_assignments(card.tokens);
    return expand(std::move(cards), file);
  }

 private:
  // Replaces each .include and .lib FILE SECTION card with the cards it
  // brings in.
  std::vector<Card> expand(std::vector<Card> cards, int file) {
    std::vector<Card> out;
    for (Card& card : cards) {
      const bool include = is_command(card, ".include") || is_command(card, ".inc");
      const bool lib = is_command(card, ".lib");
      std::size_t next = 0;
      // .lib SECTION (one field) begins a section of a library; outside the
      // section taken it is left, as .endl is, for the netlist reader.
      if ((!include && !lib) || (lib && card.tokens.size() == 2)) {
        out.push_back(std::move(card));
        continue;
      }
      const std::string name = file_name(card, next);
      if (name.empty()) throw NetlistError(card.line(), card.tokens[0].text + " names no file");
      std::vector<Card> brought = bring(card, name, file);
      if (lib && next < card.tokens.size()) brought = section(brought, card.tokens[next], card);
      for (Card& c : brought) out.push_back(std::move(c));
    }
    return out;
  }

  std::vector<Card> bring(const Card& card, const std::string& name, int from) {
    if (!includer_.read)
      throw NetlistError(card.line(),
                         card.tokens[0].text + " " + name + ": no files can be read here");
    if (static_cast<int>(chain_.size()) >= kMaxIncludeDepth)
      throw NetlistError(card.line(), card.tokens[0].text + " " + name +
                                          ": includes nested more than " +
                                          std::to_string(kMaxIncludeDepth) + " deep");
    std::string why;
    const std::optional<IncludedFile> got = includer_.read(name, deck_.files[from], why);
    if (!got) throw NetlistError(card.line(), "cannot read " + name + ": " + why);
    // The chain of files from the one the loop starts at.
    std::vector<std::string> loop;
    if (got->key == deck_.keys[0]) loop.push_back(got->path);
    for (int f : chain_)
      if (!loop.empty() || deck_.keys[f] == got->key) loop.push_back(deck_.files[f]);
    if (!loop.empty()) {
      std::string text;
      for (const std::string& f : loop) text += f + " -> ";
      throw NetlistError(card.line(), "a loop of includes: " + text + got->path);
    }
    const int file = static_cast<int>(deck_.files.size());
    deck_.files.push_back(got->path);
    deck_.keys.push_back(got->key);
    chain_.push_back(file);
    if (deck_.lines.size() +
            static_cast<std::size_t>(std::count(got->text.begin(), got->text.end(), '\n')) >
        kMaxDeckLines)
      throw NetlistError(card.line(), card.tokens[0].text + " " + name +
                                          ": the files come to more than " +
                                          std::to_string(kMaxDeckLines) + " lines");
    std::vector<Card> cards = read(got->text, file, false);
    chain_.pop_back();
    return cards;
  }

  // The cards between .lib SECTION and .endl.
  std::vector<Card> section(std::vector<Card>& cards, const Token& wanted, const Card& card) {
    std::string key = wanted.text;
    for (char& c : key)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    std::vector<Card> out;
    bool inside = false, found = false;
    for (Card& c : cards) {
      if (is_command(c, ".lib") && c.tokens.size() >= 2) {
        std::string name = c.tokens[1].text;
        for (char& ch : name)
          if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
        if (!inside && name == key) {
          inside = found = true;
          continue;
        }
      }
      if (is_command(c, ".endl")) {
        inside = false;
        continue;
      }
      if (inside) out.push_back(std::move(c));
    }
    if (!found) throw NetlistError(card.line(), "no section " + wanted.text + " in the library");
    return out;
  }

  Deck& deck_;
  const Includer& includer_;
  std::vector<int> chain_;  // the included files open now
};

}  // namespace

void read_cards(std::string_view raw, const Includer& includer, Deck& deck) {
  deck = Deck();
  deck.files.push_back("");
  deck.keys.push_back(includer.netlist);
  deck.cards = DeckReader(deck, includer).read(raw, 0, true);
}

Deck read_cards(std::string_view raw, const Includer& includer) {
  Deck deck;
  read_cards(raw, includer, deck);
  return deck;
}

std::string_view line_text(const Deck& deck, int line) {
  if (line < 1 || line > static_cast<int>(deck.lines.size())) return {};
  return deck.lines[line - 1];
}

Origin origin(const Deck& deck, int line) {
  if (line < 1 || line > static_cast<int>(deck.origins.size())) return {0, line};
  return deck.origins[line - 1];
}

}  // namespace cir
