// The front end on the real terminal: the text page drawn with the terminal's terminfo strings,
// keys decoded from the terminal's byte sequences, the tty in raw mode
// while the program owns the screen and put back on every way out.
// Nothing touches the terminal until the first render or key wait.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "platform/front_end.h"
#include "platform/host/key_decoder.h"
#include "platform/host/terminal.h"
#include "platform/terminal/size_notice.h"

// Descriptors below 0 choose the terminal: standard input (output) when it
// is one, else the controlling terminal /dev/tty, so that a program started
// with its input redirected still reads its keys from the terminal.
struct TerminalOptions {
  int input_fd = -1;   // the keyboard (and the tty whose settings are saved)
  int output_fd = -1;  // where the screen goes
  int plain_fd = 1;    // where plain text goes (standard output)
  std::string term;    // terminal type; empty: $TERM
  std::chrono::milliseconds escape_wait = DEFAULT_ESCAPE_WAIT;
  Byte fallback_rows = 25;  // rows where the output is no terminal
  // While the program is busy (it polls for keys without waiting), the
  // screen is brought up to date once it has gone busy_render_delay
  // without a render, then at most every busy_render_interval: long work
  // shows its progress, and the terminal is waited on only a few times a
  // second.
  std::chrono::milliseconds busy_render_delay{100};
  std::chrono::milliseconds busy_render_interval{250};
  // What a busy render shows (empty: the simulated PC's active page) and
  // the clock it goes by (empty: the steady clock).
  std::function<ScreenView()> busy_view;
  std::function<std::chrono::steady_clock::time_point()> clock;
};

class TerminalFrontEnd : public FrontEnd {
 public:
  explicit TerminalFrontEnd(TerminalOptions options = {});
  ~TerminalFrontEnd() override;

  Byte display_rows() override;
  void render(const ScreenView& view) override;
  std::optional<InputEvent> poll_input(int timeout_ms) override;
  void sleep(int milliseconds) override;
  void write_plain(std::string_view text) override;
  void bell() override;
  void release_terminal() override;
  void reclaim_terminal() override;
  int pending_terminate_signal() override;
  void shutdown() override;

 private:
  using Clock = std::chrono::steady_clock;

  void take_terminal();
  void register_emergency_reset();
  // The screen brought up to date during busy work, when it is due.
  void render_while_busy();
  Clock::time_point now() const;
  // Waits up to milliseconds for input or a signal; feeds what arrives.
  void wait_for_input(int milliseconds);

  int opened_tty_ = -1;  // /dev/tty when it was opened for the options
  TerminalOptions options_;
  TerminalRenderer renderer_;
  SizeNotice size_notice_;  // stands in for the screen on a terminal too small for it
  KeyDecoder decoder_;
  bool taken_ = false;     // the screen is the program's (raw mode)
  bool released_ = false;  // handed to a program run
  // Back from a program run: the program's screen stays, drawn over, until
  // the first key is read.
  bool over_program_ = false;
  bool key_after_program_ = false;
  bool shut_down_ = false;
  std::string registered_reset_;  // the emergency bytes the tty layer holds
  bool input_ended_ = false;
  Clock::time_point last_render_{};       // of any kind
  Clock::time_point last_busy_render_{};  // of render_while_busy
};
