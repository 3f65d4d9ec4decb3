// Where the installed settings templates (setup.sym, setup.cal) are, for
// the hint a program gives when it is run on a file in a directory without
// its settings.
#pragma once

#include <string>

namespace platform {

// "\n    The template is DIR/NAME: copy it into this directory.\n", DIR the
// templates' directory of the installation.
std::string template_hint(const std::string& name);

}  // namespace platform
