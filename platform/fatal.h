// A fatal condition on its way to main: the console message to print and the
// exit status to end with.
#pragma once

#include <string>
#include <utility>

namespace platform {

struct Fatal {
  std::string message;
  int status;
  Fatal(std::string m, int s) : message(std::move(m)), status(s) {}
};

}  // namespace platform
