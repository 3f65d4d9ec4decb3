// Messages about a netlist: an error that stops the translation, and the
// warnings and notes that do not. Each names the physical line it is about
// (1 is the title line; 0 is the netlist as a whole); the driver adds the
// file name and the line's text when it prints them.
#pragma once

#include <string>
#include <vector>

namespace cir {

struct Diagnostic {
  int line = 0;
  std::string message;
};

// Thrown by every stage of the translation at the first fault in the input.
struct NetlistError : Diagnostic {
  NetlistError(int at, std::string what) : Diagnostic{at, std::move(what)} {}
};

// What a translation has to say besides its files. `errors` holds the
// faults found before the one thrown, when a stage goes on past a fault to
// report the others too.
struct Remarks {
  std::vector<Diagnostic> errors;
  std::vector<Diagnostic> warnings;  // in the order they were found
  std::vector<Diagnostic> notes;
};

}  // namespace cir
