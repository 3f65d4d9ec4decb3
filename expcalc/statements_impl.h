// The statement loop over a kind of values (table_values.h), as a template
// for the files that instantiate it: reader.cc for the values of a normal
// run and of a sweep's recording, precise.cc for those of an evaluation in
// higher precision.
#pragma once

#include <string>
#include <string_view>

#include "expcalc/evaluate.h"
#include "expcalc/reader.h"
#include "platform/fatal.h"

namespace calc {
namespace statements_detail {

[[noreturn]] inline void fail(const std::string& message) { throw platform::Fatal{message, 1}; }

// One definition: the '=' is at the cursor.
template <class V>
void definition(Reader& r, std::string& name) {
  V::grow(r);
  ++r.cursor;
  typename V::Value value = blank<V>(r);
  evaluate<V>(r, ' ', value);
  if (!r.error.empty()) fail(r.error);
  V::define(r, name, value);
  r.stmt_end = false;
  name.clear();
}

}  // namespace statements_detail

template <class V>
void statements(Reader& r) {
  std::string name;
  while (!r.input_end) {
    if (at_line_end(r) || r.line[r.cursor] == '%') {
      nextline(r);
      continue;
    }
    char c = r.line[r.cursor];
    if (c == ' ' || c == '\t') {
      ++r.cursor;
    } else if (std::string_view("()*+-/").find(c) != std::string_view::npos) {
      statements_detail::fail(std::string("\n\n\rBad character in identifier '") + c + "' \n");
    } else if (c == '=') {
      if (name.empty()) r.statement_line = r.line_number;
      statements_detail::definition<V>(r, name);
    } else {
      if (name.empty()) r.statement_line = r.line_number;
      if (name.size() == kMaxNameLength) {
        statements_detail::fail("\n\n\r " + name + "... - identifier too long \n");
      }
      name += c;
      ++r.cursor;
    }
  }
  // A name begun when the input ends is dropped.
}

}  // namespace calc
