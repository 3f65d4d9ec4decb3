// The statements of the shared mode: each sub-table met for the first time
// is written once, as a statement of its own, and every use of it as a
// reference. While a statement is pending, its text goes to a stream of
// its own, one per nesting level on a stack, with the rollbacks of the
// expansion; a completed statement goes to the store, its text kept in
// memory up to a budget and in a temporary file beyond it, with the list
// of its references. At the end `write` assembles the result: statements
// used once go back into their users' text, unused ones are dropped, and
// the rest are numbered s1, s2, ... in the order they are written, each
// before its first user. A root (a whole expression, for the driver) is
// written where it was completed, framed by its owner (RootFrame).
// StatementScope opens and closes statements for the expansion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "symexp/expansion/console_sink.h"
#include "symexp/expansion/output_stream.h"
#include "symexp/expansion/table_key.h"

namespace sym {

class Statements {
 public:
  // Statement text kept in memory before the store goes on in a file.
  static constexpr std::size_t kDefaultMemory = std::size_t{16} << 20;

  explicit Statements(std::size_t memory_bytes = kDefaultMemory);
  ~Statements();
  Statements(const Statements&) = delete;
  Statements& operator=(const Statements&) = delete;

  // Opens a statement for a sub-table whose text stands in context c and
  // returns the stream it is to be written to. The text is tree mode's for
  // that context: the stream begins with the character before it ('(' or
  // '+'), which is not part of the statement, so that signs merge and unit
  // factors drop as they do there.
  OutputStream& open(Context c);

  // Closes the innermost statement: its number, or nothing when no text was
  // written (the sub-table's value is zero).
  std::optional<std::uint32_t> close();

  // Closes the innermost statement as a root: kept whatever its text, never
  // put into another text, written by `write` inside its owner's frame.
  // Returns its index among the roots (0, 1, ...).
  std::size_t close_root();

  // Leaves the innermost statement without storing anything; for a scope
  // that ends without a close.
  void abandon() { --depth_; }

  // Writes a reference to statement s into out where the statement's text
  // would stand, with the sign merged as `printa` merges a product's.
  static void reference(OutputStream& out, std::uint32_t s, bool negative);

  // What `write` calls around the text of each root, with its index: the
  // root's owner writes what stands before and after it.
  class RootFrame {
   public:
    virtual void before(std::size_t root) = 0;
    virtual void after(std::size_t root) = 0;

   protected:
    ~RootFrame() = default;
  };

  // Writes the result to out in the order the statements were completed:
  // each root inside its frame, each other statement used twice or more as
  // "s<k>=text;" (start_expression to finish_text), each used once inside
  // its user's text (negated in brackets when the use is), each unused one
  // not at all.
  void write(OutputStream& out, RootFrame& frame);

  // Statements completed so far, and (after write) those written.
  std::size_t completed() const { return records_.size() - roots_.size(); }
  std::size_t written() const { return written_; }
  // Bytes of statement text kept in memory, and in the file.
  std::size_t memory_text() const { return memory_.size(); }
  std::size_t file_text() const { return stored_ - memory_.size(); }
  // Streams opened, the deepest nesting of statements.
  std::size_t levels() const { return levels_.size(); }

 private:
  struct Level {
    std::unique_ptr<OutputStream> stream;
    char before = '\0';  // the character the stream begins with, if any
  };
  struct Record {
    std::uint64_t offset;
    std::uint32_t length;
    std::uint32_t first_ref;  // into refs_
  };
  // A reference: where its placeholder stands in the user's text, and the
  // statement it names with the sign of the use in the top bit.
  struct Ref {
    std::uint32_t at;
    std::uint32_t target;
  };
  class Writer;

  std::FILE* temporary();
  std::uint32_t store(OutputStream& s, char before);
  void append_text(std::string_view text);
  void read_text(std::uint64_t offset, std::size_t n, std::string& into);

  std::size_t memory_budget_;
  NullSink quiet_;
  std::vector<Level> levels_;
  std::size_t depth_ = 0;
  std::vector<std::FILE*> files_;
  std::string memory_;          // the first statement texts
  std::FILE* spill_ = nullptr;  // the rest
  std::uint64_t stored_ = 0;
  std::vector<Record> records_;
  std::vector<Ref> refs_;
  std::vector<std::uint32_t> roots_;  // their records
  std::size_t written_ = 0;
};

}  // namespace sym
