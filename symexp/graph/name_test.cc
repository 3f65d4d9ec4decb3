#include "symexp/graph/name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sym {
namespace {

// Appending to one holder of a text never shows in the others, whatever the
// order of copies and appends; a std::string beside every name is the model.
TEST(NameTest, AppendsChangeOnlyTheirOwnHolder) {
  std::vector<Name> names{Name("a1"), Name(), Name("1")};
  std::vector<std::string> model{"a1", "", "1"};
  unsigned step = 7;
  for (int round = 0; round < 2000; ++round) {
    step = step * 1103515245u + 12345u;
    const std::size_t i = (step >> 8) % names.size();
    const std::size_t j = (step >> 16) % names.size();
    switch ((step >> 24) % 4) {
      case 0:  // a new holder of j's text
        names.push_back(names[j]);
        model.push_back(model[j]);
        break;
      case 1:  // i takes j's text, perhaps its own
        names[i] = names[j];
        model[i] = model[j];
        break;
      case 2:  // i appends j's text, perhaps its own
        names[i] += names[j];
        model[i] += model[j];
        break;
      default:
        names[i] += '+';
        model[i] += '+';
    }
    if (names.size() > 12) {
      names.erase(names.begin());
      model.erase(model.begin());
    }
    if (model[i].size() > 200) {
      names[i] = Name("b");
      model[i] = "b";
    }
    for (std::size_t k = 0; k < names.size(); ++k) {
      ASSERT_EQ(names[k].view(), model[k]) << round;
      ASSERT_EQ(std::string(names[k].c_str()), model[k]) << round;
    }
  }
}

}  // namespace
}  // namespace sym
