// The recursive expansion `gggf`: writes the determinant of the matrix that
// an element table represents into the expression output stream.
#pragma once

#include "symexp/decompose/separation.h"
#include "symexp/graph/element.h"
#include "symexp/graph/shortcuts.h"
#include "symexp/graph/simplify.h"

namespace sym {

// The state of one expansion run: the shortcuts in force, and the scratch
// space of its passes and searches, kept from step to step so that their
// lists keep their room. Every pass and search is over before the expansion
// goes on into the parts, so one of each serves the whole run. One per
// analysis.
struct Expansion {
  Shortcuts use;
  SimplifyScratch simplify;
  SearchScratch search;
};

// Writes the value of the table as a signed sum of products; a zero value
// writes nothing. Consumes the table's elements: the caller must not use
// them afterwards.
void gggf(Table& t, Expansion& x);

}  // namespace sym
