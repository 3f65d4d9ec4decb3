#include "expcalc/sweep.h"

#include <algorithm>
#include <fstream>

#include "expcalc/certify.h"
#include "expcalc/printing.h"
#include "expcalc/reader.h"
#include "expcalc/recorder.h"
#include "expcalc/replay.h"
#include "platform/fatal.h"

namespace calc {
namespace {

[[noreturn]] void fail(const std::string& message) { throw platform::Fatal{message, 1}; }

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
  return std::move(recorder.recording);
}

// The newest definition of a name, or null.
const Definition* newest(const std::vector<Definition>& defs, const std::string& name) {
  auto found =
      std::find_if(defs.rbegin(), defs.rend(), [&](const Definition& d) { return d.name == name; });
  return found == defs.rend() ? nullptr : &*found;
}

// The definitions that a normal run prints with these settings (`results`).
std::vector<const Definition*> chosen(const std::vector<Definition>& defs, const CalSettings& s,
                                      std::ostream& err) {
  std::vector<const Definition*> out;
  if (s.lastcount > 0) {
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

// The values of one point, certified.
std::vector<Bounded> certified_point(const Sweep& sweep, const PointsTable& points,
                                     std::size_t point, std::vector<Bounded> values,
                                     SweepCertify& c) {
  auto again = [&](long bits) {
    Overrides overrides;
    for (std::size_t k = 0; k < points.names.size(); ++k) {
      overrides[points.names[k]] = points.value(point, k);
    }
    std::vector<Bounded> all = c.again(bits, overrides);
    std::vector<Bounded> picked;
    for (std::size_t d : sweep.definitions) picked.push_back(all[d]);
    return picked;
  };
  std::vector<Certified> certs = certify(values, sweep.precision, again, c.most_bits);
  for (std::size_t r = 0; r < certs.size(); ++r) {
    values[r] = certs[r].value;
    if (!certs[r].holds) {
      c.all_hold = false;
      std::string where = "point " + std::to_string(point + 1) + ": " + sweep.names[r];
      *c.err << uncertified_note(where, certs[r], sweep.precision);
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
    sweep.definitions.push_back(static_cast<std::size_t>(d - rec.definitions.data()));
    results.push_back(d->value);
  }
  sweep.program = build_program(rec, results);
  return sweep;
}

void write_rows(const Sweep& sweep, const PointsTable& points, std::ostream& out,
                SweepCertify* certify) {
  bool bounds = certify && certify->show_bounds;
  out << header_row(sweep, bounds);
  const Program& p = sweep.program;
  Batch batch;
  prepare(batch, p);
  std::string row;
  std::vector<Bounded> values;
  for (std::size_t first = 0; first < points.points(); first += kLanes) {
    std::size_t count = std::min(kLanes, points.points() - first);
    // Lanes past the last point repeat it.
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
      std::size_t point = first + std::min(lane, count - 1);
      for (std::size_t k = 0; k < p.inputs; ++k) {
        set_input(batch, k, lane, points.value(point, k));
      }
    }
    replay(p, batch);
    for (std::size_t lane = 0; lane < count; ++lane) {
      row = std::to_string(first + lane + 1);
      values.clear();
      for (std::size_t r = 0; r < p.results.size(); ++r) {
        values.push_back(result(p, batch, r, lane));
      }
      if (certify) values = certified_point(sweep, points, first + lane, values, *certify);
      for (const Bounded& v : values) {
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
              const CertifyOptions& options) {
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
  certify.again = [&](long bits, const Overrides& overrides) {
    expression_file.clear();
    expression_file.seekg(0);
    TextInput input{expression_file.rdbuf()};
    std::string header = read_line(input, kMaxHeader);
    return evaluate_precisely(input, bits, overrides, lines_after_header(header), max_depth);
  };
  write_rows(sweep, points, out, &certify);
  out.flush();
  if (!out) fail("\n Cannot write the rows of the sweep \n");
  return certify.all_hold ? 0 : kUncertifiedStatus;
}

}  // namespace calc
