// The settings of setup.sym: when the splits at two to five nodes are tried
// and how unequal their parts may be.
#pragma once

#include <cstdint>
#include <string_view>

namespace sym::settings {

// Node-count thresholds: 0 = never; n = only for graphs with more than n
// nodes (a negative n switches the split on for every graph).
extern std::int16_t flag_fsn;  // two nodes
extern std::int16_t flag_fi3;
extern std::int16_t flag_fi4;
extern std::int16_t flag_fi5;
// Tolerances of the share of one part around one half.
extern float range2;
extern float range3;
extern float range4;
extern float range5;

// Sets all eight settings to zero.
void clear();

// Reads the settings from the bytes of a setup.sym file; pairs that cannot
// be read stay zero.
void parse(std::string_view text);

}  // namespace sym::settings
