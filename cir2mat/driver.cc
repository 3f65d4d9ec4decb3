/*
 * Turns a command line into two result files and an exit status. The arguments are reduced to one
 * netlist name and a form; the netlist is then read whole, translated in memory, and both results
 * are handed over for writing in a single call, so a fault in the input is found before the disk
 * is touched. Messages collect in the Translation along with its deck, and the deck is what turns
 * a line number back into a file, a line and its text. Warnings and errors therefore go through
 * the same printing, whichever way the translation ends.
 */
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

// The most messages of a kind shown, and of a line's text quoted.
constexpr std::size_t kMaxShown = 50;
constexpr std::size_t kQuoted = 100;

int usage_error(const std::string& what, std::ostream& err) {
  err << "cir2mat: " << what
      << "\nusage: cir2mat [--entries] CIRCUIT.cir (cir2mat --help for more)\n";
  return kExitUsage;
}

// A diagnostic numbers its line across the whole deck, included files and all, and the deck maps
// that to a file and a line within it. File 0 is the netlist itself, shown under the name the user
// typed.
void print(std::ostream& err, const std::string& file, const Deck& deck, const char* what,
           const Diagnostic& d) {
  const Origin o = origin(deck, d.line);
  err << (o.file == 0 ? file : deck.files[o.file]);
  if (d.line > 0) err << ":" << o.line;
  err << ": " << what << ": " << d.message << "\n";
  const std::string_view text = line_text(deck, d.line);
  if (text.size() > kQuoted) {
    err << "    " << text.substr(0, kQuoted) << " ...\n";
  } else if (!text.empty()) {
    err << "    " << text << "\n";
  }
}

// Prints the first kMaxShown of a kind of message and counts the rest.
void print_all(std::ostream& err, const std::string& file, const Deck& deck, const char* what,
               const std::vector<Diagnostic>& list) {
  for (std::size_t i = 0; i < list.size() && i < kMaxShown; ++i)
    print(err, file, deck, what, list[i]);
  if (list.size() > kMaxShown)
    err << file << ": " << list.size() - kMaxShown << " more " << what << "s not shown\n";
}

// The notes are about the files written, and left out when there are none.
void print_remarks(std::ostream& err, const std::string& file, const Translation& t, bool written) {
  print_all(err, file, t.deck, "warning", t.remarks.warnings);
  if (written) print_all(err, file, t.deck, "note", t.remarks.notes);
}

// "1 row", "2 rows", "1 entry", "3 entries".
std::string count(std::size_t n, const std::string& noun) {
  std::string text = std::to_string(n) + " " + noun;
  if (n == 1) return text;
  if (noun.back() == 'y') return text.substr(0, text.size() - 1) + "ies";
  return text + "s";
}

bool read_file(const std::string& name, std::string& text, std::ostream& err) {
  std::ifstream in(name, std::ios::binary);
  if (in) {
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
  }
  // A directory can open without error on POSIX systems, so it is asked for separately. An empty
  // file is not a failure: copying nothing sets the fail bit of s, not of in, and text ends up
  // empty.
  if (!in || fs::is_directory(name)) {
    err << "cir2mat: cannot read " << name << ": "
        << (fs::is_directory(name) ? "it is a directory" : std::strerror(errno)) << "\n";
    return false;
  }
  return true;
}

// "3 rows, 8 entries, 1 unknown" or "3 rows, 5 elements, 1 source, 1 unknown".
std::string counts(const MatrixSystem& s) {
  std::string text = count(s.rows.size(), "row") + ", ";
  if (s.form == Form::edges)
    text += count(s.elements.size(), "element") + ", " + count(s.sources.size(), "source");
  else
    text += count(s.coefficients.size() + s.right_hand_side.size(), "entry");
  return text + ", " + count(s.unknowns.size(), "unknown");
}

// Included files, named relative to the file that includes them.
Includer includer_for(const std::string& input) {
  Includer includer;
  std::error_code ignored;
  includer.netlist = fs::weakly_canonical(input, ignored).string();
  // Captures the name by value, because the function object outlives this call.
  includer.read = [input](const std::string& name, const std::string& from,
                          std::string& why) -> std::optional<IncludedFile> {
    // An empty `from` means the netlist itself. From lib/a.inc, the name deep/b.inc becomes
    // lib/deep/b.inc.
    const fs::path base = fs::path(from.empty() ? input : from).parent_path();
    const fs::path path = fs::path(name).is_absolute() ? fs::path(name) : base / name;
    IncludedFile f;
    f.path = path.lexically_normal().string();
    std::error_code error;
    // The path above is for reading and for messages; the key is the canonical form, equal for
    // different spellings of one file.
    f.key = fs::weakly_canonical(path, error).string();
    // Refuses what exists but is no plain file, such as a pipe, which could block the read. A file
    // that does not exist passes on to read_file, which supplies the system's reason.
    if (fs::exists(path, error) && !fs::is_regular_file(path, error)) {
      why = "not a regular file";
      return std::nullopt;
    }
    std::ostringstream message;
    if (!read_file(f.path, f.text, message)) {
      why = message.str();
      // Keeps the reason alone: "cir2mat: cannot read x.inc: No such file or directory" loses all
      // up to its last colon and space. This relies on the form of the message in read_file.
      why = why.substr(why.rfind(": ") + 2);
      if (!why.empty() && why.back() == '\n') why.pop_back();
      return std::nullopt;
    }
    return f;
  };
  return includer;
}

int translate_file(const std::string& input, Form form, std::ostream& out, std::ostream& err) {
  const fs::path mat = fs::path(input).replace_extension(".mat");
  const fs::path legend = fs::path(input).replace_extension(".legend");
  // Replacing the extension leaves filter.mat as it is, so the result would land on the input. The
  // test compares names and comes before any reading.
  if (mat == fs::path(input) || legend == fs::path(input))
    return usage_error(input + " would be overwritten by its own results", err);
  std::string raw;
  if (!read_file(input, raw, err)) return kExitError;

  Translation t;
  try {
    // The translation is filled through a reference, not returned, so that the deck and the
    // remarks gathered so far are still there after a throw.
    translate(raw, fs::path(input).filename().string(), legend.filename().string(), t,
              includer_for(input), form);
  } catch (const NetlistError& e) {
    print_remarks(err, input, t, false);
    std::vector<Diagnostic> errors = t.remarks.errors;
    // The thrown error goes last, behind the faults that were recorded before it.
    errors.push_back(e);
    print_all(err, input, t.deck, "error", errors);
    err << "cir2mat: nothing written\n";
    return kExitError;
  }
  print_remarks(err, input, t, true);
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
  // Arguments act from left to right: --help after a netlist name still shows the text, but an
  // unknown option before it ends the run first. A lone "-" counts as a file name.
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
