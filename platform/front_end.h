// What stands between the simulated PC and a human: something that shows
// the active text page and supplies PC keys. The real terminal is one front
// end (platform/terminal/), the scripted one of the tests another
// (tests/support/).
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/types.h"

// A key as the keyboard BIOS reports it: a character, or for an extended
// key character 0 and the key's scan code.
struct PcKey {
  Byte character = 0;
  Byte scan = 0;
  constexpr bool is_extended() const { return character == 0; }
  constexpr bool operator==(const PcKey&) const = default;
};

struct InputEvent {
  enum class Kind { key, ctrl_break, terminate } kind = Kind::key;
  PcKey key;
  int signal = 0;  // for terminate: the signal that asked the program to end
};

// The picture to show: rows of 80 cells (character, attribute).
struct ScreenView {
  const Byte* cells = nullptr;
  Byte rows = 25;
  bool monochrome = false;  // mode 7 attributes
  bool blink = true;        // attribute bit 7 blinks rather than brightens
  Byte cursor_column = 0;   // 0-based
  Byte cursor_row = 0;
  bool cursor_visible = true;
};

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // Rows of the display, taken when a text mode is set.
  virtual Byte display_rows() = 0;
  // Shows the view; writes only what changed since the last render.
  virtual void render(const ScreenView& view) = 0;
  // The next input, waiting at most timeout_ms (0: do not wait). A wait
  // with a timeout above 0 means the program is idle until a key comes.
  virtual std::optional<InputEvent> poll_input(int timeout_ms) = 0;
  // Lets time pass (the console's delay); input typed meanwhile stays queued.
  virtual void sleep(int milliseconds) = 0;
  // Text written to the console before the screen was first rendered.
  virtual void write_plain(std::string_view text) = 0;
  virtual void bell() = 0;
  // Gives the terminal back in its normal mode (a program run) and takes it again.
  virtual void release_terminal() = 0;
  virtual void reclaim_terminal() = 0;
  // The signal that asked the program to end while a started program has
  // the terminal, left to be read as input later (0: none).
  virtual int pending_terminate_signal() { return 0; }
  // Puts the terminal back as it was found; the last call before exit.
  virtual void shutdown() = 0;
};

void install_front_end(std::unique_ptr<FrontEnd> front_end);
// The installed front end; the program ends with a message when none is.
FrontEnd& front_end();

// Shows a view on the front end (render_screen makes it from the display).
void show_screen(const ScreenView& view);
// Whether a screen has been shown since the front end was installed: until
// then console output also goes to the front end as plain text.
bool screen_has_been_rendered();
