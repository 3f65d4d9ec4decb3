// The expression output stream: the unwritten tail of the current
// expression, 70-character lines moved to the result file, character
// counting, progress reports, and rollback to an earlier output mark. One
// stream per result file; the expansion writes the formulas through it.
// The shared mode writes each pending statement through a stream of its
// own, with longer lines, into a file that it opens only when the text
// outgrows the window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "symexp/expansion/console_sink.h"

namespace sym {

// The in-memory window of an output stream, of the most recent bytes
// written: past `bytes` bytes all but the last `kept` go to the file (tests
// use small windows to reach the file sooner). A quarter megabyte keeps the
// memory small beside the file's own buffer and still holds the last
// thousand lines or so for rollbacks.
struct StreamWindow {
  std::size_t bytes = std::size_t{1} << 18;
  std::size_t kept = std::size_t{1} << 16;
};

class OutputStream {
 public:
  using Window = StreamWindow;

  // The characters of text on a line of the result file.
  static constexpr int kResultWidth = 70;

  // An output mark with the character just before it (0 when the tail is
  // empty, where no sign can be merged).
  struct Mark {
    std::int64_t at;
    char before;
  };

  // A stream that writes to `file` (open for reading and writing) from its
  // position on and reports its progress counts to `progress`. Without the
  // window (windowed false) every byte goes straight to the file and
  // rollbacks read written lines back from there.
  OutputStream(std::FILE* file, ConsoleSink& progress, bool windowed = true,
               Window window = Window{});
  // A stream whose lines hold `width` characters of text and go to the file
  // that `open` gives (open for reading and writing, at its start), asked
  // for when the first bytes leave the window.
  OutputStream(std::function<std::FILE*()> open, ConsoleSink& progress, Window window, int width);
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  // Empties the tail for a new expression.
  void start_expression() { tail_.clear(); }

  // Starts a new text at the start of the file, with the counts at zero
  // (a statement stream, used again for the next statement).
  void restart();

  void append(std::string_view s) { tail_.append(s); }
  void append(char c) { tail_ += c; }

  // The text of the current expression not yet written to the file, and
  // its last character ('\0' when it is empty).
  std::string_view tail() const { return tail_; }
  char last() const { return tail_.empty() ? '\0' : tail_.back(); }

  // Replaces the last character of the tail: the sign that a negative
  // product is merged into.
  void replace_last(char c) { tail_.back() = c; }

  // Removes the last n characters of the tail (n at most its size).
  void cut_tail(std::size_t n) { tail_.resize(tail_.size() - n); }

  // The output mark: every expression character produced so far.
  std::int64_t mark() const { return leng_ + static_cast<std::int64_t>(tail_.size()); }
  Mark save() const { return {mark(), last()}; }

  // `kontrol`: moves finished 70-character lines from the tail to the file.
  void kontrol();

  // `ster`: rolls the output back to mark m, pulling written lines back
  // when needed.
  void ster(std::int64_t m);

  // Rolls back to m and gives the character before it back its old value, so
  // that a sign merged into it by a product now removed is undone.
  void ster(const Mark& m);

  // A position in the text, with a number that travels with it: a rollback
  // to the anchor's mark or before it takes the anchor back with the text.
  struct Anchor {
    std::int64_t at;
    std::uint32_t value;
  };
  // Anchors value at the current output mark.
  void anchor(std::uint32_t value) { anchors_.push_back({mark(), value}); }
  std::span<const Anchor> anchors() const { return anchors_; }

  // Hands the text written since the stream started (every line without its
  // blanks and line end, then the tail) to `to`, in pieces and in order.
  // For streams that write only expression text, no openings. False when
  // the file did not give back all it holds.
  bool copy_text(const std::function<void(std::string_view)>& to);

  // Ends an expression: the leading blank and " 0" of an empty first
  // expression, the last lines, then the rest of the tail as it stands;
  // then flushes.
  void finish_expression();
  // Ends a text without either: the last lines and the rest of the tail.
  void finish_text();

  // Writes text to the result file at the stream's position (the section
  // openings and closings around the expressions).
  void write(std::string_view s);

  // Flushes and appends the blank lines that cover any text that rollbacks
  // left beyond the current position of the file; the last write of a
  // result file.
  void write_closing_blanks();

  // The stream keeps the most recent bytes it wrote in memory, so that a
  // rollback takes lines back from there; flush hands them to the file, which
  // is then exactly as if every write had gone to it directly. Done at the
  // end of every expression; anyone else who writes to or reads the file
  // mid-expression flushes first.
  void flush();

  // `leng`: the expression characters written to the file so far (text
  // only).
  std::int64_t length() const { return leng_; }
  // Written lines that rollbacks pulled back out of the file (a statistic).
  std::int64_t pulled_lines() const { return pulled_lines_; }

  // The file; null for a stream that has not yet needed its own.
  std::FILE* file() const { return out_; }
  ConsoleSink& progress() const { return progress_; }

 private:
  // The bytes of the result file from the file position `base` on, as they
  // stand in the file: writes overwrite from the write position `pos`, and
  // pulling a line back moves the position back and leaves the bytes behind
  // it, as the file itself does. The file is written only when the window
  // grows past its capacity (all but the most recent bytes go) and when it is
  // flushed; while the window is open the file's position stays at `base`.
  struct WindowBytes {
    std::string bytes;
    std::size_t pos = 0;
    long base = -1;  // -1: closed; opened at the file's position when written
  };

  std::size_t break_position() const;
  std::FILE* opened();
  void close_window();
  void write_out(std::size_t n);
  void write_bytes(const char* p, std::size_t n);
  void write_line(std::size_t p);
  void take_back(const char* line, std::size_t got);
  void pull_back_line();

  std::FILE* out_;
  std::function<std::FILE*()> open_;
  ConsoleSink& progress_;
  const bool windowed_;
  const Window window_;
  const int width_;
  const long line_bytes_;  // on disk: the characters and CR LF
  std::string line_;       // the line being written or read back
  std::string tail_;
  std::vector<Anchor> anchors_;
  std::int64_t leng_ = 0;
  std::int64_t lepr_ = 0;  // `lepr`: lines written since the last progress report
  std::int64_t pulled_lines_ = 0;
  WindowBytes win_;
};

}  // namespace sym
