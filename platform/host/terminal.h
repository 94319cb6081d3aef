// The screen on the real terminal, drawn with ncursesw: a grid of 80-column
// rows of (character, attribute) cells in code page 437 with PC attributes.
// It keeps the grid last drawn and sends only cells that differ, leaving
// ncurses to pick the cheapest bytes (its line-scrolling included). Nothing
// is sent, and ncurses does not start, before the first render.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

typedef struct screen SCREEN;

// One picture: rows of COLUMNS cells, each a character byte then an attribute byte.
struct CellGridView {
  const std::uint8_t* cells = nullptr;
  int rows = 25;
  bool monochrome = false;  // monochrome adapter attributes
  bool blink = true;        // attribute bit 7 blinks rather than brightens the background
  int cursor_column = 0;    // 0-based
  int cursor_row = 0;
  bool cursor_visible = true;
};

class TerminalRenderer {
 public:
  static constexpr int COLUMNS = 80;

  // Draws on output_fd, reading (for ncurses only) from input_fd, as
  // terminal type term (empty: $TERM). Where output_fd is not a terminal,
  // the screen is taken to have fallback_rows rows of 80 columns.
  TerminalRenderer(int output_fd, int input_fd, std::string term, int fallback_rows = 25);
  ~TerminalRenderer();
  TerminalRenderer(const TerminalRenderer&) = delete;
  TerminalRenderer& operator=(const TerminalRenderer&) = delete;

  // Shows the picture; starts ncurses and the alternate screen the first time.
  void render(const CellGridView& view);
  // Takes the terminal's new size and repaints the whole picture.
  void handle_resize();
  // Leaves the alternate screen with the terminal in its normal state.
  void suspend();
  // Comes back from suspend and repaints the whole picture.
  void resume();
  // For a program run: suspends, then shows the picture's rows down to the
  // cursor's as plain text on a cleared normal screen, with the cursor
  // after them, as the program's own screen begins.
  void suspend_showing_picture();
  // While suspended after a program run: draws only the cells that differ
  // from the picture kept, straight onto what the program left on the
  // normal screen.
  void render_over_program(const CellGridView& view);
  // Ends ncurses for good; a later render does nothing.
  void close();
  void bell();

  bool started() const { return screen_ != nullptr; }
  // The bytes that put the terminal back in a hurry (plain attributes,
  // cursor shown, alternate screen left); empty before the first render.
  const std::string& emergency_reset() const { return emergency_reset_; }

 private:
  struct Picture {
    std::vector<std::uint8_t> cells;
    int rows = 0;
    bool monochrome = false;
    bool blink = true;
    int cursor_column = -1;
    int cursor_row = -1;
    bool cursor_visible = false;
  };

  bool start();
  void take_terminal_size();
  void draw_cell(int row, int column, std::uint8_t character, std::uint8_t attribute);
  void draw_all();
  // Takes the terminal's size and sends the whole picture afresh.
  void repaint_whole();
  void place_cursor();
  // Sends bytes straight to the terminal, past ncurses.
  void send(const std::string& bytes);
  int colour_pair(int foreground, int background);

  int output_fd_;
  int input_fd_;
  std::string term_;
  int fallback_rows_;
  FILE* output_ = nullptr;
  FILE* input_ = nullptr;
  SCREEN* screen_ = nullptr;
  bool closed_ = false;
  bool suspended_ = false;
  bool drawn_over_program_ = false;  // cells sent past ncurses since the suspend
  bool normal_screen_used_ = false;  // a program run has drawn on the normal screen
  bool unicode_ = true;
  int colours_ = 0;
  int lines_ = 0;
  int columns_ = 0;
  int shown_cursor_ = -1;  // the curs_set state sent last (-1: unknown)
  Picture last_;
  std::vector<int> pair_of_colours_;  // by foreground * 256 + background; 0: not allocated
  std::string emergency_reset_;
};
