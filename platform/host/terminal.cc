// The ncursesw renderer. Each instance owns one ncurses screen made with
// newterm on its own descriptors, so tests can draw into a file and count
// the bytes.
#include "platform/host/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/codepage/cp437.h"
#include "platform/host/terminal_style.h"
#include "platform/host/tty.h"

namespace {

constexpr int PC_COLOURS = 16;
// Where TERM names nothing the database knows, most terminals still speak xterm.
constexpr const char* FALLBACK_TERM = "xterm";

// A string capability of the current terminal, or empty.
std::string capability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

// ncurses attributes for a style.
attr_t curses_attributes(const TerminalStyle& style) {
  attr_t attributes = A_NORMAL;
  if (style.bold) attributes |= A_BOLD;
  if (style.blink) attributes |= A_BLINK;
  if (style.underline) attributes |= A_UNDERLINE;
  if (style.reverse) attributes |= A_REVERSE;
  return attributes;
}

}  // namespace

// Keeps the descriptors; nothing is touched yet.
TerminalRenderer::TerminalRenderer(int output_fd, int input_fd, std::string term, int fallback_rows)
    : output_fd_(output_fd), input_fd_(input_fd), term_(std::move(term)), fallback_rows_(fallback_rows) {}

// Ends ncurses if it is still running.
TerminalRenderer::~TerminalRenderer() { close(); }

// Starts ncurses on the descriptors; false (and closed) when no terminal type works.
bool TerminalRenderer::start() {
  if (closed_) return false;
  // ncursesw draws wide characters only under a locale that has them.
  std::setlocale(LC_CTYPE, "");
  unicode_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  // Copies that a started program does not inherit.
  int output_copy = fcntl(output_fd_, F_DUPFD_CLOEXEC, 0);
  int input_copy = fcntl(input_fd_, F_DUPFD_CLOEXEC, 0);
  output_ = output_copy >= 0 ? fdopen(output_copy, "w") : nullptr;
  input_ = input_copy >= 0 ? fdopen(input_copy, "r") : nullptr;
  if (output_ == nullptr || input_ == nullptr) {
    if (output_ == nullptr && output_copy >= 0) ::close(output_copy);
    if (input_ == nullptr && input_copy >= 0) ::close(input_copy);
    close();
    return false;
  }
  const char* type = term_.empty() ? std::getenv("TERM") : term_.c_str();
  if (type != nullptr && *type != '\0') screen_ = newterm(type, output_, input_);
  if (screen_ == nullptr) screen_ = newterm(FALLBACK_TERM, output_, input_);
  if (screen_ == nullptr) {
    close();
    return false;
  }
  set_term(screen_);
  // Never postpone an update for typed-ahead keys: what is drawn must match
  // the grid kept here.
  typeahead(-1);
  colours_ = 0;
  if (has_colors() && start_color() == OK) {
    colours_ = COLORS;
    // Pair 0 (monochrome cells, rows below the picture) keeps the terminal's
    // own colours; every PC colour gets an explicit pair. This also spares
    // setting colours back after each update.
    use_default_colors();
  }
  // newterm left the tty in cbreak mode: keys must keep arriving as raw
  // bytes (Ctrl+C as 03h), and the settings ncurses restores after a program
  // run are these.
  raw();
  noecho();
  nonl();
  def_prog_mode();
  pair_of_colours_.assign(PC_COLOURS * PC_COLOURS, 0);
  // Lets ncurses move rows with the terminal's own line operations.
  idlok(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  take_terminal_size();
  emergency_reset_ = capability("sgr0") + capability("cnorm") + capability("rmcup");
  return true;
}

// The tty's size, or fallback rows of 80 columns where there is no tty.
void TerminalRenderer::take_terminal_size() {
  winsize size{};
  int rows = fallback_rows_;
  int columns = COLUMNS;
  if (ioctl(output_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows = size.ws_row;
    columns = size.ws_col;
  }
  resizeterm(rows, columns);
  getmaxyx(stdscr, lines_, columns_);
}

// Compares with the picture kept and sends what differs; nothing at all when nothing does.
void TerminalRenderer::render(const CellGridView& view) {
  if (closed_ || suspended_ || view.cells == nullptr || view.rows <= 0) return;
  if (screen_ == nullptr && !start()) return;
  set_term(screen_);
  std::size_t cell_bytes = static_cast<std::size_t>(view.rows) * COLUMNS * 2;
  bool whole = last_.rows != view.rows || last_.monochrome != view.monochrome ||
               last_.blink != view.blink || last_.cells.size() != cell_bytes;
  bool cursor_moved = last_.cursor_column != view.cursor_column || last_.cursor_row != view.cursor_row ||
                      last_.cursor_visible != view.cursor_visible;
  last_.rows = view.rows;
  last_.monochrome = view.monochrome;
  last_.blink = view.blink;
  last_.cursor_column = view.cursor_column;
  last_.cursor_row = view.cursor_row;
  last_.cursor_visible = view.cursor_visible;
  if (whole) {
    last_.cells.assign(view.cells, view.cells + cell_bytes);
    draw_all();
  } else {
    bool changed = false;
    int rows = std::min(view.rows, lines_);
    int columns = std::min(COLUMNS, columns_);
    for (int row = 0; row < rows; ++row) {
      std::size_t row_start = static_cast<std::size_t>(row) * COLUMNS * 2;
      if (std::memcmp(&last_.cells[row_start], view.cells + row_start, COLUMNS * 2) == 0) continue;
      for (int column = 0; column < columns; ++column) {
        std::size_t at = row_start + static_cast<std::size_t>(column) * 2;
        if (last_.cells[at] == view.cells[at] && last_.cells[at + 1] == view.cells[at + 1]) continue;
        draw_cell(row, column, view.cells[at], view.cells[at + 1]);
        changed = true;
      }
    }
    // Rows the terminal cannot show are kept too, for a later resize.
    std::memcpy(last_.cells.data(), view.cells, cell_bytes);
    if (!changed && !cursor_moved) return;
  }
  place_cursor();
  wnoutrefresh(stdscr);
  doupdate();
}

// Puts one cell into ncurses' screen image.
void TerminalRenderer::draw_cell(int row, int column, std::uint8_t character, std::uint8_t attribute) {
  TerminalStyle style = style_for_attribute(attribute, {last_.monochrome, last_.blink, colours_});
  wchar_t text[2] = {L' ', L'\0'};
  if (!style.invisible) {
    text[0] = unicode_ ? static_cast<wchar_t>(cp437_to_unicode(character))
                       : static_cast<wchar_t>(static_cast<unsigned char>(cp437_to_ascii(character)));
  }
  int pair = style.foreground < 0 ? 0 : colour_pair(style.foreground, style.background);
  cchar_t cell;
  setcchar(&cell, text, curses_attributes(style), static_cast<short>(std::min(pair, 32767)), &pair);
  // The bottom-right cell cannot move the cursor on; ncurses still keeps it.
  mvwadd_wch(stdscr, row, column, &cell);
}

// Puts the whole kept picture into the screen image; rows below it stay blank.
void TerminalRenderer::draw_all() {
  werase(stdscr);
  int rows = std::min(last_.rows, lines_);
  int columns = std::min(COLUMNS, columns_);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      std::size_t at = (static_cast<std::size_t>(row) * COLUMNS + static_cast<std::size_t>(column)) * 2;
      draw_cell(row, column, last_.cells[at], last_.cells[at + 1]);
    }
  }
}

// Shows the cursor at its cell, or hides it when hidden or off the terminal.
void TerminalRenderer::place_cursor() {
  bool visible = last_.cursor_visible && last_.cursor_row >= 0 && last_.cursor_row < std::min(last_.rows, lines_) &&
                 last_.cursor_column >= 0 && last_.cursor_column < std::min(COLUMNS, columns_);
  // A hidden cursor need not be moved back after drawing.
  leaveok(stdscr, visible ? FALSE : TRUE);
  if (visible) wmove(stdscr, last_.cursor_row, last_.cursor_column);
  int wanted = visible ? 1 : 0;
  if (wanted != shown_cursor_) {
    curs_set(wanted);
    shown_cursor_ = wanted;
  }
}

// The colour pair of two terminal colours, allocated on first use.
int TerminalRenderer::colour_pair(int foreground, int background) {
  int& pair = pair_of_colours_[static_cast<std::size_t>(foreground * PC_COLOURS + background)];
  if (pair == 0) pair = std::max(alloc_pair(foreground, background), 0);
  return pair;
}

// Repaints at the new size unless the screen is handed over.
void TerminalRenderer::handle_resize() {
  if (screen_ == nullptr || suspended_) return;
  repaint_whole();
}

void TerminalRenderer::repaint_whole() {
  set_term(screen_);
  take_terminal_size();
  clearok(curscr, TRUE);
  draw_all();
  place_cursor();
  wnoutrefresh(stdscr);
  doupdate();
}

// endwin: the terminal back in the state ncurses found it.
void TerminalRenderer::suspend() {
  if (screen_ == nullptr || suspended_) return;
  set_term(screen_);
  endwin();
  suspended_ = true;
  shown_cursor_ = -1;  // endwin showed it
}

// Back from a program run: the whole picture again.
void TerminalRenderer::resume() {
  if (screen_ == nullptr || !suspended_) return;
  suspended_ = false;
  drawn_over_program_ = false;
  repaint_whole();
}

// Plain text, as a PC's screen holds it when a program starts: the rows
// down to the cursor's, their trailing blanks left off.
void TerminalRenderer::suspend_showing_picture() {
  if (screen_ == nullptr || suspended_) return;
  suspend();
  normal_screen_used_ = true;
  std::string bytes = capability("sgr0") + capability("clear");
  int rows = std::min({last_.cursor_row + 1, last_.rows, lines_});
  for (int row = 0; row < rows; ++row) {
    const std::uint8_t* cells = &last_.cells[static_cast<std::size_t>(row) * COLUMNS * 2];
    int length = COLUMNS;
    while (length > 0 && cells[(length - 1) * 2] == ' ') --length;
    for (int column = 0; column < std::min(length, columns_); ++column) {
      std::uint8_t character = cells[column * 2];
      bytes += unicode_ ? cp437_to_utf8(&character, 1) : std::string(1, cp437_to_ascii(character));
    }
    if (row + 1 < rows) bytes += "\r\n";
  }
  if (last_.cursor_row >= 0 && last_.cursor_row < lines_ && last_.cursor_column < columns_) {
    const char* move = tigetstr("cup");
    if (move != nullptr && move != reinterpret_cast<char*>(-1))
      bytes += tiparm(move, last_.cursor_row, std::max(last_.cursor_column, 0));
  }
  send(bytes);
}

// Each changed cell: its position, its style from plain, its character.
void TerminalRenderer::render_over_program(const CellGridView& view) {
  if (screen_ == nullptr || !suspended_ || view.cells == nullptr || view.rows <= 0) return;
  set_term(screen_);
  std::size_t cell_bytes = static_cast<std::size_t>(view.rows) * COLUMNS * 2;
  bool whole = last_.cells.size() != cell_bytes || last_.rows != view.rows;
  if (whole) last_.cells.assign(cell_bytes, 0);
  last_.rows = view.rows;
  last_.monochrome = view.monochrome;
  last_.blink = view.blink;
  const char* move = tigetstr("cup");
  if (move == nullptr || move == reinterpret_cast<char*>(-1)) return;
  const std::string plain = capability("sgr0");
  std::string bytes;
  int rows = std::min(view.rows, lines_);
  int columns = std::min(COLUMNS, columns_);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      std::size_t at = (static_cast<std::size_t>(row) * COLUMNS + static_cast<std::size_t>(column)) * 2;
      if (last_.cells[at] == view.cells[at] && last_.cells[at + 1] == view.cells[at + 1]) continue;
      last_.cells[at] = view.cells[at];
      last_.cells[at + 1] = view.cells[at + 1];
      TerminalStyle style = style_for_attribute(view.cells[at + 1], {view.monochrome, view.blink, colours_});
      bytes += tiparm(move, row, column) + plain;
      if (style.bold) bytes += capability("bold");
      if (style.blink) bytes += capability("blink");
      if (style.underline) bytes += capability("smul");
      if (style.reverse) bytes += capability("rev");
      if (style.foreground >= 0) {
        const char* foreground = tigetstr("setaf");
        const char* background = tigetstr("setab");
        if (foreground != nullptr && foreground != reinterpret_cast<char*>(-1))
          bytes += tiparm(foreground, style.foreground);
        if (background != nullptr && background != reinterpret_cast<char*>(-1))
          bytes += tiparm(background, style.background);
      }
      std::uint8_t character = style.invisible ? std::uint8_t{' '} : view.cells[at];
      bytes += unicode_ ? cp437_to_utf8(&character, 1) : std::string(1, cp437_to_ascii(character));
    }
  }
  std::memcpy(last_.cells.data(), view.cells, cell_bytes);
  bool cursor_changed = last_.cursor_column != view.cursor_column || last_.cursor_row != view.cursor_row ||
                        last_.cursor_visible != view.cursor_visible;
  last_.cursor_column = view.cursor_column;
  last_.cursor_row = view.cursor_row;
  last_.cursor_visible = view.cursor_visible;
  if (bytes.empty() && !cursor_changed) return;
  bytes += plain;
  bool visible = view.cursor_visible && view.cursor_row < rows && view.cursor_column < columns;
  if (visible) bytes += tiparm(move, view.cursor_row, view.cursor_column);
  bytes += capability(visible ? "cnorm" : "civis");
  drawn_over_program_ = true;
  send(bytes);
}

// ncurses' own buffered bytes go first.
void TerminalRenderer::send(const std::string& bytes) {
  if (output_ != nullptr) std::fflush(output_);
  tty_write_all(output_fd_, bytes.data(), bytes.size());
}

// endwin if needed, then frees the screen and the descriptor copies.
void TerminalRenderer::close() {
  if (screen_ != nullptr) {
    set_term(screen_);
    // Cells drawn over a program's screen may have hidden the cursor.
    if (suspended_ && drawn_over_program_) send(capability("sgr0") + capability("cnorm"));
    if (!suspended_) {
      // Without an alternate screen the last picture would stay under the
      // shell's prompt; the terminal is left blank instead, as the program
      // leaves its own screen. So is the normal screen that a program run
      // has drawn on.
      const std::string blank =
          capability("rmcup").empty() || normal_screen_used_ ? capability("clear") : std::string();
      endwin();
      if (!blank.empty()) {
        std::fputs(blank.c_str(), output_);
        std::fflush(output_);
      }
    }
    delscreen(screen_);
    screen_ = nullptr;
  }
  if (output_ != nullptr) fclose(output_);
  if (input_ != nullptr) fclose(input_);
  output_ = nullptr;
  input_ = nullptr;
  closed_ = true;
}

// ncurses' beep while it runs, else the bell character.
void TerminalRenderer::bell() {
  if (screen_ != nullptr && !suspended_) {
    set_term(screen_);
    beep();
    return;
  }
  [[maybe_unused]] ssize_t ignored = write(output_fd_, "\a", 1);
}
