// The shortcuts of the realisation: work that the expansion, the searches
// and the output stream skip or keep because its outcome is already known.
// None of them may change a byte of the result; each can be switched off
// for one analysis, so that tests can compare what is written with and
// without them.
#pragma once

namespace sym {

struct Shortcuts {
  // A table that a pass of `simply` left unchanged is not simplified again
  // on entry to the next expansion step.
  bool settled_tables = true;
  // A remainder on which the node reductions have just failed, and which
  // no pass has changed since, is not offered to them again.
  bool irreducible_remainders = true;
  // The searches at two to five nodes take their counts and marks from the
  // pieces of the graph without the separators, drop candidates that cannot
  // win before marking them, and end at an exact half.
  bool search_counts = true;
  // The search at one node runs only from cut nodes (and nodes with a loop
  // after their first branch), the only ones that can separate.
  bool cut_nodes = true;
  // The output stream keeps its most recent lines in memory and takes
  // rolled-back lines from there instead of from the file.
  bool stream_window = true;

  static Shortcuts none() { return {false, false, false, false, false}; }
  bool operator==(const Shortcuts&) const = default;
};

}  // namespace sym
