#include "expcalc/prompt.h"

#include <gtest/gtest.h>

namespace calc {
namespace {

TEST(PromptTest, FileNames) {
  struct Case {
    const char* typed;
    const char* expression;
    const char* result;
  } cases[] = {
      {"", "out", "clc"},
      {"test.out", "test.out", "test.clc"},
      {"abcd", "abcd", ".clc"},
      {"ab", "ab", "ab.clc"},
      {"dir/x.out", "dir/x.out", "dir/x.clc"},
      {"x.clc", "x.clc", "x.clc"},  // refused by the prompt
  };
  for (const Case& k : cases) {
    EXPECT_EQ(expression_name(k.typed), k.expression) << k.typed;
    EXPECT_EQ(result_name(k.typed), k.result) << k.typed;
  }
}

}  // namespace
}  // namespace calc
