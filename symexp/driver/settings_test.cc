/*
 * Feeds setup texts to the parser and checks which record each flag and range lands in, for
 * well-formed, loosely spaced and unreadable input.
 */
#include "symexp/driver/settings.h"

#include <gtest/gtest.h>

namespace {

using namespace sym;

TEST(SettingsTest, RecordsFillFiveFourThreeTwo) {
  SplitSettings s = settings::parse("five\n1 0.5\nfour\n2 0.25\nthree\n3 0.125\ntwo\n4 0.0625\n");
  EXPECT_EQ(s.flag_fi5, 1);
  EXPECT_EQ(s.flag_fi4, 2);
  EXPECT_EQ(s.flag_fi3, 3);
  EXPECT_EQ(s.flag_fsn, 4);
  EXPECT_EQ(s.range5, 0.5f);
  EXPECT_EQ(s.range4, 0.25f);
  EXPECT_EQ(s.range3, 0.125f);
  EXPECT_EQ(s.range2, 0.0625f);
}

// The white space that ends the scan format swallows the blank lines, so the next caption read is
// "four".
TEST(SettingsTest, BlankLinesBeforeACaptionAreSkippedAndCrIsDropped) {
  SplitSettings s =
      settings::parse("five\r\n-5 0.2\r\n\r\n   \r\nfour\r\n3 0.1\r\nthree\n0 0\ntwo\n7 0.3");
  EXPECT_EQ(s.flag_fi5, -5);
  EXPECT_EQ(s.flag_fi4, 3);
  EXPECT_EQ(s.range4, 0.1f);
  EXPECT_EQ(s.flag_fsn, 7);
  EXPECT_EQ(s.range2, 0.3f);
}

TEST(SettingsTest, UnreadablePairsStayZero) {
  SplitSettings s = settings::parse("five\nx y\nfour\n2 0.5\n");
  EXPECT_EQ(s.flag_fi5, 0);
  EXPECT_EQ(s.range5, 0.0f);
  // The failed pair's line is read as the next caption, which shifts the
  // records: "2 0.5" lands in the three-node record.
  EXPECT_EQ(s.flag_fi4, 0);
  EXPECT_EQ(s.flag_fi3, 2);
  EXPECT_EQ(s.range3, 0.5f);
  // Empty text returns the defaults before a stream is opened.
  s = settings::parse("");
  EXPECT_EQ(s.flag_fsn, 0);
  // The 0x1A byte ends the text, so the second record is not read. The literal is split because
  // "\x1ab" would be one hex escape.
  s = settings::parse(
      "a\n1 2\x1a"
      "b\n3 4\n");
  EXPECT_EQ(s.flag_fi5, 1);
  EXPECT_EQ(s.flag_fi4, 0);
}

}  // namespace
