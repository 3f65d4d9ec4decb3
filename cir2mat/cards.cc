#include "cir2mat/cards.h"

#include <cstdio>

#include "cir2mat/diagnostic.h"

namespace cir {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Bytes below 32 other than the tab, and DEL, have no place in a netlist;
// copied into a matrix file some of them would end or split its lines.
void check_characters(std::string_view line, int number) {
  for (char c : line) {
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
  const std::string& t = card.tokens.front().text;
  if (t.size() != 4 || t[0] != '.') return false;
  for (std::size_t i = 1; i < 4; ++i)
    if ((t[i] | 0x20) != "end"[i - 1]) return false;
  return true;
}

}  // namespace

Deck read_cards(std::string_view raw) {
  Deck deck;
  deck.lines = split_lines(raw);
  check_characters(deck.lines[0], 1);
  deck.title = deck.lines[0];
  for (std::size_t i = 1; i < deck.lines.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    std::string_view text = deck.lines[i];
    check_characters(text, number);
    text = without_comment(text);
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos || text[first] == '*') continue;
    if (text[first] == '+') {
      if (deck.cards.empty())
        throw NetlistError(number, "a continuation line (+) with no card before it");
      append_tokens(text.substr(first + 1), number, deck.cards.back().tokens);
      continue;
    }
    Card card;
    append_tokens(text, number, card.tokens);
    if (is_end_card(card)) break;
    deck.cards.push_back(std::move(card));
  }
  for (Card& card : deck.cards) join_assignments(card.tokens);
  return deck;
}

std::string_view line_text(const Deck& deck, int line) {
  if (line < 1 || line > static_cast<int>(deck.lines.size())) return {};
  return deck.lines[line - 1];
}

}  // namespace cir
