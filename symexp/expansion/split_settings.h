// When the expansion tries the splits at two to five nodes, as setup.sym
// sets it: for each split a node-count threshold (0 = never; n = only for
// tables with more than n nodes; a negative n = for every table) and the
// tolerance of the share of one part around one half.
#pragma once

#include <cstdint>

namespace sym {

struct SplitSettings {
  std::int16_t flag_fsn = 0;  // two nodes
  std::int16_t flag_fi3 = 0;
  std::int16_t flag_fi4 = 0;
  std::int16_t flag_fi5 = 0;
  float range2 = 0;
  float range3 = 0;
  float range4 = 0;
  float range5 = 0;
};

}  // namespace sym
