/*
 * Turns an expression file and a table of points into rows of printed values. compile_sweep
 * records the file once and builds a program for the chosen definitions. write_rows then works a
 * window at a time: replayed computes the points in extended precision, certified_window repeats
 * those in doubt with more bits, and certified_point writes a point's notes just before its row.
 * The names, definitions and results of a Sweep run parallel, so index r means the same column
 * throughout.
 */
#include "expcalc/sweep.h"

#include <algorithm>
#include <fstream>
#include <map>

#include "expcalc/certify.h"
#include "expcalc/printing.h"
#include "expcalc/reader.h"
#include "expcalc/recorder.h"
#include "expcalc/replay.h"
#include "platform/fatal.h"

namespace calc {
namespace {

[[noreturn]] void fail(const std::string& message) { throw platform::Fatal{message, 1}; }

// Runs the statement loop with Recorder as its kind of values. The header line is taken off first
// so that it is not parsed as a statement, and nextline must load a line before statements looks
// at the cursor.
Recording record(TextInput& expression, const std::vector<std::string>& swept, int max_depth) {
  std::string header = read_line(expression, kMaxHeader);
  Recorder recorder(swept);
  Reader r;
  r.input = expression;
  r.lines_done = lines_after_header(header);
  r.recorder = &recorder;
  r.max_depth = max_depth;
  nextline(r);
  statements<Recorder>(r);
  // A plain return does not move a member of a local, so without std::move the whole recording
  // would be copied.
  return std::move(recorder.recording);
}

// The newest definition of a name, or null.
const Definition* newest(const std::vector<Definition>& defs, const std::string& name) {
  // Searching from the back makes the later definition win: of a name defined at places 0 and 4,
  // place 4 is returned. The pointer leads into defs and holds only while that vector is
  // unchanged.
  auto found =
      std::find_if(defs.rbegin(), defs.rend(), [&](const Definition& d) { return d.name == name; });
  return found == defs.rend() ? nullptr : &*found;
}

// The definitions that a normal run prints with these settings (`results`).
std::vector<const Definition*> chosen(const std::vector<Definition>& defs, const CalSettings& s,
                                      std::ostream& err) {
  std::vector<const Definition*> out;
  if (s.lastcount > 0) {
    // With 5 definitions and lastcount 3 this takes places 2, 3 and 4; a lastcount above 5 takes
    // them all. A negative lastcount meets neither branch, so no name is chosen and the rows hold
    // only the point number.
    std::size_t n = std::min<std::size_t>(s.lastcount, defs.size());
    for (std::size_t k = defs.size() - n; k < defs.size(); ++k) out.push_back(&defs[k]);
  } else if (s.lastcount == 0) {
    for (const std::string& name : s.printlist) {
      if (const Definition* d = newest(defs, name)) {
        out.push_back(d);
      } else {
        err << not_found(name);
      }
    }
  }
  return out;
}

std::string header_row(const Sweep& sweep, bool bounds) {
  std::string row = "point";
  for (const std::string& name : sweep.names) {
    row += "\t" + name + " rectangular\t" + name + " polar";
    if (bounds) row += "\t" + name + " bound";
  }
  return row + "\n";
}

// The overrides of a point: the values of its cells.
Overrides overrides_of(const PointsTable& points, std::size_t point) {
  Overrides overrides;
  for (std::size_t k = 0; k < points.names.size(); ++k) {
    overrides[points.names[k]] = points.value(point, k);
  }
  return overrides;
}

// The certification of the points first to first + values.size() - 1,
// whose values extended precision gives: the points that need a pass of
// more bits are evaluated again together, by the bits their pass asks for,
// until none needs one.
std::vector<std::vector<Certified>> certified_window(
    const Sweep& sweep, const PointsTable& points, std::size_t first,
    const std::vector<std::vector<Bounded>>& values, const SweepCertify& c) {
  std::vector<Certification> certs;
  certs.reserve(values.size());
  for (const std::vector<Bounded>& v : values) certs.emplace_back(v, sweep.precision, c.most_bits);
  for (;;) {
    // Regrouped in every round, since take can change what a point asks for next. A next_bits of 0
    // means that the point is finished, and the loop ends once no group is left.
    std::map<long, std::vector<std::size_t>> by_bits;
    for (std::size_t k = 0; k < certs.size(); ++k) {
      if (long bits = certs[k].next_bits()) by_bits[bits].push_back(k);
    }
    if (by_bits.empty()) break;
    for (const auto& [bits, waiting] : by_bits) {
      const std::size_t most = points_per_reading(sweep, bits, c.share, c.reading_bytes);
      for (std::size_t from = 0; from < waiting.size(); from += most) {
        const std::size_t to = std::min(waiting.size(), from + most);
        std::vector<Overrides> reading;
        for (std::size_t k = from; k < to; ++k) {
          reading.push_back(overrides_of(points, first + waiting[k]));
        }
        std::vector<std::vector<Bounded>> precise = c.again(bits, reading);
        // precise counts from the start of this reading, while waiting[k] is the point's place in
        // the window.
        for (std::size_t k = from; k < to; ++k) certs[waiting[k]].take(precise[k - from]);
      }
    }
  }
  std::vector<std::vector<Certified>> out;
  out.reserve(certs.size());
  for (const Certification& cert : certs) out.push_back(cert.result());
  return out;
}

// The values of a point as certified; a note for each that does not hold.
std::vector<Bounded> certified_point(const Sweep& sweep, std::size_t point,
                                     const std::vector<Certified>& certs, SweepCertify& c) {
  std::vector<Bounded> values;
  for (std::size_t r = 0; r < certs.size(); ++r) {
    values.push_back(certs[r].value);
    // all_hold is only lowered here, so one failing value at any point decides the outcome of the
    // whole sweep.
    if (!certs[r].holds) {
      c.all_hold = false;
      std::string where = "point " + std::to_string(point + 1) + ": " + sweep.names[r];
      *c.err << uncertified_note(where, certs[r], sweep.precision);
    }
  }
  return values;
}

// The values of the points first to first + count - 1 in extended
// precision, a batch of kLanes at a time.
std::vector<std::vector<Bounded>> replayed(const Program& p, const PointsTable& points,
                                           std::size_t first, std::size_t count, Batch& batch) {
  std::vector<std::vector<Bounded>> values(count);
  for (std::size_t from = 0; from < count; from += kLanes) {
    std::size_t lanes = std::min(kLanes, count - from);
    // Lanes past the last point repeat it.
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
      // With count 20 the second batch has lanes = 4, so lanes 3 to 15 all take point first + 19.
      // replay computes every lane, and this keeps it from running on inputs left from the batch
      // before; the repeats are not read back.
      std::size_t point = first + from + std::min(lane, lanes - 1);
      for (std::size_t k = 0; k < p.inputs; ++k) {
        set_input(batch, k, lane, points.value(point, k));
      }
    }
    replay(p, batch);
    for (std::size_t lane = 0; lane < lanes; ++lane) {
      for (std::size_t r = 0; r < p.results.size(); ++r) {
        values[from + lane].push_back(result(p, batch, r, lane));
      }
    }
  }
  return values;
}

}  // namespace

Sweep compile_sweep(TextInput& expression, const PointsTable& points,
                    const std::string& points_file, const CalSettings& settings, std::ostream& err,
                    int max_depth) {
  Recording rec = record(expression, points.names, max_depth);
  for (std::size_t k = 0; k < points.names.size(); ++k) {
    if (!rec.defined[k]) {
      fail(points_file + ":1: the expression file does not define " + points.names[k] + "\n");
    }
  }
  Sweep sweep;
  sweep.precision = settings.precision;
  std::vector<Ref> results;
  for (const Definition* d : chosen(rec.definitions, settings, err)) {
    sweep.names.push_back(d->name);
    // The distance from the start of rec.definitions is the definition's place in the file, by
    // which a reading in more bits picks the same value again. The name would not do, as it can be
    // defined twice.
    sweep.definitions.push_back(static_cast<std::size_t>(d - rec.definitions.data()));
    results.push_back(d->value);
  }
  sweep.statements = rec.definitions.size();
  sweep.swept =
      static_cast<std::size_t>(std::count_if(rec.definitions.begin(), rec.definitions.end(),
                                             [](const Definition& d) { return !d.value.known(); }));
  sweep.program = build_program(rec, results);
  return sweep;
}

std::size_t points_per_reading(const Sweep& sweep, long bits, bool share, std::size_t bytes) {
  // Every definition that the points do not share holds a value per point:
  // two numbers of `bits` bits, their limbs allocated apart.
  std::size_t per_value = sizeof(Bounded) + 2 * (static_cast<std::size_t>(bits) / 8 + 48);
  std::size_t apart = share ? sweep.swept : sweep.statements;
  // The inner maximum avoids a division by zero when no definition depends on a swept name. The
  // outer one gives 1 even if a single point exceeds bytes; certified_window steps by this number
  // and would not advance on 0.
  return std::max<std::size_t>(1, bytes / (std::max<std::size_t>(1, apart) * per_value));
}

void write_rows(const Sweep& sweep, const PointsTable& points, std::ostream& out,
                SweepCertify* certify) {
  bool bounds = certify && certify->show_bounds;
  out << header_row(sweep, bounds);
  Batch batch;
  prepare(batch, sweep.program);
  std::string row;
  static_assert(kWindowPoints % kLanes == 0, "a window holds whole batches");
  for (std::size_t first = 0; first < points.points(); first += kWindowPoints) {
    std::size_t count = std::min(kWindowPoints, points.points() - first);
    std::vector<std::vector<Bounded>> values = replayed(sweep.program, points, first, count, batch);
    std::vector<std::vector<Certified>> certs;
    if (certify) certs = certified_window(sweep, points, first, values, *certify);
    for (std::size_t k = 0; k < count; ++k) {
      // Replaces the extended values by the certified ones, so it has to come before the row is
      // built from values[k].
      if (certify) values[k] = certified_point(sweep, first + k, certs[k], *certify);
      row = std::to_string(first + k + 1);
      for (const Bounded& v : values[k]) {
        row += '\t';
        row += value_text(v.v, sweep.precision, 0);
        row += '\t';
        row += value_text(v.v, sweep.precision, 1);
        if (bounds) {
          row += '\t';
          row += number_text(v.e.re, 2) + " " + number_text(v.e.im, 2);
        }
      }
      row += '\n';
      out << row;
    }
  }
}

int run_sweep(const SweepFiles& files, std::ostream& out, std::ostream& err, int max_depth,
              const CertifyOptions& options, bool share) {
  std::ifstream setup_file(files.setup, std::ios::binary);
  if (!setup_file.is_open()) fail("\n    Cannot open setup.cal file!");
  std::ifstream points_file(files.points, std::ios::binary);
  if (!points_file.is_open()) fail("\n Cannot open the points file " + files.points + " \n");
  PointsTable points = read_points(points_file, files.points);
  std::ifstream expression_file(files.expression, std::ios::binary);
  if (!expression_file.is_open()) {
    fail("\n Cannot open the expression file " + files.expression + " \n");
  }
  TextInput setup{setup_file.rdbuf()};
  CalSettings settings = read_settings(setup, err);
  TextInput expression{expression_file.rdbuf()};
  Sweep sweep = compile_sweep(expression, points, files.points, settings, err, max_depth);
  SweepCertify certify;
  certify.show_bounds = options.show_bounds;
  certify.most_bits = options.most_bits;
  certify.err = &err;
  certify.share = share;
  certify.again = [&](long bits, const std::vector<Overrides>& reading) {
    // Each call reads the file again from its start. clear comes first because seekg does not move
    // a stream whose fail bit is set.
    expression_file.clear();
    expression_file.seekg(0);
    TextInput input{expression_file.rdbuf()};
    std::string header = read_line(input, kMaxHeader);
    // share has to equal certify.share, from which points_per_reading judges how many points fit
    // in a reading.
    return evaluate_points_precisely(input, bits, reading, sweep.definitions,
                                     lines_after_header(header), max_depth, share);
  };
  write_rows(sweep, points, out, &certify);
  // Buffered output can fail as late as the flush, so the stream is tested only after it.
  out.flush();
  if (!out) fail("\n Cannot write the rows of the sweep \n");
  return certify.all_hold ? 0 : kUncertifiedStatus;
}

}  // namespace calc
