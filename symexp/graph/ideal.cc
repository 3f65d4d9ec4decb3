#include "symexp/graph/ideal.h"
// placeholder
