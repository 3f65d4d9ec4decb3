// Console key input: single key presses without echo on a terminal, plain
// bytes when standard input is a pipe or a file.
#pragma once

namespace platform {

// Value of read_key() at the end of input.
constexpr int kEndOfInput = -1;

// Reads one key press without echo. On a terminal the terminal is put into
// raw mode for the read; from a pipe or file one byte is read. A line feed
// right after a carriage return is dropped, so CR LF counts as one Enter.
// Returns kEndOfInput when no more input can come.
int read_key();

// True for the keys that end a typed line (carriage return or line feed).
inline bool is_enter(int key) { return key == '\r' || key == '\n'; }

// Reads the answer to a one-key question. From a pipe or file, line ends
// before the key are skipped and the rest of its line is consumed, so that
// answers can be given one per line. Returns kEndOfInput at the end.
int read_answer_key();

}  // namespace platform
