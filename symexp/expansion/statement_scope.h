// A statement of the shared mode while it is written. Opening one points
// the expansion's stream at the statement's own stream; closing it points
// the stream back at the text it was opened from, as a compiler pushes the
// state of a nested function and pops it when the function ends. It is the
// one place that re-points Expansion's stream, and a scope left without a
// close (an analysis that stops) still gives the stream back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "symexp/expansion/expand.h"
#include "symexp/expansion/statements.h"
#include "symexp/expansion/table_key.h"

namespace sym {

class StatementScope {
 public:
  // Opens a statement whose text stands in context c (Statements::open);
  // only in the shared mode.
  StatementScope(Expansion& x, Context c)
      : x_(x), outer_(x.out_), statements_(x.sharing->statements) {
    x.out_ = &statements_.open(c);
  }
  ~StatementScope() {
    if (open_) {
      x_.out_ = outer_;
      statements_.abandon();
    }
  }
  StatementScope(const StatementScope&) = delete;
  StatementScope& operator=(const StatementScope&) = delete;

  // Closes it as a statement of the store: its number, or nothing when no
  // text was written (Statements::close).
  std::optional<std::uint32_t> close() {
    pop();
    return statements_.close();
  }

  // Closes it as a root, kept whatever its text (Statements::close_root).
  std::size_t close_root() {
    pop();
    return statements_.close_root();
  }

 private:
  void pop() {
    open_ = false;
    x_.out_ = outer_;
  }

  Expansion& x_;
  OutputStream* const outer_;
  Statements& statements_;
  bool open_ = true;
};

}  // namespace sym
