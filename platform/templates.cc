/*
 * Builds the hint around a template directory fixed at compile time.
 */
#include "platform/templates.h"

namespace platform {

std::string template_hint(const std::string& name) {
  return "\n    The template is " SYMEXP_TEMPLATE_DIR "/" + name +
         ": copy it into this directory.\n";
}

}  // namespace platform
