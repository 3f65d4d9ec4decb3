#include "platform/typed_name.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"

namespace {

struct Typed {
  bool entered;
  std::string name;
  std::string screen;  // what the echo showed
};

Typed type(const std::string& keys) {
  std::size_t at = 0;
  Typed t;
  t.entered = platform::read_typed_name(
      t.name,
      [&] {
        return at < keys.size() ? static_cast<unsigned char>(keys[at++]) : platform::kEndOfInput;
      },
      [&](std::string_view s) { t.screen += s; });
  return t;
}

TEST(TypedNameTest, EditingKeys) {
  struct Case {
    std::string keys;
    std::string name;
    std::string screen;
  } cases[] = {
      {"rc.mat\n", "rc.mat", "rc.mat"},
      {"rc.mat\r", "rc.mat", "rc.mat"},
      {"rc.mq\x7f"
       "at\n",
       "rc.mat", "rc.mq\b \bat"},                 // Delete
      {"rc.mq\bat\n", "rc.mat", "rc.mq\b \bat"},  // Backspace
      {"\b\x7f"
       "a\b\b\n",
       "", "a\b \b"},  // nothing left to erase
      {"r\xc3\xa9\x7f"
       "c\n",
       "rc", "r\xc3\xa9\b \bc"},  // a UTF-8 character erased whole
      // Arrow keys and other sequences are dropped, and every other control key.
      {"rc\x1b[D.m\x1b[1;5Cat\n", "rc.mat", "rc.mat"},
      {"rc\x1bOA.mat\n", "rc.mat", "rc.mat"},
      {"r\x01\x02\tc\x1b.mat\n", "rc.mat", "rc.mat"},  // a key after a lone ESC counts
      {std::string("a\0b\n", 4), "ab", "ab"},
      {"\x1b[\n", "", ""},  // Enter ends a broken sequence too
  };
  for (const Case& c : cases) {
    Typed t = type(c.keys);
    EXPECT_TRUE(t.entered) << testing::PrintToString(c.keys);
    EXPECT_EQ(t.name, c.name) << testing::PrintToString(c.keys);
    EXPECT_EQ(t.screen, c.screen) << testing::PrintToString(c.keys);
  }
}

TEST(TypedNameTest, InputEndingBeforeEnter) {
  for (const char* keys : {"", "rc.m", "rc\x1b[", "rc\x1bO"}) {
    EXPECT_FALSE(type(keys).entered) << testing::PrintToString(keys);
  }
}

}  // namespace
