// Names in a netlist are case-insensitive: these helpers fold them for
// comparison, and tell the ground node (0 or gnd) from the others.
#pragma once

#include <string>
#include <string_view>

namespace cir {

std::string lower_case(std::string_view name);
std::string upper_case(std::string_view name);

// 0 and gnd (in any case) are the ground node, in every subcircuit.
bool is_ground(std::string_view node);

}  // namespace cir
