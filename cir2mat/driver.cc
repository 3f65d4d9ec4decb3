#include "cir2mat/driver.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cir2mat/output_files.h"
#include "cir2mat/translate.h"

namespace cir {
namespace {

namespace fs = std::filesystem;

constexpr const char* kVersion = "cir2mat 1.0";

constexpr const char* kUsage =
    "usage: cir2mat CIRCUIT.cir\n"
    "       cir2mat --entries CIRCUIT.cir\n"
    "Reads a SPICE-style netlist and writes CIRCUIT.mat, the modified nodal\n"
    "equations for symexp with each element once, as an edge in the row and\n"
    "the column graph, and CIRCUIT.legend, a tab-separated table of what each\n"
    "element line and unknown stands for.\n"
    "  --entries  write matrix entries instead: an element at every position\n"
    "             it has in the matrix, at s = 1\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "See cir2mat(1) for the netlist syntax and the files.\n";

int usage_error(const std::string& what, std::ostream& err) {
  err << "cir2mat: " << what
      << "\nusage: cir2mat [--entries] CIRCUIT.cir (cir2mat --help for more)\n";
  return kExitUsage;
}

void print(std::ostream& err, const std::string& file, const Deck& deck, const char* what,
           const Diagnostic& d) {
  err << file;
  if (d.line > 0) err << ":" << d.line;
  err << ": " << what << ": " << d.message << "\n";
  const std::string_view text = line_text(deck, d.line);
  if (!text.empty()) err << "    " << text << "\n";
}

void print_remarks(std::ostream& err, const std::string& file, const Translation& t) {
  for (const Diagnostic& w : t.remarks.warnings) print(err, file, t.deck, "warning", w);
  for (const Diagnostic& n : t.remarks.notes) print(err, file, t.deck, "note", n);
}

bool read_file(const std::string& name, std::string& text, std::ostream& err) {
  std::ifstream in(name, std::ios::binary);
  if (in) {
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
  }
  if (!in || fs::is_directory(name)) {
    err << "cir2mat: cannot read " << name << ": "
        << (fs::is_directory(name) ? "it is a directory" : std::strerror(errno)) << "\n";
    return false;
  }
  return true;
}

// "3 rows, 8 entries, 1 unknown" or "3 rows, 5 elements, 1 source, 1 unknown".
std::string counts(const MatrixSystem& s) {
  auto count = [](std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::string text = std::to_string(s.rows.size()) + " rows, ";
  if (s.form == Form::edges)
    text += count(s.elements.size(), "element", "elements") + ", " +
            count(s.sources.size(), "source", "sources");
  else
    text += std::to_string(s.coefficients.size() + s.right_hand_side.size()) + " entries";
  return text + ", " + count(s.unknowns.size(), "unknown", "unknowns");
}

int translate_file(const std::string& input, Form form, std::ostream& out, std::ostream& err) {
  const fs::path mat = fs::path(input).replace_extension(".mat");
  const fs::path legend = fs::path(input).replace_extension(".legend");
  if (mat == fs::path(input) || legend == fs::path(input))
    return usage_error(input + " would be overwritten by its own results", err);
  std::string raw;
  if (!read_file(input, raw, err)) return kExitError;

  Translation t;
  try {
    translate(raw, fs::path(input).filename().string(), legend.filename().string(), t, form);
  } catch (const NetlistError& e) {
    print_remarks(err, input, t);
    print(err, input, t.deck, "error", e);
    err << "cir2mat: nothing written\n";
    return kExitError;
  }
  print_remarks(err, input, t);
  const std::string failed = write_files({{mat, t.mat}, {legend, t.legend}});
  if (!failed.empty()) {
    err << "cir2mat: " << failed << "\n";
    return kExitError;
  }
  out << "cir2mat: wrote " << mat.string() << " (" << counts(t.system) << ") and "
      << legend.string() << "\n";
  return kExitWritten;
}

}  // namespace

int run_cir2mat(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> files;
  Form form = Form::edges;
  for (const std::string& a : args) {
    if (a == "--entries") {
      form = Form::entries;
      continue;
    }
    if (a == "--help" || a == "-h") {
      out << kUsage;
      return kExitWritten;
    }
    if (a == "--version") {
      out << kVersion << "\n";
      return kExitWritten;
    }
    if (a.size() > 1 && a[0] == '-') return usage_error("unknown option " + a, err);
    files.push_back(a);
  }
  if (files.size() != 1)
    return usage_error(files.empty() ? "no netlist given" : "one netlist at a time", err);
  return translate_file(files[0], form, out, err);
}

}  // namespace cir
