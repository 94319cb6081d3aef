// The screen on the real terminal: a grid of 80-column rows of (character,
// attribute) cells in code page 437 with PC attributes, written with the
// terminal's own capabilities (terminfo, through ncurses' tputs so that
// padding rules hold). It keeps what the terminal shows and sends only
// cells that differ, in runs, with the attribute cached so that colours go
// out only when they change, the cheapest cursor move the terminal offers,
// and the terminal's scrolling inside a scroll region that stays set when
// rows move. Nothing is sent before the first render.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/terminal_style.h"

struct term;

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

  // Draws on output_fd as terminal type term (empty: $TERM); input_fd, the
  // keyboard's side of the same terminal, needs nothing from it. Where output_fd is not a
  // terminal, the screen is taken to have fallback_rows rows of 80 columns.
  TerminalRenderer(int output_fd, int input_fd, std::string term, int fallback_rows = 25);
  ~TerminalRenderer();
  TerminalRenderer(const TerminalRenderer&) = delete;
  TerminalRenderer& operator=(const TerminalRenderer&) = delete;

  // Shows the picture; takes the alternate screen the first time.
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
  // normal screen, and leaves the attributes plain.
  void render_over_program(const CellGridView& view);
  // Leaves the terminal for good; a later render does nothing.
  void close();
  void bell();

  bool started() const { return terminal_ != nullptr; }
  // The bytes that put the terminal back in a hurry (whole-screen scroll
  // region, plain attributes, cursor shown, alternate screen left, or the
  // screen cleared where there is none); empty before the first render.
  // They follow the terminal's size.
  const std::string& emergency_reset() const { return emergency_reset_; }

 private:
  // The capabilities used, read once from the terminal's entry.
  struct Capabilities {
    std::string cup, home, cr, cuf, cub, cuf1, cub1, cuu, cud, cuu1, cud1, hpa, vpa;
    std::string csr, ind, ri, indn, rin, el, ech, clear;
    std::string sgr0, bold, blink, smul, rmul, rev, setaf, setab, op;
    std::string civis, cnorm, smcup, rmcup, bel;
    bool auto_margins = false;
    bool eat_newline_glitch = false;
    bool back_colour_erase = false;
  };
  // A cell as the terminal shows it: its glyph's bytes and its style.
  struct Cell {
    std::uint8_t character = ' ';
    TerminalStyle style;
    bool operator==(const Cell&) const = default;
  };

  bool start();
  void read_capabilities();
  void take_terminal_size();
  // The terminal's state forgotten: every row, the cursor, the style.
  void forget_terminal_state();
  // Clears the terminal and sends the whole kept picture.
  void repaint_whole();
  // Sends what differs between the terminal and the kept picture.
  void update();
  bool scroll_rows(const std::vector<Cell>& wanted, int shown_rows, int shown_columns);
  // The blank cells a row of the picture ends with, when an erase can draw them.
  std::optional<Cell> erasable_end(const std::vector<Cell>& wanted, int row, int shown_columns) const;
  void draw_row(int row, const std::vector<Cell>& wanted, int shown_columns);
  void write_cell(int row, int column, const Cell& cell, int shown_columns);
  void move_to(int row, int column);
  std::string horizontal_move(int row, int from, int to) const;
  std::string vertical_move(int from, int to) const;
  void set_style(const TerminalStyle& style);
  void set_scroll_region(int top, int bottom);
  void show_cursor();
  void leave_screen();
  void flush();
  void make_emergency_reset();
  // The capability with its parameters, padding applied.
  std::string expand(const std::string& capability) const;
  std::string expand(const std::string& capability, int first) const;
  std::string expand(const std::string& capability, int first, int second) const;
  std::string repeated(const std::string& capability, int count) const;
  const std::string& glyph(std::uint8_t character) const;
  Cell cell_of(std::uint8_t character, std::uint8_t attribute) const;

  int output_fd_;
  std::string term_;
  int fallback_rows_;
  term* terminal_ = nullptr;
  bool closed_ = false;
  bool suspended_ = false;
  bool drawn_over_program_ = false;  // cells drawn on the normal screen since the suspend
  bool normal_screen_used_ = false;  // a program run has drawn on the normal screen
  bool unicode_ = true;
  int colours_ = 0;
  int lines_ = 0;
  int columns_ = 0;
  Capabilities caps_;
  std::string glyphs_[256];

  // The picture last asked for, all its rows (those the terminal cannot
  // show are kept for a later resize).
  std::vector<std::uint8_t> cells_;
  int rows_ = 0;
  bool monochrome_ = false;
  bool blink_ = true;
  int cursor_column_ = -1;
  int cursor_row_ = -1;
  bool cursor_visible_ = false;

  // What the terminal shows, row by row for the rows and columns it has.
  std::vector<Cell> shown_;
  std::vector<bool> row_known_;
  int at_row_ = -1;  // the terminal's cursor; -1: not known
  int at_column_ = -1;
  TerminalStyle style_;
  bool style_known_ = false;
  int region_top_ = -1;  // the scroll region; -1: not known
  int region_bottom_ = -1;
  int shown_cursor_ = -1;  // cursor shown (1) or hidden (0); -1: not known
  std::string out_;        // bytes waiting for flush()
  std::string emergency_reset_;
};
