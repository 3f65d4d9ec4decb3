// The end of a run by SIGINT, SIGTERM or SIGHUP: the terminal gets its
// settings back, the result file being written is removed, and the program
// ends with status 128 + the signal's number. Also makes a write beyond the
// file size limit fail with an error rather than end the program, so that
// the failure is reported like any other.
#pragma once

#include <termios.h>

namespace platform {

// Installs the handlers; signals that were ignored when the program
// started (as for a job run in the background) stay ignored. Call once, at
// the start of main.
void install_exit_signals();

// The terminal on fd is about to leave its settings `saved`: a signal puts
// them back until terminal_restored() is called.
void terminal_leaves(int fd, const termios& saved);
void terminal_restored();

// The file at path (a copy of the name is kept, up to 4095 characters) is
// removed by a signal until forget_file_on_signal() is called.
void remove_file_on_signal(const char* path);
void forget_file_on_signal();

}  // namespace platform
