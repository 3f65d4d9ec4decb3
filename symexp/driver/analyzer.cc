#include "symexp/driver/analyzer.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/fatal.h"
#include "symexp/driver/matrix_reader.h"
#include "symexp/driver/output_stream.h"
#include "symexp/driver/result_file.h"
#include "symexp/driver/settings.h"
#include "symexp/driver/text_file.h"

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

void read_settings() {
  std::string raw;
  if (!read_file("setup.sym", raw))
    throw platform::Fatal("\n    Cannot open setup.sym file!", 1);
  settings::parse(raw);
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

void report(platform::TimeOfDay start) {
  std::printf("\nLength of expression: %ld characters", static_cast<long>(outs::leng));
  platform::TimeOfDay t = platform::elapsed(start, platform::time_of_day());
  std::printf("\nExecution time = %02d hour %02d min. %02d.%02d sec.                    \n",
              t.hour, t.minute, t.second, t.hundredth);
}

}  // namespace

std::string result_file_name(const std::string& typed) {
  if (typed.size() < 4) return typed + ".out";
  return typed.substr(0, typed.size() - 4) + ".out";
}

std::string analyze_text(std::string_view setup_raw, std::string_view matrix_raw) {
  settings::parse(setup_raw);
  File out(std::tmpfile());
  if (!out) throw platform::Fatal("\n            Cannot create a temporary file!", 1);
  outs::reset(out.get());
  struct ResetStream {
    ~ResetStream() { outs::reset(nullptr); }
  } reset_stream;
  MatrixDescription m = read_matrix(matrix_raw, "mat", out.get());
  write_sections(m);
  write_closing_blanks(out.get());
  std::fflush(out.get());
  std::string text;
  read_file_bytes(out.get(), text);
  return text;
}

int run_analyzer() {
  read_settings();
  OpenFiles files = open_files();
  static char buffer[1 << 20];
  std::setvbuf(files.out.get(), buffer, _IOFBF, sizeof buffer);
  outs::reset(files.out.get());
  MatrixDescription m = read_matrix(files.matrix_raw, files.matrix_name, files.out.get());
  files.matrix_raw.clear();
  platform::TimeOfDay start = platform::time_of_day();
  write_sections(m);
  report(start);
  write_closing_blanks(files.out.get());
  files.out.reset();
  outs::reset(nullptr);
  return 0;
}

}  // namespace sym
