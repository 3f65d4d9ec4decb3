#include "symexp/graph/element_table.h"
// placeholder
