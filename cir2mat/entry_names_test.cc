#include "cir2mat/entry_names.h"

#include <gtest/gtest.h>

namespace {

const std::vector<cir::NameForm> kPair = {{'a', ""}, {'a', "m"}};
const std::vector<cir::NameForm> kE = {{'a', ""}, {'a', "m"}, {'a', "g"}, {'a', "gm"}};

TEST(EntryNames, ValidNames) {
  for (const char* ok : {"R1", "X1.Rpi", "r_2", "123456789", "Vin", "Rline", "RE", "Cj"})
    EXPECT_TRUE(cir::is_valid_name(ok)) << ok;
  for (const char* bad : {"", "1234567890", "R-1", "R+", "R(1)", "n,2", "R 1"})
    EXPECT_FALSE(cir::is_valid_name(bad)) << bad;
}

TEST(EntryNames, WantedNamesKeptOthersShortAndUnique) {
  const std::vector<std::string> bases = cir::choose_names({
      {"R1", kPair},
      {"X1.X2.Rpi", kPair},  // aX1.X2.Rpim would have 11 characters
      {"R1m", kPair},        // aR1m is R1's
      {"Rline", kPair},      // aRline, aRlinem: names end in any letter
      {"X9.X8.Rpi", kPair},
      {"Rpi_1", kPair},  // a wanted name wins over a short one made before it
      {"X1.X2.E1", kE},  // aX1.X2.E1gm would have 11 characters
      {"r1", kPair},     // names differ in more than case
      {"R-in", kPair},
  });
  EXPECT_EQ(bases, (std::vector<std::string>{"R1", "Rpi_2", "R1m_1", "Rline", "Rpi_3", "Rpi_1",
                                             "E1_1", "r1_1", "Rin_1"}));
}

TEST(EntryNames, KindLettersKeepNamesApart) {
  // bV1 and aV1 differ in their kind letter; xV1 in its own.
  const std::vector<std::string> bases =
      cir::choose_names({{"V1", {{'a', ""}, {'a', "m"}, {'b', ""}}}, {"V1m", {{'b', ""}}}});
  EXPECT_EQ(bases, (std::vector<std::string>{"V1", "V1m"}));
}

}  // namespace
