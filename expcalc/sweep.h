// The sweep mode of expcalc: one run for a whole table of points. The
// expression file is read once into a compact program (recorder.h,
// program.h) in which every definition of a swept name takes that name's
// value at the point; the program is then replayed for the points, a batch
// at a time (replay.h), with the arithmetic of a normal run, so every point
// gets the digits that a normal run gives on a copy of the file whose value
// lines of the swept names read `NAME=TEXT;` with the texts of the point.
//
// Output, on standard output, tab-separated, one line per row: a header row
// "point", then "NAME rectangular" and "NAME polar" for every chosen
// name; then per point its number (1 for the first row after the header of
// the points file) and, per chosen name, the text that a normal run prints
// after "NAME=" under notation 0 and under notation 1, with setup.cal's
// precision. setup.cal chooses the names as in a normal run: its lastcount
// last definitions of the file, or the names of its print list; notation
// is not used. No result file is written.
//
// Every value is certified as in a normal run (certify.h), point by point:
// where a point's value cannot be trusted to its printed digits, the
// expression file is evaluated again for that point in more bits, with the
// values of its cells as the swept values. With --bounds, a column "NAME
// bound" follows the two of every name, with the bounds of the real and the
// imaginary part.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "expcalc/driver.h"
#include "expcalc/points.h"
#include "expcalc/precise.h"
#include "expcalc/program.h"
#include "expcalc/settings.h"
#include "expcalc/text_input.h"

namespace calc {

struct SweepFiles {
  std::string setup = "setup.cal";
  std::string points;
  std::string expression;
};

// A sweep ready to run: the names chosen for printing, the program that
// computes their values from the swept ones, and the digits to print.
struct Sweep {
  std::vector<std::string> names;
  std::vector<std::size_t> definitions;  // of each name: its definition's place in the file
  Program program;
  int precision = 5;
};

// How a sweep certifies its values. again gives the value of every
// definition of the file, in file order, evaluated in that many bits with
// the overrides (precise.h).
struct SweepCertify {
  bool show_bounds = false;
  long most_bits = kMostPreciseBits;
  std::function<std::vector<Bounded>(long bits, const Overrides& overrides)> again;
  std::ostream* err = nullptr;  // the notes
  bool all_hold = true;         // set false by a note
};

// Reads the expression file (from its header line on) with the points'
// names swept, and chooses what to print by the settings; messages about
// names of the print list that are not defined go to err. A swept name that
// the file does not define is an error in the points file. Errors are
// thrown as platform::Fatal with status 1.
Sweep compile_sweep(TextInput& expression, const PointsTable& points,
                    const std::string& points_file, const CalSettings& settings, std::ostream& err,
                    int max_depth);

// Writes the header row and the row of every point; with certify, every
// point certified.
void write_rows(const Sweep& sweep, const PointsTable& points, std::ostream& out,
                SweepCertify* certify = nullptr);

// The whole sweep, with max_depth nested evaluations allowed: the rows go to
// out, the messages about setup.cal's print list to err. Fatal conditions
// are thrown as platform::Fatal with status 1, before any row is written
// unless writing itself fails. Returns 0, or kUncertifiedStatus when a
// value stayed uncertified (certify.h).
int run_sweep(const SweepFiles& files, std::ostream& out, std::ostream& err, int max_depth,
              const CertifyOptions& options = {});

}  // namespace calc
