#include "symexp/driver/analyzer.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/fatal.h"
#include "platform/staged_file.h"
#include "platform/templates.h"
#include "platform/typed_name.h"
#include "symexp/driver/matrix_reader.h"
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

// The shared mode's counts of an analysis.
SharedCounts counts_of(const std::optional<Sharing>& sharing) {
  SharedCounts c;
  if (sharing) {
    c.statements = sharing->statements.written();
    c.hits = sharing->hits;
  }
  return c;
}

void report(platform::TimeOfDay start, std::int64_t length,
            const std::optional<SharedCounts>& shared) {
  if (shared)
    std::printf("\nStatements written: %zu; sharing hits: %zu", shared->statements, shared->hits);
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
                 const Mode& mode) {
  const SplitSettings splits = settings::parse(setup_raw);
  File file(std::tmpfile());
  if (!file) throw platform::Fatal("\n            Cannot create a temporary file!", 1);
  StringSink console;
  OutputStream out(file.get(), console, use.stream_window);
  const MatrixDescription m = read_matrix(matrix_raw, "mat", file.get());
  std::optional<Sharing> sharing;
  if (mode.shared) sharing.emplace(mode.sharing);
  Expansion x(out, splits, use, sharing ? &*sharing : nullptr);
  write_sections(m, x);
  out.write_closing_blanks();
  std::fflush(file.get());
  Analysis a;
  read_file_bytes(file.get(), a.out);
  a.console = console.text();
  a.shared = counts_of(sharing);
  return a;
}

std::string analyze_text(std::string_view setup_raw, std::string_view matrix_raw) {
  return analyze(setup_raw, matrix_raw).out;
}

int run_analyzer(const std::optional<std::string>& given, const Mode& mode) {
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
  std::optional<Sharing> sharing;
  if (mode.shared) sharing.emplace(mode.sharing);
  Expansion x(out, splits, Shortcuts{}, sharing ? &*sharing : nullptr);
  write_sections(m, x, [&] { check_written(files); });
  // The result takes its name only when all of it is on disk.
  out.write_closing_blanks();
  if (!files.out.commit()) file_failed("write", files);
  std::optional<SharedCounts> shared;
  if (sharing) shared = counts_of(sharing);
  report(start, out.length(), shared);
  return 0;
}

}  // namespace sym
