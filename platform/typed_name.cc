#include "platform/typed_name.h"

#include "platform/console.h"

namespace platform {
namespace {

constexpr int kBackspace = 8;
constexpr int kEscape = 27;
constexpr int kDelete = 127;

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

void erase_last(std::string& name, const std::function<void(std::string_view)>& echo) {
  if (name.empty()) return;
  while (name.size() > 1 && is_continuation(name.back())) name.pop_back();
  name.pop_back();
  echo("\b \b");
}

// After ESC: swallows the rest of a sequence ESC [ ... final or ESC O x,
// and returns the first key that is not part of one (a key after a lone
// ESC is taken as typed).
int after_escape(const std::function<int()>& next_key) {
  int key = next_key();
  if (key == '[') {
    // Parameter and intermediate bytes, then one final byte.
    do key = next_key();
    while (key >= 0x20 && key <= 0x3f);
    return key >= 0x40 && key <= 0x7e ? next_key() : key;
  }
  if (key == 'O') {
    key = next_key();
    return key >= 0x20 && key < kDelete ? next_key() : key;
  }
  return key;
}

}  // namespace

bool read_typed_name(std::string& name, const std::function<int()>& next_key,
                     const std::function<void(std::string_view)>& echo) {
  name.clear();
  int key = next_key();
  for (;;) {
    if (key == kEndOfInput) return false;
    if (is_enter(key)) return true;
    if (key == kEscape) {
      key = after_escape(next_key);
      continue;
    }
    if (key == kBackspace || key == kDelete) {
      erase_last(name, echo);
    } else if (key >= 32) {
      char c = static_cast<char>(key);
      name += c;
      echo(std::string_view(&c, 1));
    }
    key = next_key();
  }
}

}  // namespace platform
