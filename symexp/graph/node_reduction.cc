#include "symexp/graph/node_reduction.h"
// placeholder
