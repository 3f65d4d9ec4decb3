// The settings of setup.sym: when the splits at two to five nodes are tried
// and how unequal their parts may be.
#pragma once

#include <string_view>

#include "symexp/expansion/split_settings.h"

namespace sym::settings {

// Reads the settings from the bytes of a setup.sym file; pairs that cannot
// be read stay zero.
SplitSettings parse(std::string_view text);

}  // namespace sym::settings
