// The hazards a new user met, for both programs: a mistyped name, a full
// disk, a signal at the prompt, editing keys in the name, the file name on
// the command line. In each a result file appears only when it is complete,
// an earlier result of the name survives every failure, and no temporary
// file is left behind.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/dialogue.h"
#include "tests/process.h"
#include "tests/text_diff.h"

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;  // name -> bytes

const char kNoSplits[] = "five\n0 0\nfour\n0 0\nthree\n0 0\ntwo\n0 0\n";
const char kPrintLast[] = "5\n0\n1\n";
const char kRc[] = "rc\naG1 1 1 1\naG2 1 2 2\naG3 2 1 3\naG4 2 2 4\nb1 1 1\n.x1 1\n.e\n";
const char kRcOut[] = "% rc\r\n\r\nx=4;\r\n";
using e2e::kCalPrompt;
using e2e::kRetry;
using e2e::kSymPrompt;

struct Program {
  const char* what;
  std::string path;
  Files files;        // settings and input
  std::string input;  // the input's name
  std::string result;
};

const Program kSymexp{
    "symexp", SYMEXP_BIN, {{"setup.sym", kNoSplits}, {"rc.mat", kRc}}, "rc.mat", "rc.out"};
const Program kExpcalc{
    "expcalc", EXPCALC_BIN, {{"setup.cal", kPrintLast}, {"rc.out", kRcOut}}, "rc.out", "rc.clc"};

// Every entry of a directory with its bytes (a link shows as "-> target").
Files files_in(const fs::path& dir) {
  Files files;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    files[name] =
        e.is_symlink() ? "-> " + fs::read_symlink(e.path()).string() : e2e::read_file(e.path());
  }
  return files;
}

void put_files(const e2e::ScratchDir& dir, const Files& files) {
  for (const auto& [name, bytes] : files) e2e::write_file(dir.work() / name, bytes);
}

// A run in a fresh directory holding `files`.
struct Outcome {
  e2e::RunResult result;
  Files before, after;
};

Outcome run_with(const Program& p, const Files& files, const std::string& typed,
                 const e2e::RunOptions& options = {}) {
  e2e::ScratchDir dir;
  put_files(dir, files);
  Outcome r;
  r.before = files_in(dir.work());
  r.result = e2e::run_program(p.path, dir, typed, options);
  r.after = files_in(dir.work());
  return r;
}

Files with(Files files, const std::string& name, const std::string& bytes) {
  files[name] = bytes;
  return files;
}

Files without(Files files, const std::string& name) {
  files.erase(name);
  return files;
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// ---------------------------------------------------------------------------
// A name that cannot be opened leaves every file as it was

TEST(MissingInput, EveryFileStaysAsItWas) {
  const std::string sym_open = "\n            Cannot open *.mat file   ";
  const std::string cal_open = "\n            Cannot open *.out file   ";
  struct Case {
    const Program& p;
    std::string typed;
    std::vector<std::string> args;
    std::string console;
  } cases[] = {
      {kSymexp, "rc.mat\n2\n", {}, kSymPrompt + "rc.mat" + sym_open + kRetry},
      {kSymexp, "rc\n2\n", {}, kSymPrompt + "rc" + sym_open + kRetry},
      {kSymexp, "", {"rc.mat"}, sym_open + "\n"},
      {kExpcalc, "rc.out\n2\n", {}, kCalPrompt + "rc.out\n" + cal_open + kRetry},
      {kExpcalc, "", {"rc.out"}, cal_open + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.p.what) + " " + testing::PrintToString(c.typed));
    // The input is missing; an earlier result of every name it could give is there.
    Files files = with(without(c.p.files, c.p.input), c.p.result, "earlier");
    e2e::RunOptions options;
    options.args = c.args;
    Outcome r = run_with(c.p, files, c.typed, options);
    EXPECT_EQ(r.result.status, 1);
    EXPECT_EQ(r.result.console, c.console);
    EXPECT_EQ(r.after, r.before);
  }
}

// ---------------------------------------------------------------------------
// A full disk: a file size limit of 4096 bytes

std::string ladder(int n) {
  std::string text = "ladder\n";
  for (int i = 1; i <= n; ++i) {
    for (int j = std::max(1, i - 1); j <= std::min(n, i + 1); ++j) {
      text += "a" + std::to_string(i) + "_" + std::to_string(j) + " " + std::to_string(i) + " " +
              std::to_string(j) + (i == j ? " 4\n" : " -1\n");
    }
  }
  return text + "b1 1 1\n.x" + std::to_string(n) + " " + std::to_string(n) + "\n.e\n";
}

std::string many_statements(int n) {
  std::string text = "% many\r\n";
  for (int i = 0; i < n; ++i) text += "v" + std::to_string(i) + "=" + std::to_string(i) + ";\r\n";
  return text;
}

TEST(FullDisk, TheWriteFailsLoudlyAndTheEarlierResultSurvives) {
  const Program sym{
      "symexp", SYMEXP_BIN, {{"setup.sym", kNoSplits}, {"rc.mat", ladder(12)}}, "rc.mat", "rc.out"};
  const Program cal{"expcalc",
                    EXPCALC_BIN,
                    {{"setup.cal", "5\n0\n3000\n"}, {"rc.out", many_statements(2000)}},
                    "rc.out",
                    "rc.clc"};
  for (const Program* p : {&sym, &cal}) {
    SCOPED_TRACE(p->what);
    // Without the limit the result is well over 4096 bytes.
    Outcome complete = run_with(*p, p->files, p->input + "\n");
    ASSERT_EQ(complete.result.status, 0);
    ASSERT_GT(complete.after.at(p->result).size(), 8000u);

    e2e::RunOptions limited;
    limited.file_size_limit = 4096;
    Outcome r = run_with(*p, with(p->files, p->result, "earlier"), p->input + "\n", limited);
    EXPECT_EQ(r.result.status, 1);
    EXPECT_TRUE(ends_with(r.result.console,
                          "\n            Cannot write " + p->result + " file: File too large\n"))
        << r.result.console;
    EXPECT_EQ(r.result.console.find("Length of expression"), std::string::npos);
    EXPECT_EQ(r.after, r.before);
  }
}

// ---------------------------------------------------------------------------
// A signal on a terminal

struct TerminalRun {
  int status = -1;
  bool echo_after = false;  // the terminal's echo flag once the program ended
  std::string screen;
  Files at_signal;  // the directory when the signal came
};

// Reads what the program shows until `text` has appeared; false after 20 s.
bool read_until(int master, std::string& screen, const std::string& text) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (screen.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > end) return false;
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) return false;
    screen.append(buf, static_cast<std::size_t>(n));
  }
  return true;
}

// True once the terminal's echo is off: the program waits for a key.
bool wait_for_key_read(int master) {
  for (int i = 0; i < 2000; ++i) {
    termios t;
    if (tcgetattr(master, &t) == 0 && !(t.c_lflag & ECHO)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Runs the program on a pseudo-terminal in dir.work(). With no keys, the
// signal comes while it waits at the prompt: SIGINT as Ctrl-C typed, the
// others sent. With keys, they are typed at the prompt and the signal is
// sent once `shown` has appeared.
TerminalRun signal_on_terminal(const std::string& program, const e2e::ScratchDir& dir, int sig,
                               const std::string& keys = "", const std::string& shown = "") {
  TerminalRun run;
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) {
    ADD_FAILURE() << "forkpty failed";
    return run;
  }
  if (pid == 0) {
    if (chdir(dir.work().c_str()) != 0) _exit(126);
    alarm(60);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  bool ready = read_until(master, run.screen, "<ENTER>): ") && wait_for_key_read(master);
  if (ready && !keys.empty()) {
    ready = write(master, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size()) &&
            read_until(master, run.screen, shown);
  }
  EXPECT_TRUE(ready) << e2e::visible(run.screen);
  run.at_signal = files_in(dir.work());
  if (sig == SIGINT && keys.empty())
    EXPECT_EQ(write(master, "\x03", 1), 1);
  else
    kill(pid, sig);
  int raw = 0;
  waitpid(pid, &raw, 0);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw) + 1000;
  termios t;
  run.echo_after = tcgetattr(master, &t) == 0 && (t.c_lflag & ECHO);
  close(master);
  return run;
}

TEST(Signal, AtThePromptTheTerminalGetsItsEchoBack) {
  for (const Program* p : {&kSymexp, &kExpcalc}) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(p->what) + " signal " + std::to_string(sig));
      e2e::ScratchDir dir;
      put_files(dir, with(p->files, p->result, "earlier"));
      const Files before = files_in(dir.work());
      TerminalRun r = signal_on_terminal(p->path, dir, sig);
      EXPECT_EQ(r.status, 128 + sig);
      EXPECT_TRUE(r.echo_after);
      EXPECT_EQ(files_in(dir.work()), before);
    }
  }
}

// A signal while the result is being written removes the temporary file:
// a ladder whose numerator takes far longer than the test waits.
TEST(Signal, DuringTheRunTheEarlierResultSurvives) {
  std::string mat = "ladder\n";
  for (int i = 1; i <= 60; ++i) {
    for (int j = std::max(1, i - 1); j <= std::min(60, i + 1); ++j)
      mat += "a" + std::to_string(i) + "_" + std::to_string(j) + " " + std::to_string(i) + " " +
             std::to_string(j) + " 1\n";
  }
  mat += "b1 1 1\n.x60 60\n.e\n";
  e2e::ScratchDir dir;
  put_files(dir, {{"setup.sym", kNoSplits}, {"m.mat", mat}, {"m.out", "earlier"}});
  const Files before = files_in(dir.work());
  TerminalRun r = signal_on_terminal(SYMEXP_BIN, dir, SIGTERM, "m.mat\r", "det");
  EXPECT_EQ(r.status, 128 + SIGTERM) << e2e::visible(r.screen);
  // The result was on its way, under its temporary name.
  EXPECT_EQ(r.at_signal.size(), before.size() + 1);
  EXPECT_TRUE(r.echo_after);
  EXPECT_EQ(files_in(dir.work()), before);
}

// ---------------------------------------------------------------------------
// Editing keys in a piped name

TEST(EditingKeys, NoControlCharacterReachesAFileName) {
  struct Case {
    const Program& p;
    std::string typed;  // a name with editing keys, then the same name plain
    std::string plain;
    std::string echo;
  } cases[] = {
      {kSymexp,
       "rc.mq\x7f"
       "at\n",
       "rc.mat\n", "rc.mq\b \bat"},
      {kSymexp, "rc.m\x1b[D\x1b[Cat\n", "rc.mat\n", "rc.mat"},
      {kExpcalc, "rc.oq\but\n", "rc.out\n", "rc.oq\b \but"},
      {kExpcalc, "\x01r\x1bOAc.out\n", "rc.out\n", "rc.out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.typed));
    Outcome edited = run_with(c.p, c.p.files, c.typed);
    Outcome plain = run_with(c.p, c.p.files, c.plain);
    ASSERT_EQ(edited.result.status, 0) << edited.result.console;
    EXPECT_EQ(edited.after, plain.after);  // the same files, none more
    const std::string prompt = c.p.path == kSymexp.path ? kSymPrompt : kCalPrompt;
    EXPECT_EQ(edited.result.console.substr(0, prompt.size() + c.echo.size()), prompt + c.echo);
  }
}

// ---------------------------------------------------------------------------
// The file name on the command line

// The console of a typed run without its dialogue: the prompt and the echo.
std::string after_dialogue(const Program& p, const std::string& console) {
  const std::string dialogue =
      p.path == kSymexp.path ? kSymPrompt + p.input : kCalPrompt + p.input + "\n";
  EXPECT_EQ(console.substr(0, dialogue.size()), dialogue);
  return console.substr(std::min(dialogue.size(), console.size()));
}

TEST(CommandLine, AFileNameReplacesTheDialogue) {
  for (const Program* p : {&kSymexp, &kExpcalc}) {
    SCOPED_TRACE(p->what);
    Outcome typed = run_with(*p, p->files, p->input + "\n");
    e2e::RunOptions named;
    named.args = {p->input};
    Outcome given = run_with(*p, p->files, "", named);
    ASSERT_EQ(given.result.status, 0) << given.result.console;
    EXPECT_EQ(given.after, typed.after);
    auto masked = [](const std::string& console) {
      return e2e::zero_digits_after(e2e::mask_elapsed_time(console), "Время вычислений");
    };
    EXPECT_EQ(masked(given.result.console), masked(after_dialogue(*p, typed.result.console)));
    EXPECT_EQ(given.result.errors, "");
  }
}

// In a new directory without the settings, a run on a file named on the
// command line says where the installed template is; the prompted run
// keeps its message as it is.
TEST(CommandLine, MissingSettingsNameTheTemplate) {
  for (const Program* p : {&kSymexp, &kExpcalc}) {
    SCOPED_TRACE(p->what);
    const std::string settings = p == &kSymexp ? "setup.sym" : "setup.cal";
    Files without = p->files;
    without.erase(settings);
    e2e::RunOptions named;
    named.args = {p->input};
    const Outcome given = run_with(*p, without, "", named);
    EXPECT_EQ(given.result.status, 1);
    const std::string message = "\n    Cannot open " + settings + " file!";
    EXPECT_EQ(given.result.console, message + "\n    The template is " SYMEXP_TEMPLATE_DIR "/" +
                                        settings + ": copy it into this directory.\n");
    EXPECT_EQ(given.after, given.before);
    const Outcome typed = run_with(*p, without, p->input + "\n");
    EXPECT_EQ(typed.result.console, message);
  }
}

TEST(CommandLine, OptionsAndBadCommandLines) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out_start, err_start;  // of standard output and standard error
  } cases[] = {
      {{"--help"}, 0, "usage: @ [FILE.", ""},
      {{"--version"}, 0, "@ 1.0\n", ""},
      {{"-x"}, 2, "", "@: unknown option -x\nusage: @ [FILE."},
      {{"-"}, 2, "", "@: unknown option -\nusage: @ [FILE."},
      {{"a", "b"}, 2, "", "@: one file name only, not also b\nusage: @ [FILE."},
  };
  auto named = [](std::string text, const std::string& name) {
    for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, name);
    return text;
  };
  for (const Program* p : {&kSymexp, &kExpcalc}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(p->what) + " " + c.args[0]);
      e2e::RunOptions options;
      options.args = c.args;
      // No settings needed: the command line is answered first.
      Outcome r = run_with(*p, {}, "", options);
      EXPECT_EQ(r.result.status, c.status);
      EXPECT_EQ(r.result.console.substr(0, named(c.out_start, p->what).size()),
                named(c.out_start, p->what));
      EXPECT_EQ(r.result.errors.substr(0, named(c.err_start, p->what).size()),
                named(c.err_start, p->what));
      EXPECT_TRUE(r.after.empty());
    }
  }
}

// Without a dialogue to come back to, a refused name ends the run.
TEST(CommandLine, ARefusedNameEndsTheRun) {
  Outcome sym = run_with(kSymexp, with(kSymexp.files, "x.out", kRc), "", {{"x.out"}});
  EXPECT_EQ(sym.result.status, 1);
  EXPECT_EQ(sym.result.console,
            "\n            The result file x.out would overwrite the matrix file!\n");
  EXPECT_EQ(sym.after, sym.before);
  Outcome cal = run_with(kExpcalc, with(kExpcalc.files, "x.clc", kRcOut), "", {{"x.clc"}});
  EXPECT_EQ(cal.result.status, 1);
  EXPECT_EQ(cal.result.console,
            "\n            x.clc would be its own result file: give the name of an .out file\n");
  EXPECT_EQ(cal.after, cal.before);
}

}  // namespace
