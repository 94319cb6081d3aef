// Terminal settings and signals. The state lives in plain globals because
// the signal handlers read it; everything they touch is async-signal-safe
// (tcsetattr, write, sigaction, raise).
#include "platform/host/tty.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

struct TtyState {
  bool saved = false;
  int fd = -1;
  termios original{};
  volatile sig_atomic_t raw = 0;
  volatile sig_atomic_t program_running = 0;
  volatile sig_atomic_t terminate_signal = 0;
  volatile sig_atomic_t resized = 0;
  char reset_bytes[256] = {};
  volatile sig_atomic_t reset_length = 0;
  int reset_fd = -1;
};

TtyState tty;
int wake_pipe[2] = {-1, -1};
bool handlers_installed = false;

// Every other signal whose default ends the process: crashes, and those a
// user or the system may send (they still end it, after the terminal).
constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGABRT, SIGBUS,  SIGFPE,  SIGILL,    SIGTRAP, SIGSYS, SIGUSR1, SIGUSR2,
                                 SIGALRM, SIGPIPE, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,  SIGPWR};

// Wakes the input wait; the pipe is non-blocking, a full pipe already wakes it.
void wake() {
  if (wake_pipe[1] < 0) return;
  char byte = 1;
  [[maybe_unused]] ssize_t ignored = write(wake_pipe[1], &byte, 1);
}

// Puts the terminal back from inside a signal handler or at exit.
void emergency_restore() {
  if (!tty.raw) return;
  if (tty.reset_length > 0 && tty.reset_fd >= 0) {
    tty_write_all(tty.reset_fd, tty.reset_bytes, static_cast<std::size_t>(tty.reset_length));
  }
  tcsetattr(tty.fd, TCSANOW, &tty.original);
  tty.raw = 0;
}

// SIGTERM and SIGHUP: the program ends through its exit chain.
void on_terminate_signal(int signal_number) {
  int saved_errno = errno;
  tty.terminate_signal = signal_number;
  wake();
  errno = saved_errno;
}

// SIGWINCH: repaint on the next occasion.
void on_resize_signal(int) {
  int saved_errno = errno;
  tty.resized = 1;
  wake();
  errno = saved_errno;
}

// SIGINT and SIGQUIT: a started program's to take; while the screen is
// taken (keys cannot raise them then) a request to end like SIGTERM;
// before that the signal ends the process as it would have.
void on_interrupt_signal(int signal_number) {
  if (tty.program_running) return;
  if (tty.raw) {
    on_terminate_signal(signal_number);
    return;
  }
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

// The action each fatal signal had before ours. Whoever handled one
// before (a sanitizer, whose report of a crash is what its build is for)
// takes it after the terminal is put back.
struct sigaction previous_action[NSIG];

// Signals that end the process: the terminal put back first, then the
// action from before ours; the default one, raised again (no deferring),
// ends the process with the signal's own result.
void on_fatal_signal(int signal_number, siginfo_t* info, void* context) {
  emergency_restore();
  const struct sigaction& previous = previous_action[signal_number];
  sigaction(signal_number, &previous, nullptr);
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(signal_number, info, context);
    return;
  }
  if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signal_number);
    return;
  }
  raise(signal_number);
}

// Installs one handler.
void install(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal_number, &action, nullptr);
}

// Creates the self-pipe the handlers wake the input wait with.
void ensure_wake_pipe() {
  if (wake_pipe[0] >= 0) return;
  if (pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) wake_pipe[0] = wake_pipe[1] = -1;
}

}  // namespace

// Writes the whole buffer, retrying after interruptions.
void tty_write_all(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
}

// Raw mode from the settings saved for this descriptor.
bool tty_enter_raw(int fd) {
  if (!isatty(fd)) return false;
  if (!tty.saved || tty.fd != fd) {
    if (tcgetattr(fd, &tty.original) != 0) return false;
    tty.saved = true;
    tty.fd = fd;
  }
  termios raw = tty.original;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  // The screen's bytes go out as written: a line feed only moves down.
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(tty.fd, TCSANOW, &raw) != 0) return false;
  tty.program_running = 0;
  tty.raw = 1;
  return true;
}

// The saved settings back, as they were found.
void tty_leave_raw(bool program_run) {
  tty.program_running = program_run ? 1 : 0;
  if (!tty.saved) return;
  tcsetattr(tty.fd, TCSANOW, &tty.original);
  tty.raw = 0;
  // For good: the next owner of the screen saves its own settings.
  if (!program_run) tty.saved = false;
}

// Whether raw mode is on.
bool tty_is_raw() { return tty.raw != 0; }

// Copies the bytes into the fixed buffer the handlers read.
void tty_set_emergency_reset(std::string_view bytes, int fd) {
  tty.reset_length = 0;
  std::size_t length = std::min(bytes.size(), sizeof tty.reset_bytes);
  if (length > 0) std::memcpy(tty.reset_bytes, bytes.data(), length);
  tty.reset_fd = fd;
  tty.reset_length = static_cast<sig_atomic_t>(length);
}

// The atexit safety net and its like.
void tty_restore_now() { emergency_restore(); }

// The wake pipe first, then each handler once.
void tty_install_signal_handlers() {
  ensure_wake_pipe();
  if (handlers_installed) return;
  handlers_installed = true;
  install(SIGTERM, on_terminate_signal, SA_RESTART);
  install(SIGHUP, on_terminate_signal, SA_RESTART);
  install(SIGWINCH, on_resize_signal, SA_RESTART);
  install(SIGINT, on_interrupt_signal, SA_RESTART);
  install(SIGQUIT, on_interrupt_signal, SA_RESTART);
  for (int signal_number : FATAL_SIGNALS) {
    struct sigaction& previous = previous_action[signal_number];
    if (sigaction(signal_number, nullptr, &previous) != 0) continue;
    // A signal the parent chose to ignore stays ignored.
    if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_sigaction = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    // A stack of its own, where the earlier handler set one up, serves ours too.
    action.sa_flags = SA_SIGINFO | SA_NODEFER | (previous.sa_flags & SA_ONSTACK);
    sigaction(signal_number, &action, nullptr);
  }
}

// The read end of the wake pipe (-1 when it could not be made).
int tty_wake_fd() {
  ensure_wake_pipe();
  return wake_pipe[0];
}

// Reads the pipe empty; it is non-blocking.
void tty_drain_wake() {
  if (wake_pipe[0] < 0) return;
  char buffer[64];
  while (read(wake_pipe[0], buffer, sizeof buffer) > 0) {
  }
}

// Reads and clears the recorded ending signal.
int tty_take_terminate_signal() {
  int signal_number = tty.terminate_signal;
  tty.terminate_signal = 0;
  return signal_number;
}

int tty_terminate_signal_pending() { return tty.terminate_signal; }

// Reads and clears the resize note.
bool tty_take_resize() {
  bool resized = tty.resized != 0;
  tty.resized = 0;
  return resized;
}

// Start state for tests; the handlers stay installed.
void reset_tty() {
  tty.saved = false;
  tty.fd = -1;
  tty.raw = 0;
  tty.program_running = 0;
  tty.terminate_signal = 0;
  tty.resized = 0;
  tty.reset_length = 0;
  tty.reset_fd = -1;
  tty_drain_wake();
}
