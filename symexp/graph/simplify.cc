#include "symexp/graph/simplify.h"
// placeholder
