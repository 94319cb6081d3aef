// The terminal device beneath the screen: its settings saved the first
// time the screen is taken, raw mode while the program owns it, and the
// saved settings put back on every way out, signals included. Signal
// handlers only record what came and wake the input wait through a pipe;
// the fatal ones put the terminal back themselves, then leave the signal
// to whoever handled it before (a sanitizer) or end the process.
#pragma once

#include <cstddef>
#include <string_view>

// Saves fd's settings the first time (later calls keep that first save)
// and switches fd to raw mode: no signals from keys (Ctrl+C arrives as
// byte 03h), no line editing, no echo, no flow control, no CR to LF,
// output unchanged.
// False when fd is not a terminal.
bool tty_enter_raw(int fd);
// Puts the saved settings back exactly, for a program run (program_run:
// the interrupt key then ends only that program) or for good (the save is
// then forgotten).
void tty_leave_raw(bool program_run);
bool tty_is_raw();

// Bytes written to the terminal when a fatal signal or exit finds the
// screen still taken (leave the alternate screen, show the cursor, plain
// attributes). Kept in a fixed buffer that signal handlers can use.
void tty_set_emergency_reset(std::string_view bytes, int fd);
// Puts the terminal back if it is still taken; safe to call at any time.
void tty_restore_now();

// Installs the handlers: SIGTERM and SIGHUP ask the program to end, SIGWINCH
// notes a resize, SIGINT and SIGQUIT ask to end while the screen is taken
// (keys cannot raise them in raw mode), are left to a program run with
// the terminal, and otherwise end the process; the fatal signals put the
// terminal back, then go to the action they had before (a sanitizer's
// report of a crash) or end the process.
// Idempotent.
void tty_install_signal_handlers();
// The descriptor that becomes readable when a signal was recorded.
int tty_wake_fd();
// Empties the wake pipe.
void tty_drain_wake();
// The signal that asked the program to end (0: none); cleared by reading.
int tty_take_terminate_signal();
// The same, left recorded.
int tty_terminate_signal_pending();
// Whether the terminal was resized since the last call.
bool tty_take_resize();

// Writes all the bytes to fd, again after interruptions, until an error;
// safe in a signal handler.
void tty_write_all(int fd, const char* bytes, std::size_t length);

// Forgets the saved settings and recorded signals (tests).
void reset_tty();
