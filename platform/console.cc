#include "platform/console.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/exit_signals.h"

namespace platform {
namespace {

bool last_was_cr = false;

bool stdin_is_terminal() {
  static const bool tty = isatty(STDIN_FILENO) != 0;
  return tty;
}

// Reads one byte, retrying on interruption; kEndOfInput on end or error.
int read_byte() {
  for (;;) {
    unsigned char ch;
    ssize_t n = read(STDIN_FILENO, &ch, 1);
    if (n == 1) return ch;
    if (n < 0 && errno == EINTR) continue;
    return kEndOfInput;
  }
}

int read_raw_terminal_byte() {
  termios saved;
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return read_byte();
  termios raw = saved;
  raw.c_lflag &= ~(ICANON | ECHO);
  raw.c_iflag &= ~(ICRNL);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // A signal during the read must not leave the terminal without echo.
  terminal_leaves(STDIN_FILENO, saved);
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  int key = read_byte();
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  terminal_restored();
  // Ctrl-D in raw mode arrives as a byte; treat it as the end of input.
  if (key == 4) return kEndOfInput;
  return key;
}

}  // namespace

int read_key() {
  std::fflush(stdout);
  for (;;) {
    int key = stdin_is_terminal() ? read_raw_terminal_byte() : read_byte();
    bool skip = last_was_cr && key == '\n';
    last_was_cr = key == '\r';
    if (!skip) return key;
  }
}

int read_answer_key() {
  if (stdin_is_terminal()) return read_key();
  int key;
  do {
    key = read_key();
  } while (is_enter(key));
  if (key == kEndOfInput) return key;
  int rest = key;
  while (rest != kEndOfInput && !is_enter(rest)) rest = read_key();
  return key;
}

}  // namespace platform
