/*
 * One mutable set of switches, created on first call, serves all callers.
 */
#include "symexp/graph/shortcuts.h"

namespace sym {

Shortcuts& shortcuts() {
  static Shortcuts in_force;
  return in_force;
}

}  // namespace sym
