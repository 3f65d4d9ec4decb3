/*
 * Turns a command line into a listing of terms. The arguments are checked first, then the result
 * file is read into a graph, the statements to list are settled, and each selection is written to
 * the output stream. Bad arguments end with the usage text and status 2 before the file is opened;
 * later failures arrive as exceptions, which run_symterms turns into a message and a status.
 */
#include "symterms/symterms.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "platform/fatal.h"
#include "symterms/dominant.h"
#include "symterms/term_graph.h"

namespace terms {

namespace {

constexpr const char* kUsage =
    "usage: symterms [--error E] [--keep NAME]... [--limit N] [--only NAME]... FILE.out\n";

constexpr const char* kHelp =
    "Lists the terms of each coefficient statement (d..., n...) of a result file of\n"
    "symexp --shared --powers in non-increasing magnitude at its values, until their\n"
    "sum is within the relative error E of the exact value (default 0: every term).\n"
    "  --error E    the relative error to reach\n"
    "  --keep NAME  every term that contains NAME is kept\n"
    "  --limit N    at most N terms a coefficient (default 10000)\n"
    "  --only NAME  only the statement NAME (any number of times)\n"
    "Records, tab-separated: coef NAME EXACT TOTAL KEPT ERROR, then term NAME VALUE\n"
    "FACTOR*FACTOR*... for each kept term. Exit status 0; 1 for a file that cannot\n"
    "be used; 2 for a bad command line.\n";

struct Options {
  Settings settings;
  std::vector<std::string> only;
  std::string file;
};

// The whole text must be consumed, so 1e-3 passes and 5x does not. errno is cleared first because
// strtold sets it on a range error but does not reset it on success.
std::optional<long double> real_number(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const long double v = std::strtold(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || errno != 0 || !std::isfinite(v) ||
      v < 0) {
    return std::nullopt;
  }
  return v;
}

// The options, or a problem with them.
std::optional<Options> parse(const std::vector<std::string>& args, std::string& problem) {
  Options o;
  bool files_only = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!files_only && (a == "--error" || a == "--keep" || a == "--limit" || a == "--only")) {
      if (i + 1 == args.size()) {
        problem = a + " needs a value";
        return std::nullopt;
      }
      // The next argument is taken as it stands, even one that begins with dashes: --keep --only
      // keeps the name --only.
      const std::string& v = args[++i];
      if (a == "--keep") {
        o.settings.keep.push_back(v);
      } else if (a == "--only") {
        o.only.push_back(v);
      } else if (a == "--error") {
        auto e = real_number(v);
        if (!e) {
          problem = "--error needs a number of 0 or more, not " + v;
          return std::nullopt;
        }
        o.settings.error = *e;
      } else {
        auto n = real_number(v);
        // The range is tested before the cast below, since converting a value that size_t cannot
        // hold is undefined. 1e4 passes as 10000, 2.5 fails the floor test.
        if (!n || *n < 1 || *n != std::floor(*n) || *n > 1e15L) {
          problem = "--limit needs a whole number of 1 or more, not " + v;
          return std::nullopt;
        }
        o.settings.limit = static_cast<std::size_t>(*n);
      }
    } else if (!files_only && a == "--") {
      files_only = true;
    } else if (!files_only && a.size() > 1 && a[0] == '-') {
      problem = "unknown option " + a;
      return std::nullopt;
    } else if (o.file.empty()) {
      // A lone "-" also lands here as a file name, as does an argument with a leading dash after
      // "--".
      o.file = a;
    } else {
      problem = "more than one file: " + o.file + " and " + a;
      return std::nullopt;
    }
  }
  if (o.file.empty()) {
    problem = "no result file given";
    return std::nullopt;
  }
  return o;
}

}  // namespace

int run_symterms(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() == 1 && args[0] == "--help") {
    out << kUsage << kHelp;
    return 0;
  }
  std::string problem;
  const std::optional<Options> o = parse(args, problem);
  if (!o) {
    err << "symterms: " << problem << '\n' << kUsage;
    return 2;
  }
  try {
    std::ifstream in(o->file, std::ios::binary);
    if (!in) {
      throw platform::Fatal(o->file + ": cannot be read", 1);
    }
    const ResultGraph r = read_result(in, o->file);
    // Names from --only keep their command-line order and need not be coefficients; without them
    // the coefficients are taken in file order.
    std::vector<std::string> names = o->only;
    if (names.empty()) {
      for (const Statement& s : r.statements) {
        if (is_coefficient(s.name)) {
          names.push_back(s.name);
        }
      }
    }
    // Every name is checked before any selection is written, so one unknown name stops the run
    // without partial output.
    for (const std::string& n : names) {
      if (!r.index.contains(n)) {
        throw platform::Fatal(o->file + ": no statement " + n + " (of --only)", 1);
      }
    }
    for (const Selection& s : select_terms(r, names, o->settings)) {
      write_selection(s, out);
    }
    // Flushing pushes buffered records out, so that a failed write shows in the stream state while
    // the status can still report it.
    out.flush();
    if (!out) {
      throw platform::Fatal("symterms: cannot write the standard output", 1);
    }
  } catch (const platform::Fatal& f) {
    err << f.message << '\n';
    return f.status;
  } catch (const TooLarge& e) {
    err << o->file << ": " << e.what() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace terms
