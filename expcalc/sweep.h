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
// values of its cells as the swept values. The points are taken a window at
// a time (kWindowPoints): those of a window that need a pass of more bits
// are evaluated again together, one reading of the file for all the points
// whose pass asks for the same bits (precise.h), and then the window's notes
// and rows are written in the order of the points. With --bounds, a column
// "NAME bound" follows the two of every name, with the bounds of the real
// and the imaginary part.
//
// Within such a reading a statement that depends on no swept name is
// evaluated once for all the points. That is a shortcut of the realisation;
// EXPCALC_UNSHARED=1 in the environment of expcalc switches it off
// (SweepCertify::share), for tests that compare the two.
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

// Points whose rows wait for the passes of more bits of any of them.
constexpr std::size_t kWindowPoints = 4096;
// What the values of one reading in more bits may take, about: the points
// of a reading are as many as fit.
constexpr std::size_t kReadingBytes = std::size_t{256} << 20;

// A sweep ready to run: the names chosen for printing, the program that
// computes their values from the swept ones, and the digits to print.
struct Sweep {
  std::vector<std::string> names;
  std::vector<std::size_t> definitions;  // of each name: its definition's place in the file
  Program program;
  int precision = 5;
  std::size_t statements = 0;  // the definitions of the file
  std::size_t swept = 0;       // those that depend on a swept name
};

// The values of the chosen definitions (Sweep::definitions) of every point
// given, in one reading of the file in that many bits, each point with its
// overrides (precise.h); a point's vector in the order of the names.
using PointsAgain = std::function<std::vector<std::vector<Bounded>>(
    long bits, const std::vector<Overrides>& points)>;

// How a sweep certifies its values.
struct SweepCertify {
  bool show_bounds = false;
  long most_bits = kMostPreciseBits;
  PointsAgain again;
  bool share = true;                          // what again does: statements shared by the points
  std::size_t reading_bytes = kReadingBytes;  // what a reading's values may take
  std::ostream* err = nullptr;                // the notes
  bool all_hold = true;                       // set false by a note
};

// The most points of one reading in that many bits whose values take about
// `bytes` at most: at least 1.
std::size_t points_per_reading(const Sweep& sweep, long bits, bool share, std::size_t bytes);

// Reads the expression file (from its header line on) with the points'
// names swept, and chooses what to print by the settings; messages about
// names of the print list that are not defined go to err. A swept name that
// the file does not define is an error in the points file. Errors are
// thrown as platform::Fatal with status 1.
Sweep compile_sweep(TextInput& expression, const PointsTable& points,
                    const std::string& points_file, const CalSettings& settings, std::ostream& err,
                    int max_depth);

// Writes the header row and the row of every point; with certify, every
// point certified. Rows and notes are those of certifying each point by
// itself.
void write_rows(const Sweep& sweep, const PointsTable& points, std::ostream& out,
                SweepCertify* certify = nullptr);

// The whole sweep, with max_depth nested evaluations allowed: the rows go to
// out, the messages about setup.cal's print list to err. Fatal conditions
// are thrown as platform::Fatal with status 1, before any row is written
// unless writing itself fails. Returns 0, or kUncertifiedStatus when a
// value stayed uncertified (certify.h). share false switches off the
// sharing of statements in the readings in more bits.
int run_sweep(const SweepFiles& files, std::ostream& out, std::ostream& err, int max_depth,
              const CertifyOptions& options = {}, bool share = true);

}  // namespace calc
