// The recursive expansion `gggf`: writes the determinant of the matrix that
// an element table represents into the expression output stream.
#pragma once

#include <optional>

#include "symexp/decompose/separation.h"
#include "symexp/expansion/console_sink.h"
#include "symexp/expansion/output_stream.h"
#include "symexp/expansion/sharing.h"
#include "symexp/expansion/split_settings.h"
#include "symexp/graph/element.h"
#include "symexp/graph/name.h"
#include "symexp/graph/shortcuts.h"
#include "symexp/graph/simplify.h"

namespace sym {

// The state of one expansion run, passed down through the recursion: the
// stream the formulas go to, the console sink of the progress marks, the
// settings of the splits, the shortcuts in force, the shared mode's tables
// if it is on, and the scratch space of the passes and searches, kept from
// step to step so that their lists keep their room. Every pass and search
// is over before the expansion goes on into the parts, so one of each
// serves the whole run. One per analysis; nothing in it is shared with
// another.
struct Expansion {
  Expansion(OutputStream& stream, const SplitSettings& split_settings,
            const Shortcuts& shortcuts = Shortcuts{}, const Mode& mode = Mode{})
      : console(stream.progress()), splits(split_settings), use(shortcuts), out_(&stream) {
    if (mode) {
      sharing.emplace(*mode);
      pivot = sharing->settings.pivot;
    }
  }
  Expansion(const Expansion&) = delete;
  Expansion& operator=(const Expansion&) = delete;

  // The stream of the text being written: the result file's, or in the
  // shared mode that of the innermost open statement (StatementScope).
  OutputStream& stream() const { return *out_; }

  // The split marks go here, whatever stream the text goes to.
  ConsoleSink& console;
  const SplitSettings splits;
  const Shortcuts use;
  std::optional<Sharing> sharing;        // empty in tree mode
  Pivot pivot = Pivot::kLeastRowDegree;  // the shared mode's own, when it is on
  SimplifyScratch simplify;
  SearchScratch search;
  // The name of every coupling element of the combinations.
  const Name one{"1"};

 private:
  // Re-pointed only by StatementScope, which opens a statement and gives
  // the stream back when it closes it.
  friend class StatementScope;
  OutputStream* out_;
};

// Writes the value of the table as a signed sum of products; a zero value
// writes nothing. Consumes the table's elements: the caller must not use
// them afterwards.
void gggf(Table& t, Expansion& x);

}  // namespace sym
