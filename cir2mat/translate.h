// The whole translation of a netlist's text, without any file: cards,
// netlist, subcircuit expansion, the equations and their checks, and the
// texts of the matrix file and the legend.
#pragma once

#include <string>
#include <string_view>

#include "cir2mat/cards.h"
#include "cir2mat/circuit.h"
#include "cir2mat/diagnostic.h"
#include "cir2mat/matrix_system.h"

namespace cir {

struct Translation {
  Deck deck;  // kept for the texts of the lines that messages are about
  Circuit circuit;
  MatrixSystem system;
  Remarks remarks;
  std::string mat;
  std::string legend;
};

// Throws NetlistError at the first fault; `t.deck` and the remarks found
// so far stay for the messages. source and legend are the file names the
// matrix file's comments mention; form is the form of the equations.
// Included files are read through `includer` (none: an include is an
// error).
void translate(std::string_view raw, const std::string& source, const std::string& legend,
               Translation& t, const Includer& includer = {}, Form form = Form::edges);

}  // namespace cir
