/*
 * Checks the card reader on literal netlists, without the rest of the translation. Decks are
 * flattened to one string by show, so a single comparison covers the tokens, their order, the
 * lines they came from and where each card ends. Faults are compared by line and exact message.
 */
#include "cir2mat/cards.h"

#include <gtest/gtest.h>

#include "cir2mat/diagnostic.h"

namespace {

// Writes each token as text@line and closes each card with a bar, so a continuation shows as a
// change of line number inside one card, as in "0@9 DC@11".
std::string show(const cir::Deck& deck) {
  std::string text;
  for (const cir::Card& c : deck.cards) {
    for (const cir::Token& t : c.tokens) text += t.text + "@" + std::to_string(t.line) + " ";
    text += "| ";
  }
  return text;
}

TEST(ReadCards, TitleCommentsContinuationsAndEnd) {
  const cir::Deck deck = cir::read_cards(
      "R1 is the title, not a card\r\n"
      "* a comment\n"
      "\n"
      "R1 a b 1k ; the rest is a comment\n"
      "   * an indented comment\n"
      "+ tc=0\n"
      "\tC1\ta  0 ;\n"
      "; only a comment\n"
      "V1 in 0\n"
      "* between the card and its continuation\n"
      "  + DC 1\n"
      ".END\n"
      "R9 after the end\n");
  EXPECT_EQ(deck.title, "R1 is the title, not a card");
  EXPECT_EQ(show(deck), "R1@4 a@4 b@4 1k@4 tc=0@6 | C1@7 a@7 0@7 | V1@9 in@9 0@9 DC@11 1@11 | ");
  EXPECT_EQ(cir::line_text(deck, 7), "\tC1\ta  0 ;");
  EXPECT_EQ(cir::line_text(deck, 99), "");
}

TEST(ReadCards, ByteTwentySixEndsTheText) {
  EXPECT_EQ(show(cir::read_cards("t\nR1 a b\x1aR2 c d\n")), "R1@2 a@2 b@2 | ");
}

TEST(ReadCards, Faults) {
  struct Case {
    const char* text;
    int line;
    const char* message;
  };
  const Case cases[] = {
      {"t\n+ 1k\n", 2, "a continuation line (+) with no card before it"},
      {"t\nR1 a\x01 b\n", 2, "control character 0x01 in the text"},
      {"ti\x7ftle\n", 1, "control character 0x7f in the text"},
      {"t\n* \x0c in a comment too\n", 2, "control character 0x0c in the text"},
  };
  for (const Case& c : cases) {
    try {
      cir::read_cards(c.text);
      // Reached only when read_cards did not throw.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const cir::NetlistError& e) {
      EXPECT_EQ(e.line, c.line) << c.text;
      EXPECT_EQ(e.message, c.message) << c.text;
    }
  }
}

}  // namespace
