// The front end of the unit tests: keys come from a script, rendering is
// counted, plain output and bells are recorded. Nothing touches a terminal.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "platform/front_end.h"

class HeadlessFrontEnd : public FrontEnd {
 public:
  explicit HeadlessFrontEnd(Byte rows = 25) : rows_(rows) {}

  void push_key(Byte character) { script_.push_back({InputEvent::Kind::key, {character, 0}, 0}); }
  void push_extended(Byte scan) { script_.push_back({InputEvent::Kind::key, {0, scan}, 0}); }
  void push_text(std::string_view text) {
    for (char c : text) push_key(static_cast<Byte>(c));
  }
  void push_ctrl_break() { script_.push_back({InputEvent::Kind::ctrl_break, {}, 0}); }
  // The host asks the program to end, as a signal would.
  void push_terminate(int signal) { script_.push_back({InputEvent::Kind::terminate, {}, signal}); }
  std::size_t keys_left() const { return script_.size(); }

  // Called when the program waits for a key and the script is empty; the
  // default aborts the test run with a message. Tests may throw from it.
  std::function<void()> on_script_exhausted;
  // Called at every poll for input and every sleep before it acts, so that
  // a test can look at the screen while a long operation runs.
  std::function<void(int timeout_ms)> on_poll;
  std::function<void(int milliseconds)> on_sleep;

  int render_count = 0;
  long slept_milliseconds = 0;  // time passes without the test waiting
  int bell_count = 0;
  std::string plain_output;
  bool released = false;
  int release_count = 0;
  int terminate_signal_pending = 0;  // what pending_terminate_signal answers
  bool shut_down = false;

  Byte display_rows() override { return rows_; }
  void render(const ScreenView& view) override;
  std::optional<InputEvent> poll_input(int timeout_ms) override;
  void write_plain(std::string_view text) override { plain_output.append(text); }
  void sleep(int milliseconds) override {
    if (on_sleep) on_sleep(milliseconds);
    slept_milliseconds += milliseconds;
  }
  void bell() override { ++bell_count; }
  void release_terminal() override {
    released = true;
    ++release_count;
  }
  void reclaim_terminal() override { released = false; }
  int pending_terminate_signal() override { return terminate_signal_pending; }
  void shutdown() override { shut_down = true; }

 private:
  Byte rows_;
  std::deque<InputEvent> script_;
  bool waiting_ = false;
};
