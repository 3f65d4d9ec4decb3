#include "symexp/driver/analyzer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/fatal.h"
#include "platform/staged_file.h"
#include "platform/templates.h"
#include "platform/typed_name.h"
#include "symexp/driver/formula.h"
#include "symexp/driver/matrix_reader.h"
#include "symexp/driver/powers.h"
#include "symexp/driver/result_file.h"
#include "symexp/driver/settings.h"
#include "symexp/driver/text_file.h"
#include "symexp/expansion/console_sink.h"
#include "symexp/expansion/expand.h"
#include "symexp/expansion/output_stream.h"

namespace sym {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The files of one run, once the matrix file has been read.
struct OpenFiles {
  std::string matrix_name;  // as typed or given, or "mat"
  std::string result_name;
  std::string matrix_raw;  // the matrix file's bytes
  platform::StagedFile out;
};

void read_file_bytes(std::FILE* f, std::string& text) {
  std::rewind(f);
  char chunk[65536];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, got);
}

[[noreturn]] void input_ended() {
  throw platform::Fatal("\n            Input ended: no file name given!\n", 1);
}

// The program's console text goes to standard output.
class StdoutSink final : public ConsoleSink {
 public:
  void print(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
};

// Run on a file named on the command line, a missing setup.sym is also
// told where its template is.
SplitSettings read_settings(bool file_given) {
  std::string raw;
  if (!read_file("setup.sym", raw))
    throw platform::Fatal(std::string("\n    Cannot open setup.sym file!") +
                              (file_given ? platform::template_hint("setup.sym") : ""),
                          1);
  return settings::parse(raw);
}

// The prompt and the name typed up to Enter, echoed as it is edited.
std::string ask_name() {
  std::printf("\n                Enter file name                 ");
  std::printf("\n  (mat - <ENTER>, *.mat - <file name> <ENTER>): ");
  auto echo = [](std::string_view s) { std::fwrite(s.data(), 1, s.size(), stdout); };
  std::string typed;
  if (!platform::read_typed_name(typed, platform::read_key, echo)) input_ended();
  if (typed.empty()) std::printf(" mat\n");
  return typed;
}

// The retry question after a failed open: true for retry; '2' ends the run.
bool ask_retry() {
  for (;;) {
    std::printf("\n            (1 - retry , 2 - exit ): ");
    int key = platform::read_answer_key();
    if (key == '1') return true;
    if (key == '2') throw platform::Fatal("", 1);
    if (key == platform::kEndOfInput)
      throw platform::Fatal("\n            Input ended: no answer given!\n", 1);
  }
}

// True when the two names reach the same file: the system reads a name only
// up to a NUL byte, and links give one file several names.
bool same_file(const std::string& a, const std::string& b) {
  if (std::string_view(a.c_str()) == std::string_view(b.c_str())) return true;
  std::error_code ec;
  return std::filesystem::equivalent(a.c_str(), b.c_str(), ec);
}

// The result file must be neither the matrix file nor the settings file;
// the text that says why not, or "" when it is neither.
std::string overwrite_problem(const OpenFiles& files) {
  const char* what = same_file(files.result_name, files.matrix_name) ? "the matrix file"
                     : same_file(files.result_name, "setup.sym")     ? "setup.sym"
                                                                     : nullptr;
  if (!what) return "";
  return "\n            The result file " + files.result_name + " would overwrite " + what + "!\n";
}

[[noreturn]] void file_failed(const char* doing, const OpenFiles& files) {
  throw platform::Fatal("\n            Cannot " + std::string(doing) + " " + files.result_name +
                            " file: " + files.out.reason() + "\n",
                        1);
}

void check_written(const OpenFiles& files) {
  if (!files.out.ok()) file_failed("write", files);
}

// Finds the matrix file, by the name given or else through the dialogue,
// reads it, and only then creates the result file: a name that cannot be
// opened leaves every file as it was.
OpenFiles open_files(const std::optional<std::string>& given) {
  for (;;) {
    std::string typed = given ? *given : ask_name();
    OpenFiles files;
    files.matrix_name = typed.empty() ? "mat" : typed;
    files.result_name = typed.empty() ? "out" : result_file_name(typed);
    if (std::string problem = overwrite_problem(files); !problem.empty()) {
      if (given) throw platform::Fatal(problem, 1);
      std::fputs(problem.c_str(), stdout);
      continue;
    }
    if (read_file(files.matrix_name, files.matrix_raw)) {
      if (!files.out.create(files.result_name)) file_failed("create", files);
      return files;
    }
    std::printf("\n            Cannot open *.mat file   ");
    if (given) throw platform::Fatal("\n", 1);
    ask_retry();
  }
}

[[noreturn]] void temporary_failed() {
  throw platform::Fatal("\n            Cannot create a temporary file!", 1);
}

// What write_expressions reports: the shared mode's counts (none in tree
// mode) and the number of statements by powers of s (0 without powers).
struct Written {
  std::optional<SharedCounts> shared;
  std::size_t power_statements = 0;
};

// The expansion of every section of m through `stream`, in `mode`: the one
// place that builds an Expansion, for both entry points. after_each runs
// after every section.
std::optional<SharedCounts> expand_sections(const MatrixDescription& m, OutputStream& stream,
                                            const SplitSettings& splits, const Shortcuts& use,
                                            const Mode& mode,
                                            const std::function<void()>& after_each) {
  Expansion x(stream, splits, use, mode);
  write_sections(m, x, after_each);
  if (!x.sharing) return std::nullopt;
  return SharedCounts{x.sharing->statements.written(), x.sharing->hits};
}

// The expression sections through out, the result file's stream. Without
// powers the expansion writes them there. With powers it writes them to a
// temporary file, from which they are read back and written by the powers
// of s, after the value line of s. after_each runs after every section
// written to the result file. matrix_name is for messages.
Written write_expressions(const MatrixDescription& m, const std::string& matrix_name,
                          OutputStream& out, const SplitSettings& splits, const Shortcuts& use,
                          const Form& form, const std::function<void()>& after_each = {}) {
  Written w;
  if (!form.powers) {
    w.shared = expand_sections(m, out, splits, use, form.mode, after_each);
    return w;
  }
  const NamePowers powers = name_powers(m, matrix_name);
  std::fputs(kPowerValueLine, out.file());
  File plain_file(std::tmpfile());
  if (!plain_file) temporary_failed();
  std::string text;
  {
    OutputStream plain(plain_file.get(), out.progress());
    w.shared = expand_sections(m, plain, splits, use, form.mode, {});
    plain.flush();
    // Rollbacks may have left text beyond the end of the last section.
    const long end = std::ftell(plain_file.get());
    if (end < 0 || std::ferror(plain_file.get())) temporary_failed();
    read_file_bytes(plain_file.get(), text);
    text.resize(std::min(text.size(), static_cast<std::size_t>(end)));
  }
  const Formula f = read_formula(text);
  text = std::string();
  w.power_statements = write_powers(f, powers, out, form.power_settings);
  if (after_each) after_each();
  return w;
}

void report(platform::TimeOfDay start, std::int64_t length,
            const std::optional<SharedCounts>& shared, const Form& form, std::size_t powers) {
  if (shared)
    std::printf("\nStatements written: %zu; sharing hits: %zu", shared->statements, shared->hits);
  if (form.powers) std::printf("\nStatements by powers of s written: %zu", powers);
  std::printf("\nLength of expression: %ld characters", static_cast<long>(length));
  platform::TimeOfDay t = platform::elapsed(start, platform::time_of_day());
  std::printf("\nExecution time = %02d hour %02d min. %02d.%02d sec.                    \n", t.hour,
              t.minute, t.second, t.hundredth);
}

}  // namespace

std::string result_file_name(const std::string& typed) {
  if (typed.size() < 4) return typed + ".out";
  return typed.substr(0, typed.size() - 4) + ".out";
}

Analysis analyze(std::string_view setup_raw, std::string_view matrix_raw, const Shortcuts& use,
                 const Form& form) {
  const SplitSettings splits = settings::parse(setup_raw);
  File file(std::tmpfile());
  if (!file) temporary_failed();
  StringSink console;
  OutputStream out(file.get(), console, use.stream_window);
  const MatrixDescription m = read_matrix(matrix_raw, "mat", file.get());
  const Written w = write_expressions(m, "mat", out, splits, use, form);
  out.write_closing_blanks();
  std::fflush(file.get());
  Analysis a;
  a.power_statements = w.power_statements;
  read_file_bytes(file.get(), a.out);
  a.console = console.text();
  a.shared = w.shared.value_or(SharedCounts{});
  return a;
}

std::string analyze_text(std::string_view setup_raw, std::string_view matrix_raw) {
  return analyze(setup_raw, matrix_raw).out;
}

int run_analyzer(const std::optional<std::string>& given, const Form& form) {
  const SplitSettings splits = read_settings(given.has_value());
  // The result file's buffer outlives the file.
  constexpr std::size_t kBuffer = std::size_t{1} << 20;
  const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kBuffer);
  OpenFiles files = open_files(given);
  std::FILE* file = files.out.file();
  std::setvbuf(file, buffer.get(), _IOFBF, kBuffer);
  StdoutSink console;
  OutputStream out(file, console);
  MatrixDescription m = read_matrix(files.matrix_raw, files.matrix_name, file);
  files.matrix_raw.clear();
  check_written(files);
  platform::TimeOfDay start = platform::time_of_day();
  const Written w = write_expressions(m, files.matrix_name, out, splits, Shortcuts{}, form,
                                      [&] { check_written(files); });
  // The result takes its name only when all of it is on disk.
  out.write_closing_blanks();
  if (!files.out.commit()) file_failed("write", files);
  report(start, out.length(), w.shared, form, w.power_statements);
  return 0;
}

}  // namespace sym
