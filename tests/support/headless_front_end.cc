// The scripted front end of the tests.
#include "tests/support/headless_front_end.h"

#include <cstdio>
#include <cstdlib>

// Counts the render; nothing is drawn.
void HeadlessFrontEnd::render(const ScreenView&) { ++render_count; }

// The next scripted event. A wait for a key with the script used up means
// the test forgot a key: the hook decides (it may push more keys or throw),
// else the run stops with a message rather than hanging.
std::optional<InputEvent> HeadlessFrontEnd::poll_input(int timeout_ms) {
  if (on_poll) on_poll(timeout_ms);
  if (script_.empty() && timeout_ms > 0 && !waiting_) {
    // A hook that throws must still leave the flag clear.
    struct WaitingFlag {
      bool& flag;
      explicit WaitingFlag(bool& f) : flag(f) { flag = true; }
      ~WaitingFlag() { flag = false; }
    } waiting(waiting_);
    if (on_script_exhausted) on_script_exhausted();
    if (script_.empty()) {
      std::fputs("headless front end: the program waits for a key and the script is empty\n", stderr);
      std::abort();
    }
  }
  if (script_.empty()) return std::nullopt;
  InputEvent event = script_.front();
  script_.pop_front();
  return event;
}
