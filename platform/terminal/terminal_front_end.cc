// The terminal front end: adapts the host's renderer, key decoder and tty
// layer to the simulated PC's front-end interface.
#include "platform/terminal/terminal_front_end.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/codepage/cp437.h"
#include "platform/display.h"
#include "platform/host/terminfo_keys.h"
#include "platform/host/tty.h"

namespace {

constexpr std::size_t READ_CHUNK = 256;

// The event for a decoded key.
InputEvent event_of(const DecodedKey& key) {
  switch (key.kind) {
    case DecodedKey::Kind::ctrl_break: return {InputEvent::Kind::ctrl_break, {}, 0};
    case DecodedKey::Kind::scan: return {InputEvent::Kind::key, {0, key.code}, 0};
    case DecodedKey::Kind::character: break;
  }
  return {InputEvent::Kind::key, {key.code, 0}, 0};
}

// Whole milliseconds from now until then, rounded up so a wait never ends early.
int milliseconds_until(std::chrono::steady_clock::time_point then, std::chrono::steady_clock::time_point now) {
  if (then <= now) return 0;
  auto wait = std::chrono::ceil<std::chrono::milliseconds>(then - now).count();
  return static_cast<int>(std::min<decltype(wait)>(wait, 1 << 30));
}

// The terminal type the options name, else $TERM.
std::string terminal_type(const TerminalOptions& options) {
  if (!options.term.empty()) return options.term;
  const char* type = std::getenv("TERM");
  return type != nullptr ? type : "";
}

// /dev/tty, opened once for keyboard and screen alike (-1 where there is none).
int open_controlling_tty(int& opened) {
  if (opened < 0) opened = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  return opened;
}

// The options with every descriptor below 0 replaced by the terminal's.
TerminalOptions with_terminal_descriptors(TerminalOptions options, int& opened) {
  if (options.input_fd < 0) {
    options.input_fd = isatty(STDIN_FILENO) ? STDIN_FILENO : open_controlling_tty(opened);
    if (options.input_fd < 0) options.input_fd = STDIN_FILENO;
  }
  if (options.output_fd < 0) {
    options.output_fd = isatty(STDOUT_FILENO) ? STDOUT_FILENO : open_controlling_tty(opened);
    if (options.output_fd < 0) options.output_fd = STDOUT_FILENO;
  }
  return options;
}

}  // namespace

// The key table comes from the terminal type; the tty is not touched yet.
TerminalFrontEnd::TerminalFrontEnd(TerminalOptions options)
    : options_(with_terminal_descriptors(std::move(options), opened_tty_)),
      renderer_(options_.output_fd, options_.input_fd, options_.term, options_.fallback_rows),
      decoder_(key_sequences_for_terminal(terminal_type(options_)), options_.escape_wait) {}

// Gives the terminal back if nobody did.
TerminalFrontEnd::~TerminalFrontEnd() {
  shutdown();
  if (opened_tty_ >= 0) close(opened_tty_);
}

// The tty's rows (at most 255), else the fallback rows.
// A terminal too short to show a page (the size notice stands on it) gets
// the standard rows, so that the page shows whole once it is made larger.
Byte TerminalFrontEnd::display_rows() {
  winsize size{};
  for (int fd : {options_.output_fd, options_.input_fd}) {
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) {
      if (size.ws_row < NOTICE_MIN_ROWS) return options_.fallback_rows;
      return static_cast<Byte>(std::min<int>(size.ws_row, 255));
    }
  }
  return options_.fallback_rows;
}

// Raw mode the first time the screen or the keyboard is used.
void TerminalFrontEnd::take_terminal() {
  if (taken_ || shut_down_) return;
  tty_enter_raw(options_.input_fd);
  taken_ = true;
}

// Draws the view; the first render takes the alternate screen. After a
// program run, what changed is drawn over the program's screen until a key
// is read; then the whole view comes back.
void TerminalFrontEnd::render(const ScreenView& view) {
  if (shut_down_ || released_) return;
  take_terminal();
  last_render_ = now();
  ScreenView shown = size_notice_.fit(view, terminal_size_of(options_.output_fd));
  CellGridView grid{shown.cells,         shown.rows,       shown.monochrome,    shown.blink,
                    shown.cursor_column, shown.cursor_row, shown.cursor_visible};
  if (over_program_ && !key_after_program_) {
    renderer_.render_over_program(grid);
    return;
  }
  if (over_program_) {
    over_program_ = false;
    key_after_program_ = false;
    tty_take_resize();
    renderer_.resume();
  }
  if (tty_take_resize()) renderer_.handle_resize();
  renderer_.render(grid);
  register_emergency_reset();
}

// The renderer's emergency bytes for the signal handlers, again whenever
// they change (they follow the terminal's size).
void TerminalFrontEnd::register_emergency_reset() {
  if (!renderer_.started() || renderer_.emergency_reset() == registered_reset_) return;
  registered_reset_ = renderer_.emergency_reset();
  tty_set_emergency_reset(registered_reset_, options_.output_fd);
}

// Signals first, then decoded keys, waiting in poll() (no CPU) until the
// deadline; a resize ends the wait early.
std::optional<InputEvent> TerminalFrontEnd::poll_input(int timeout_ms) {
  if (shut_down_) return std::nullopt;
  take_terminal();
  if (timeout_ms <= 0) render_while_busy();
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
  bool waited = false;
  for (;;) {
    if (int signal_number = tty_take_terminate_signal()) {
      return InputEvent{InputEvent::Kind::terminate, {}, signal_number};
    }
    // A resize ends the wait too: the caller's next render goes by the new size.
    if (tty_take_resize()) {
      renderer_.handle_resize();
      register_emergency_reset();
      return std::nullopt;
    }
    // A held Esc may only stand alone once the bytes already typed after it
    // are read: a burst of keys can split a sequence between two reads.
    if (decoder_.holding_bytes()) wait_for_input(0);
    Clock::time_point now = Clock::now();
    if (auto key = decoder_.next_key(now)) {
      if (over_program_) key_after_program_ = true;
      return event_of(*key);
    }
    // The terminal is gone: end as a hangup would.
    if (input_ended_) return InputEvent{InputEvent::Kind::terminate, {}, SIGHUP};
    if (waited && now >= deadline) return std::nullopt;
    // A held Esc is decided when its wait passes, even inside a longer timeout.
    Clock::time_point wake_at = deadline;
    if (auto decide = decoder_.decision_time()) wake_at = std::min(wake_at, *decide);
    wait_for_input(milliseconds_until(wake_at, now));
    waited = true;
  }
}

// Only once the screen has been shown, and not while a program has the terminal.
void TerminalFrontEnd::render_while_busy() {
  if (!renderer_.started() || released_) return;
  Clock::time_point at = now();
  if (at - last_render_ < options_.busy_render_delay || at - last_busy_render_ < options_.busy_render_interval) return;
  last_busy_render_ = at;
  render(options_.busy_view ? options_.busy_view() : current_screen_view());
}

// The options' clock, else the steady clock.
TerminalFrontEnd::Clock::time_point TerminalFrontEnd::now() const {
  return options_.clock ? options_.clock() : Clock::now();
}

// One poll() on the keyboard and the wake pipe, and one read.
void TerminalFrontEnd::wait_for_input(int milliseconds) {
  // While a started program has the terminal its keys are its own: only
  // signals are watched (a negative descriptor is skipped by poll).
  pollfd watched[2] = {{released_ ? -1 : options_.input_fd, POLLIN, 0}, {tty_wake_fd(), POLLIN, 0}};
  if (poll(watched, 2, milliseconds) <= 0) return;
  if (watched[1].revents != 0) tty_drain_wake();
  if (watched[0].revents & POLLNVAL) {
    input_ended_ = true;
    return;
  }
  if ((watched[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) return;
  char buffer[READ_CHUNK];
  ssize_t got = read(options_.input_fd, buffer, sizeof buffer);
  if (got > 0) {
    decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(got)), Clock::now());
  } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
    input_ended_ = true;
  }
}

// Lets time pass without reading the keyboard.
void TerminalFrontEnd::sleep(int milliseconds) {
  Clock::time_point end = Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
  for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
    poll(nullptr, 0, milliseconds_until(end, now));
  }
}

// Plain text before the screen is taken or after it is given back; code page 437 as UTF-8.
void TerminalFrontEnd::write_plain(std::string_view text) {
  if (taken_ && !shut_down_) return;
  std::string shown;
  shown.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x80) {
      shown += c;
    } else {
      shown += cp437_to_utf8(&byte, 1);
    }
  }
  tty_write_all(options_.plain_fd, shown.data(), shown.size());
}

// The terminal's bell.
void TerminalFrontEnd::bell() { renderer_.bell(); }

// endwin and the saved settings, for a program run; the screen as the
// program finds it shows the text written before the run.
void TerminalFrontEnd::release_terminal() {
  if (!taken_ || released_ || shut_down_) return;
  if (over_program_) renderer_.resume();
  over_program_ = false;
  renderer_.suspend_showing_picture();
  tty_leave_raw(true);
  released_ = true;
}

// Raw mode again; the program's output stays on the screen until a key is read.
void TerminalFrontEnd::reclaim_terminal() {
  if (!released_ || shut_down_) return;
  released_ = false;
  tty_enter_raw(options_.input_fd);
  over_program_ = true;
  key_after_program_ = false;
}

// Peeks: the signal stays recorded for the next input wait.
int TerminalFrontEnd::pending_terminate_signal() { return tty_terminate_signal_pending(); }

// endwin and the saved settings back exactly; once only.
void TerminalFrontEnd::shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  renderer_.close();
  if (taken_) tty_leave_raw(false);
  tty_set_emergency_reset({}, -1);
  registered_reset_.clear();
  taken_ = false;
  released_ = false;
}
