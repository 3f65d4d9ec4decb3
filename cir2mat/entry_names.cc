/*
 * Hands out base names so that no two requests share a name once kind letter and suffix are added,
 * case ignored. A first pass grants wanted names, the earlier request winning a tie; a second
 * builds short numbered names for the rest. Both passes reserve through one set, so the second
 * cannot take a name granted in the first.
 */
#include "cir2mat/entry_names.h"

#include <set>

#include "cir2mat/names.h"

namespace cir {
namespace {

bool is_name_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.';
}

class Names {
 public:
  // Takes every form of base when all are valid and free.
  bool take(const std::string& base, const std::vector<NameForm>& forms) {
    std::vector<std::string> keys;
    for (const NameForm& f : forms) {
      const std::string text = base + std::string(f.suffix);
      if (!is_valid_name(text)) return false;
      keys.push_back(lower_case(std::string(1, f.kind) + text));
      if (taken_.count(keys.back())) return false;
    }
    // Stored only after every form has passed, so a refused base reserves nothing.
    taken_.insert(keys.begin(), keys.end());
    return true;
  }

  std::string take_short(const std::string& wanted, const std::vector<NameForm>& forms) {
    std::string leaf;
    // Without a dot, rfind gives npos and npos + 1 wraps to 0, which keeps the whole name.
    for (char c : wanted.substr(wanted.rfind('.') + 1))
      if (is_name_character(c) && c != '.') leaf += c;
    if (leaf.empty()) leaf = "n";
    std::size_t longest = 0;
    for (const NameForm& f : forms) longest = std::max(longest, f.suffix.size());
    // Leaves space for the longest suffix: with "m", Resistor1 is cut to Resist_1, 8 characters,
    // and Resist_1m just fits in 9.
    const std::size_t room = kMaxName - longest;
    for (long k = 1;; ++k) {
      const std::string tail = "_" + std::to_string(k);
      std::string base = leaf.substr(0, room - tail.size()) + tail;
      if (take(base, forms)) return base;
    }
  }

 private:
  std::set<std::string> taken_;
};

}  // namespace

bool is_valid_name(std::string_view text) {
  if (text.empty() || text.size() > kMaxName) return false;
  for (char c : text)
    if (!is_name_character(c)) return false;
  return true;
}

std::vector<std::string> choose_names(const std::vector<NameRequest>& requests) {
  Names names;
  std::vector<std::string> bases(requests.size());
  std::vector<bool> done(requests.size());
  for (std::size_t i = 0; i < requests.size(); ++i)
    if (names.take(requests[i].wanted, requests[i].forms)) {
      bases[i] = requests[i].wanted;
      done[i] = true;
    }
  for (std::size_t i = 0; i < requests.size(); ++i)
    if (!done[i]) bases[i] = names.take_short(requests[i].wanted, requests[i].forms);
  return bases;
}

}  // namespace cir
