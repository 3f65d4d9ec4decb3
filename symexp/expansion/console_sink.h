// Where the console text of one analysis goes: the progress counts of the
// output stream, the marks of the splits and the driver's reports. The
// driver provides one sink per analysis: standard output for the program, a
// string for the tests and for analyses that run side by side.
#pragma once

#include <string>
#include <string_view>

namespace sym {

class ConsoleSink {
 public:
  virtual void print(std::string_view text) = 0;

 protected:
  ~ConsoleSink() = default;
};

// Drops the text: the progress counts of the statement streams of the
// shared mode, whose lines are not the result file's.
class NullSink final : public ConsoleSink {
 public:
  void print(std::string_view) override {}
};

// Keeps the text.
class StringSink final : public ConsoleSink {
 public:
  void print(std::string_view text) override { text_ += text; }
  const std::string& text() const { return text_; }
  void clear() { text_.clear(); }

 private:
  std::string text_;
};

}  // namespace sym
