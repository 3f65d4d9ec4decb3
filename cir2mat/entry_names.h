// Names of matrix entries and unknowns. symexp and expcalc take a name of at
// most 9 characters after its kind letter (a, b or x); expcalc reads letters,
// digits, `.` and `_` as parts of a name (a token that begins with a letter
// is a name, whole). Each element or unknown asks for a base name, which its
// forms (kind letter, base, suffix: aR1, aR1m) must turn into valid names
// that nothing else uses, case ignored. Where the wanted name does not do,
// a short one is made of the wanted name's last part and a number (Rpi_1).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cir {

constexpr std::size_t kMaxName = 9;  // after the kind letter

struct NameForm {
  char kind;                // a, b or x
  std::string_view suffix;  // "", "m", ...
};

struct NameRequest {
  std::string wanted;
  std::vector<NameForm> forms;
};

// Whether a kind letter and text make a name that symexp and expcalc read back as it is.
bool is_valid_name(std::string_view text);

// The bases, one per request, in the order of the requests. Requests whose
// wanted name is valid and free keep it, in order; the others then get
// short names.
std::vector<std::string> choose_names(const std::vector<NameRequest>& requests);

}  // namespace cir
