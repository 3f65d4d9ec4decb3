// The file name typed at a prompt: keys read one at a time up to Enter and
// echoed by the program. Backspace and Delete erase the last character on
// the screen and in the name; escape sequences (arrow keys and the like)
// and all other control keys are dropped, so that none reaches the name.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Reads keys from next_key (platform::read_key at a prompt; kEndOfInput at
// the end) until Enter, and shows each change through echo: the character
// added, or "\b \b" for one erased. A character of several UTF-8 bytes is
// erased whole. False when the input ends before Enter.
bool read_typed_name(std::string& name, const std::function<int()>& next_key,
                     const std::function<void(std::string_view)>& echo);

}  // namespace platform
