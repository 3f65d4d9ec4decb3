#include "platform/exit_signals.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace platform {
namespace {

// What the handler undoes. Each flag is set after its data and cleared
// before the data changes, so that the handler, on whichever thread it
// runs, sees whole data or none.
std::atomic<bool> terminal_armed{false};
int terminal_fd = -1;
termios terminal_saved;

std::atomic<bool> file_armed{false};
char file_path[4096];
static_assert(std::atomic<bool>::is_always_lock_free, "the handler reads the flags");

// Only async-signal-safe calls here.
extern "C" void on_exit_signal(int sig) {
  if (terminal_armed) tcsetattr(terminal_fd, TCSANOW, &terminal_saved);
  if (file_armed) unlink(file_path);
  _exit(128 + sig);
}

void catch_unless_ignored(int sig) {
  struct sigaction old;
  if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
  struct sigaction act;
  std::memset(&act, 0, sizeof act);
  act.sa_handler = on_exit_signal;
  sigemptyset(&act.sa_mask);
  // The handler ends the program: no second signal may interrupt it.
  sigaddset(&act.sa_mask, SIGINT);
  sigaddset(&act.sa_mask, SIGTERM);
  sigaddset(&act.sa_mask, SIGHUP);
  sigaction(sig, &act, nullptr);
}

}  // namespace

void install_exit_signals() {
  catch_unless_ignored(SIGINT);
  catch_unless_ignored(SIGTERM);
  catch_unless_ignored(SIGHUP);
  std::signal(SIGXFSZ, SIG_IGN);
}

void terminal_leaves(int fd, const termios& saved) {
  terminal_armed = false;
  terminal_fd = fd;
  terminal_saved = saved;
  terminal_armed = true;
}

void terminal_restored() { terminal_armed = false; }

void remove_file_on_signal(const char* path) {
  file_armed = false;
  std::strncpy(file_path, path, sizeof file_path - 1);
  file_path[sizeof file_path - 1] = '\0';
  file_armed = true;
}

void forget_file_on_signal() { file_armed = false; }

}  // namespace platform
