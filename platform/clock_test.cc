/*
 * Checks the borrowing subtraction of two clock readings against a table of worked differences.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace {

using platform::elapsed;
using platform::TimeOfDay;

// The first case borrows in three fields: start becomes 11:60:60 and 90 hundredths, end 11:60:60
// and 110, which leaves 20 hundredths.
TEST(ElapsedTest, BorrowsFieldByField) {
  struct Case {
    TimeOfDay start, end, want;
  } cases[] = {
      {{10, 59, 59, 90}, {11, 0, 0, 10}, {0, 0, 0, 20}},
      {{10, 59, 59, 95}, {11, 0, 0, 5}, {0, 0, 0, 10}},
      {{23, 59, 59, 50}, {0, 0, 1, 0}, {0, 0, 1, 50}},
      {{1, 2, 3, 4}, {1, 2, 3, 4}, {0, 0, 0, 0}},
      {{8, 0, 0, 0}, {9, 30, 15, 25}, {1, 30, 15, 25}},
  };
  for (const Case& c : cases) {
    TimeOfDay got = elapsed(c.start, c.end);
    EXPECT_EQ(got.hour, c.want.hour);
    EXPECT_EQ(got.minute, c.want.minute);
    EXPECT_EQ(got.second, c.want.second);
    EXPECT_EQ(got.hundredth, c.want.hundredth);
  }
}

}  // namespace
