/*
 * Folds ASCII letters only, whatever the locale: 'A' (65) and 'a' (97) are 32 apart, and digits,
 * signs and other bytes pass unchanged.
 */
#include "cir2mat/names.h"

namespace cir {

std::string lower_case(std::string_view name) {
  std::string s(name);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

std::string upper_case(std::string_view name) {
  std::string s(name);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

bool is_ground(std::string_view node) { return node == "0" || lower_case(node) == "gnd"; }

}  // namespace cir
