// The generated systems keep the promises the end-to-end checks rely on:
// names the evaluator reads back, values six digits carry, columns covered.
#include "tests/random_system.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

namespace e2e {
namespace {

// The caller keeps one set per kind of name, so a coefficient and a right-hand side item may share
// a token. The empty token counts as a name too and passes once per set.
void expect_readable_name(const std::string& token, std::set<std::string>& seen) {
  EXPECT_LE(token.size(), 9u) << token;
  EXPECT_TRUE(seen.insert(token).second) << "name used twice: " << token;
  // back() needs a character, so the empty token skips the check of its last letter.
  if (!token.empty()) {
    EXPECT_EQ(std::string("eEj").find(token.back()), std::string::npos) << token;
  }
}

void expect_six_digits(const std::string& text, long double value) {
  char printed[40];
  // %Lg keeps six significant digits: 1.25 prints in full and reads back equal, while 1.234567
  // would print as 1.23457 and fail the exact comparison.
  std::snprintf(printed, sizeof printed, "%Lg", value);
  EXPECT_EQ(std::strtold(printed, nullptr), value) << text << " prints as " << printed;
}

TEST(RandomSystem, KeepsItsPromises) {
  for (Family family : {Family::kSparse, Family::kBlocks, Family::kGrid, Family::kLadder}) {
    for (std::uint64_t seed = 0; seed < 400; ++seed) {
      LinearSystem s = make_system(family, seed);
      SCOPED_TRACE(std::string(family_name(family)) + " seed " + std::to_string(seed));
      ASSERT_GE(s.n, 1);
      ASSERT_LE(s.n, 10);
      std::set<std::string> a_names, b_names;
      std::vector<bool> covered(s.n, false);
      for (const MatrixEntry& e : s.entries) {
        // An ideal entry covers its column too, though its name and value go unchecked.
        covered[e.col] = true;
        if (e.ideal) continue;
        expect_readable_name(e.token, a_names);
        expect_six_digits(e.value_text, e.value);
      }
      for (bool c : covered) EXPECT_TRUE(c);
      ASSERT_FALSE(s.rhs.empty());
      for (const RhsItem& r : s.rhs) {
        expect_readable_name(r.token, b_names);
        expect_six_digits(r.value_text, r.value);
      }
      EXPECT_EQ(std::set<int>(s.unknowns.begin(), s.unknowns.end()).size(), s.unknowns.size());
      EXPECT_TRUE(s.det_request || !s.unknowns.empty());

      std::istringstream lines(mat_text(s, seed));
      std::string line;
      int count = 0;
      while (std::getline(lines, line)) {
        // getline drops only the line feed, so a carriage return before it counts towards the
        // length.
        EXPECT_LT(line.size(), 80u) << line;  // tokens count up to column 79
        ++count;
      }
      EXPECT_LE(count, 1001);
    }
  }
}

}  // namespace
}  // namespace e2e
