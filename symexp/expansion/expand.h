// The recursive expansion `gggf`: writes the determinant of the matrix that
// an element table represents into the expression output stream.
#pragma once

#include "symexp/decompose/separation.h"
#include "symexp/expansion/output_stream.h"
#include "symexp/expansion/split_settings.h"
#include "symexp/graph/element.h"
#include "symexp/graph/name.h"
#include "symexp/graph/shortcuts.h"
#include "symexp/graph/simplify.h"

namespace sym {

// The state of one expansion run, passed down through the recursion: the
// stream the formulas go to (and through it the console sink of the
// progress marks), the settings of the splits, the shortcuts in force, and
// the scratch space of the passes and searches, kept from step to step so
// that their lists keep their room. Every pass and search is over before
// the expansion goes on into the parts, so one of each serves the whole
// run. One per analysis; nothing in it is shared with another.
struct Expansion {
  Expansion(OutputStream& stream, const SplitSettings& split_settings,
            const Shortcuts& shortcuts = Shortcuts{})
      : out(stream), splits(split_settings), use(shortcuts) {}
  Expansion(const Expansion&) = delete;
  Expansion& operator=(const Expansion&) = delete;

  OutputStream& out;
  const SplitSettings splits;
  const Shortcuts use;
  SimplifyScratch simplify;
  SearchScratch search;
  // The name of every coupling element of the combinations.
  const Name one{"1"};
};

// Writes the value of the table as a signed sum of products; a zero value
// writes nothing. Consumes the table's elements: the caller must not use
// them afterwards.
void gggf(Table& t, Expansion& x);

}  // namespace sym
