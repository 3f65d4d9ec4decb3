#include "symexp/driver/analyzer.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/fatal.h"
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

// The files of one run, once the dialogue has found the matrix file.
struct OpenFiles {
  std::string matrix_name;  // as typed, or "mat"
  std::string matrix_raw;   // the matrix file's bytes
  File out;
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

SplitSettings read_settings() {
  std::string raw;
  if (!read_file("setup.sym", raw))
    throw platform::Fatal("\n    Cannot open setup.sym file!", 1);
  return settings::parse(raw);
}

// Reads a typed name up to Enter, echoing every key.
std::string read_typed_name() {
  std::string typed;
  for (;;) {
    int key = platform::read_key();
    if (key == platform::kEndOfInput) input_ended();
    if (key == '\r' || key == '\n') return typed;
    std::printf("%c", key);
    typed += static_cast<char>(key);
  }
}

File create_result_file(const std::string& name) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (f) {
    std::fclose(f);
    f = std::fopen(name.c_str(), "r+b");
  }
  if (!f) throw platform::Fatal("\n            Cannot create " + name + " file!", 1);
  return File(f);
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

OpenFiles open_files() {
  for (;;) {
    std::printf("\n                Enter file name                 ");
    std::printf("\n  (mat - <ENTER>, *.mat - <file name> <ENTER>): ");
    std::string typed = read_typed_name();
    OpenFiles files;
    std::string result = "out";
    files.matrix_name = typed;
    if (typed.empty()) {
      std::printf(" mat\n");
      files.matrix_name = "mat";
    } else {
      result = result_file_name(typed);
    }
    // Creating the result file empties it: it must be neither the matrix
    // file nor the settings file.
    if (same_file(result, files.matrix_name)) {
      std::printf("\n            The result file %s would overwrite the matrix file!\n",
                  result.c_str());
      continue;
    }
    if (same_file(result, "setup.sym")) {
      std::printf("\n            The result file %s would overwrite setup.sym!\n",
                  result.c_str());
      continue;
    }
    files.out = create_result_file(result);
    if (read_file(files.matrix_name, files.matrix_raw)) return files;
    files.out.reset();
    std::printf("\n            Cannot open *.mat file   ");
    ask_retry();
  }
}

void report(platform::TimeOfDay start, std::int64_t length) {
  std::printf("\nLength of expression: %ld characters", static_cast<long>(length));
  platform::TimeOfDay t = platform::elapsed(start, platform::time_of_day());
  std::printf("\nExecution time = %02d hour %02d min. %02d.%02d sec.                    \n",
              t.hour, t.minute, t.second, t.hundredth);
}

}  // namespace

std::string result_file_name(const std::string& typed) {
  if (typed.size() < 4) return typed + ".out";
  return typed.substr(0, typed.size() - 4) + ".out";
}

Analysis analyze(std::string_view setup_raw, std::string_view matrix_raw, const Shortcuts& use) {
  const SplitSettings splits = settings::parse(setup_raw);
  File file(std::tmpfile());
  if (!file) throw platform::Fatal("\n            Cannot create a temporary file!", 1);
  StringSink console;
  OutputStream out(file.get(), console, use.stream_window);
  const MatrixDescription m = read_matrix(matrix_raw, "mat", file.get());
  Expansion x(out, splits, use);
  write_sections(m, x);
  out.write_closing_blanks();
  std::fflush(file.get());
  Analysis a;
  read_file_bytes(file.get(), a.out);
  a.console = console.text();
  return a;
}

std::string analyze_text(std::string_view setup_raw, std::string_view matrix_raw) {
  return analyze(setup_raw, matrix_raw).out;
}

int run_analyzer() {
  const SplitSettings splits = read_settings();
  // The result file's buffer outlives the file.
  constexpr std::size_t kBuffer = std::size_t{1} << 20;
  const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kBuffer);
  OpenFiles files = open_files();
  std::setvbuf(files.out.get(), buffer.get(), _IOFBF, kBuffer);
  StdoutSink console;
  OutputStream out(files.out.get(), console);
  MatrixDescription m = read_matrix(files.matrix_raw, files.matrix_name, files.out.get());
  files.matrix_raw.clear();
  platform::TimeOfDay start = platform::time_of_day();
  Expansion x(out, splits);
  write_sections(m, x);
  report(start, out.length());
  out.write_closing_blanks();
  files.out.reset();
  return 0;
}

}  // namespace sym
