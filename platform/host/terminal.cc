// The renderer on terminfo. Each instance loads its own terminal entry on
// its own descriptor, so tests can draw into a file and count the bytes.
// ncurses serves only as the terminfo library (tigetstr, tiparm, tputs):
// its screen update resets the scroll region around every scroll, sends
// each colour as its own sequence and resets the attributes after every
// update, which costs a line move more than the new line itself.
#include "platform/host/terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/codepage/cp437.h"
#include "platform/host/tty.h"

// term.h names every capability as a macro; these clash with names here.
#undef bell
#undef columns
#undef lines
#undef cursor_visible
#undef eat_newline_glitch

namespace {

// Where TERM names nothing the database knows, most terminals still speak xterm.
constexpr const char* FALLBACK_TERM = "xterm";
// A scroll must save at least this many rows from being drawn.
constexpr int LEAST_ROWS_SAVED_BY_A_SCROLL = 2;
// Blanks inside a row go out as an erase from this many on (the erase and
// the move past it cost some eight bytes).
constexpr int SHORTEST_ERASED_RUN = 9;

// A string capability of the current terminal, or empty.
std::string capability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

// tputs hands its bytes to a function of one character: they go here.
std::string* tputs_sink = nullptr;

int put_byte(int byte) {
  tputs_sink->push_back(static_cast<char>(byte));
  return byte;
}

// The start of a Select Graphic Rendition sequence (ESC [ digits and ; m)
// that ends text, or npos. Several such sequences in a row say the same as
// one with all their parameters, which every terminal of this family reads.
std::size_t trailing_sgr(const std::string& text) {
  if (text.size() < 3 || text.back() != 'm') return std::string::npos;
  std::size_t at = text.size() - 1;
  while (at > 0 && (std::isdigit(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == ';')) --at;
  if (at < 2 || text[at - 1] != '[' || text[at - 2] != '\x1b') return std::string::npos;
  return at - 2;
}

// Appends an attribute sequence, joined with the one before it where both are SGR.
void append_joined(std::string& out, const std::string& piece) {
  std::size_t previous = trailing_sgr(out);
  if (previous == std::string::npos || trailing_sgr(piece) != 0) {
    out += piece;
    return;
  }
  std::string first = out.substr(previous + 2, out.size() - previous - 3);
  std::string second = piece.substr(2, piece.size() - 3);
  out.erase(previous);
  out += "\x1b[" + (first.empty() ? "0" : first) + ";" + (second.empty() ? "0" : second) + "m";
}

// Whether a blank in this style looks the same as what erasing leaves.
bool erases_alike(const TerminalStyle& style, bool back_colour_erase) {
  if (style.reverse || style.underline) return false;
  return style.background < 0 || back_colour_erase;
}

}  // namespace

// Keeps the descriptors; nothing is touched yet.
TerminalRenderer::TerminalRenderer(int output_fd, int /*input_fd*/, std::string term, int fallback_rows)
    : output_fd_(output_fd), term_(std::move(term)), fallback_rows_(fallback_rows) {}

// Leaves the terminal if it is still taken.
TerminalRenderer::~TerminalRenderer() { close(); }

// Loads the terminal's entry and takes the alternate screen; false (and
// closed) when no terminal type works.
bool TerminalRenderer::start() {
  if (closed_) return false;
  // Unicode glyphs only under a locale that has them.
  std::setlocale(LC_CTYPE, "");
  unicode_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  TERMINAL* previous = cur_term;
  const char* type = term_.empty() ? std::getenv("TERM") : term_.c_str();
  int status = 0;
  bool loaded = type != nullptr && *type != '\0' && setupterm(const_cast<char*>(type), output_fd_, &status) == OK;
  if (!loaded) loaded = setupterm(const_cast<char*>(FALLBACK_TERM), output_fd_, &status) == OK;
  if (!loaded) {
    set_curterm(previous);
    close();
    return false;
  }
  terminal_ = cur_term;
  read_capabilities();
  for (int character = 0; character < 256; ++character) {
    auto byte = static_cast<std::uint8_t>(character);
    glyphs_[character] = unicode_ ? cp437_to_utf8(&byte, 1) : std::string(1, cp437_to_ascii(byte));
  }
  take_terminal_size();
  out_ += expand(caps_.smcup);
  repaint_whole();
  return true;
}

// Every capability the renderer uses, from the loaded entry.
void TerminalRenderer::read_capabilities() {
  Capabilities& c = caps_;
  const std::pair<std::string*, const char*> strings[] = {
      {&c.cup, "cup"},     {&c.home, "home"},   {&c.cr, "cr"},       {&c.cuf, "cuf"},     {&c.cub, "cub"},
      {&c.cuf1, "cuf1"},   {&c.cub1, "cub1"},   {&c.cuu, "cuu"},     {&c.cud, "cud"},     {&c.cuu1, "cuu1"},
      {&c.cud1, "cud1"},   {&c.hpa, "hpa"},     {&c.vpa, "vpa"},     {&c.csr, "csr"},     {&c.ind, "ind"},
      {&c.ri, "ri"},       {&c.indn, "indn"},   {&c.rin, "rin"},     {&c.el, "el"},       {&c.ech, "ech"},
      {&c.clear, "clear"}, {&c.sgr0, "sgr0"},   {&c.bold, "bold"},   {&c.blink, "blink"}, {&c.smul, "smul"},
      {&c.rmul, "rmul"},   {&c.rev, "rev"},     {&c.setaf, "setaf"}, {&c.setab, "setab"}, {&c.op, "op"},
      {&c.civis, "civis"}, {&c.cnorm, "cnorm"}, {&c.smcup, "smcup"}, {&c.rmcup, "rmcup"}, {&c.bel, "bel"},
  };
  for (const auto& [field, name] : strings) *field = capability(name);
  c.auto_margins = tigetflag(const_cast<char*>("am")) > 0;
  c.eat_newline_glitch = tigetflag(const_cast<char*>("xenl")) > 0;
  c.back_colour_erase = tigetflag(const_cast<char*>("bce")) > 0;
  int colours = tigetnum(const_cast<char*>("colors"));
  colours_ = colours > 0 && !c.setaf.empty() && !c.setab.empty() ? colours : 0;
}

// The tty's size, or fallback rows of 80 columns where there is no tty.
void TerminalRenderer::take_terminal_size() {
  winsize size{};
  lines_ = fallback_rows_;
  columns_ = COLUMNS;
  if (ioctl(output_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    lines_ = size.ws_row;
    columns_ = size.ws_col;
  }
  make_emergency_reset();
}

// Nothing about the terminal's contents, cursor or attributes is known.
void TerminalRenderer::forget_terminal_state() {
  shown_.assign(static_cast<std::size_t>(std::max(lines_, 0) * std::min(COLUMNS, columns_)), Cell{});
  row_known_.assign(static_cast<std::size_t>(std::max(lines_, 0)), false);
  at_row_ = at_column_ = -1;
  style_known_ = false;
  region_top_ = region_bottom_ = -1;
  shown_cursor_ = -1;
}

// Takes the picture, then sends what differs; nothing at all when nothing does.
void TerminalRenderer::render(const CellGridView& view) {
  if (closed_ || suspended_ || view.cells == nullptr || view.rows <= 0) return;
  std::size_t cell_bytes = static_cast<std::size_t>(view.rows) * COLUMNS * 2;
  bool whole = rows_ != view.rows || monochrome_ != view.monochrome || blink_ != view.blink;
  cells_.assign(view.cells, view.cells + cell_bytes);
  rows_ = view.rows;
  monochrome_ = view.monochrome;
  blink_ = view.blink;
  cursor_column_ = view.cursor_column;
  cursor_row_ = view.cursor_row;
  cursor_visible_ = view.cursor_visible;
  if (terminal_ == nullptr) {
    start();
    return;
  }
  set_curterm(terminal_);
  if (whole) {
    repaint_whole();
  } else {
    update();
  }
}

// The terminal cell that shows a PC cell.
TerminalRenderer::Cell TerminalRenderer::cell_of(std::uint8_t character, std::uint8_t attribute) const {
  Cell cell{character, style_for_attribute(attribute, {monochrome_, blink_, colours_})};
  if (cell.style.invisible) {
    cell.character = ' ';
    cell.style.invisible = false;
  }
  return cell;
}

// The bytes that show a character.
const std::string& TerminalRenderer::glyph(std::uint8_t character) const { return glyphs_[character]; }

// A clear screen in plain attributes, then every cell of the picture.
void TerminalRenderer::repaint_whole() {
  forget_terminal_state();
  // Erasing fills with the current background: plain attributes first.
  set_style(TerminalStyle{});
  set_scroll_region(0, lines_ - 1);
  out_ += expand(caps_.clear);
  at_row_ = at_column_ = 0;
  // Rows below the picture are left blank by the clear; they stay so.
  std::fill(row_known_.begin(), row_known_.end(), true);
  update();
}

// Scrolls the rows that moved, draws the rows that differ, places the cursor.
void TerminalRenderer::update() {
  int shown_rows = std::min(rows_, lines_);
  int shown_columns = std::min(COLUMNS, columns_);
  std::vector<Cell> wanted(static_cast<std::size_t>(shown_rows * shown_columns));
  for (int row = 0; row < shown_rows; ++row) {
    for (int column = 0; column < shown_columns; ++column) {
      std::size_t at = (static_cast<std::size_t>(row) * COLUMNS + static_cast<std::size_t>(column)) * 2;
      wanted[static_cast<std::size_t>(row * shown_columns + column)] = cell_of(cells_[at], cells_[at + 1]);
    }
  }
  scroll_rows(wanted, shown_rows, shown_columns);
  for (int row = 0; row < shown_rows; ++row) draw_row(row, wanted, shown_columns);
  show_cursor();
  flush();
}

// Finds the block of rows that moved up or down as a whole (the text rows
// under a line move) and moves it with the terminal's scrolling; the rows
// scrolled in are then unknown and drawn afresh. False when nothing moved.
bool TerminalRenderer::scroll_rows(const std::vector<Cell>& wanted, int shown_rows, int shown_columns) {
  if (caps_.ind.empty() && caps_.indn.empty()) return false;
  // Rows compared by a hash first: every shift is tried against every row.
  auto row_hash = [&](const std::vector<Cell>& cells, int row) {
    std::uint64_t hash = 1469598103934665603u;
    for (int column = 0; column < shown_columns; ++column) {
      const Cell& cell = cells[static_cast<std::size_t>(row * shown_columns + column)];
      const TerminalStyle& style = cell.style;
      std::uint64_t value =
          cell.character | static_cast<std::uint64_t>(style.foreground + 1) << 8 |
          static_cast<std::uint64_t>(style.background + 1) << 24 |
          static_cast<std::uint64_t>(style.bold | style.blink << 1 | style.underline << 2 | style.reverse << 3) << 40;
      hash = (hash ^ value) * 1099511628211u;
    }
    return hash;
  };
  std::vector<std::uint64_t> wanted_hash(static_cast<std::size_t>(shown_rows));
  std::vector<std::uint64_t> shown_hash(static_cast<std::size_t>(shown_rows));
  for (int row = 0; row < shown_rows; ++row) {
    wanted_hash[static_cast<std::size_t>(row)] = row_hash(wanted, row);
    shown_hash[static_cast<std::size_t>(row)] = row_hash(shown_, row);
  }
  auto same_row = [&](int wanted_row, int shown_row) {
    if (!row_known_[static_cast<std::size_t>(shown_row)]) return false;
    if (wanted_hash[static_cast<std::size_t>(wanted_row)] != shown_hash[static_cast<std::size_t>(shown_row)]) {
      return false;
    }
    return std::equal(wanted.begin() + wanted_row * shown_columns, wanted.begin() + (wanted_row + 1) * shown_columns,
                      shown_.begin() + shown_row * shown_columns);
  };
  int best_saved = 0, best_shift = 0, best_first = 0, best_last = 0;
  for (int shift = -(shown_rows - 1); shift < shown_rows; ++shift) {
    if (shift == 0) continue;
    int run_first = -1, saved = 0;
    for (int row = 0; row <= shown_rows; ++row) {
      int from = row + shift;
      bool moved = row < shown_rows && from >= 0 && from < shown_rows && same_row(row, from);
      if (moved) {
        if (run_first < 0) run_first = row, saved = 0;
        if (!same_row(row, row)) ++saved;
        continue;
      }
      if (run_first >= 0 && saved > best_saved) {
        best_saved = saved, best_shift = shift, best_first = run_first, best_last = row - 1;
      }
      run_first = -1;
    }
  }
  if (best_saved < LEAST_ROWS_SAVED_BY_A_SCROLL) return false;
  // Up: rows first+shift..last+shift move to first..last. Down: the other way.
  bool up = best_shift > 0;
  int count = up ? best_shift : -best_shift;
  int top = up ? best_first : best_first - count;
  int bottom = up ? best_last + count : best_last;
  bool whole_screen = top == 0 && bottom == lines_ - 1;
  if (caps_.csr.empty() && !whole_screen) return false;
  if (!up && caps_.ri.empty() && caps_.rin.empty()) return false;
  // Scrolled-in rows take the current background where the terminal erases
  // in it: the blank end of the first new row is set beforehand, so that
  // the scroll itself draws it. Beyond the picture's columns they must stay plain.
  std::optional<Cell> blank;
  int first_new = up ? bottom - count + 1 : top;
  if (columns_ <= COLUMNS) blank = erasable_end(wanted, first_new, shown_columns);
  if (!caps_.back_colour_erase) {
    blank = Cell{};
  } else if (columns_ > COLUMNS) {
    if (!style_known_ || style_.background >= 0) set_style(TerminalStyle{});
    blank = Cell{};
  } else if (blank) {
    set_style(blank->style);
  }
  set_scroll_region(top, bottom);
  move_to(up ? bottom : top, 0);
  const std::string& one = up ? caps_.ind : caps_.ri;
  const std::string& many = up ? caps_.indn : caps_.rin;
  std::string steps = repeated(one, count);
  std::string parametric = expand(many, count);
  out_ += !parametric.empty() && (steps.empty() || parametric.size() < steps.size()) ? parametric : steps;
  // The terminal's rows follow; those scrolled in are blank as erased, or unknown.
  auto row_cells = [&](int row) { return shown_.begin() + row * shown_columns; };
  auto scrolled_in = [&](int row) {
    if (blank) std::fill(row_cells(row), row_cells(row) + shown_columns, *blank);
    row_known_[static_cast<std::size_t>(row)] = blank.has_value();
  };
  if (up) {
    for (int row = top; row + count <= bottom; ++row) {
      std::copy_n(row_cells(row + count), shown_columns, row_cells(row));
      row_known_[static_cast<std::size_t>(row)] = row_known_[static_cast<std::size_t>(row + count)];
    }
    for (int row = bottom - count + 1; row <= bottom; ++row) scrolled_in(row);
  } else {
    for (int row = bottom; row - count >= top; --row) {
      std::copy_n(row_cells(row - count), shown_columns, row_cells(row));
      row_known_[static_cast<std::size_t>(row)] = row_known_[static_cast<std::size_t>(row - count)];
    }
    for (int row = top; row < top + count; ++row) scrolled_in(row);
  }
  return true;
}

// Sends the cells of one row that differ from what the terminal shows; a
// row's blank end goes out as one erase where that looks the same.
void TerminalRenderer::draw_row(int row, const std::vector<Cell>& wanted, int shown_columns) {
  auto want = wanted.begin() + row * shown_columns;
  auto shown = shown_.begin() + row * shown_columns;
  bool known = row_known_[static_cast<std::size_t>(row)];
  if (known && std::equal(want, want + shown_columns, shown)) return;
  int erase_from = shown_columns;
  std::optional<Cell> blank = erasable_end(wanted, row, shown_columns);
  if (blank) {
    while (erase_from > 0 && want[erase_from - 1] == *blank) --erase_from;
    // Where the terminal already shows those blanks, the erase is not needed.
    if (known && std::equal(want + erase_from, want + shown_columns, shown + erase_from)) erase_from = shown_columns;
    if (static_cast<std::size_t>(shown_columns - erase_from) <= expand(caps_.el).size()) erase_from = shown_columns;
  }
  for (int column = 0; column < erase_from; ++column) {
    if (known && want[column] == shown[column]) continue;
    // A long run of blanks inside the row goes out as one erase of characters.
    int run = 1;
    while (column + run < erase_from && want[column + run] == want[column]) ++run;
    if (run >= SHORTEST_ERASED_RUN && !caps_.ech.empty() && want[column].character == ' ' &&
        erases_alike(want[column].style, caps_.back_colour_erase)) {
      move_to(row, column);
      set_style(want[column].style);
      out_ += expand(caps_.ech, run);
      std::fill(shown + column, shown + column + run, want[column]);
      column += run - 1;
      continue;
    }
    write_cell(row, column, want[column], shown_columns);
  }
  if (erase_from < shown_columns) {
    move_to(row, erase_from);
    set_style(blank->style);
    out_ += expand(caps_.el);
    std::fill(shown + erase_from, shown + shown_columns, *blank);
  }
  row_known_[static_cast<std::size_t>(row)] = true;
}

// The row's last cell when it is a blank that erasing the row's end draws:
// the erase looks the same and reaches no further than the picture, or
// leaves plain blanks beyond it.
std::optional<TerminalRenderer::Cell> TerminalRenderer::erasable_end(const std::vector<Cell>& wanted, int row,
                                                                     int shown_columns) const {
  const Cell& last = wanted[static_cast<std::size_t>((row + 1) * shown_columns - 1)];
  if (caps_.el.empty() || last.character != ' ' || !erases_alike(last.style, caps_.back_colour_erase)) return {};
  if (columns_ > COLUMNS && last.style.background >= 0) return {};
  return last;
}

// Writes one cell where it belongs.
void TerminalRenderer::write_cell(int row, int column, const Cell& cell, int shown_columns) {
  bool last_column = column == columns_ - 1;
  // Without the newline glitch the last cell of the screen would scroll it.
  if (last_column && row == lines_ - 1 && caps_.auto_margins && !caps_.eat_newline_glitch) return;
  move_to(row, column);
  set_style(cell.style);
  out_ += glyph(cell.character);
  shown_[static_cast<std::size_t>(row * shown_columns + column)] = cell;
  ++at_column_;
  // At the right margin the cursor waits to wrap: where it is depends on the terminal.
  if (last_column) at_row_ = at_column_ = -1;
}

// Moves the cursor by the shortest of the ways the terminal offers.
void TerminalRenderer::move_to(int row, int column) {
  if (row == at_row_ && column == at_column_) return;
  std::string best =
      row == 0 && column == 0 && !caps_.home.empty() ? expand(caps_.home) : expand(caps_.cup, row, column);
  if (at_row_ >= 0) {
    auto consider = [&](const std::string& way) {
      if (!way.empty() && way.size() < best.size()) best = way;
    };
    if (row == at_row_) consider(horizontal_move(row, at_column_, column));
    if (column == at_column_) consider(vertical_move(at_row_, row));
    if (row != at_row_ && column != at_column_) {
      std::string vertical = vertical_move(at_row_, row);
      std::string horizontal = horizontal_move(row, at_column_, column);
      if (!vertical.empty() && !horizontal.empty()) consider(vertical + horizontal);
      // A carriage return first makes the way down shorter for a column
      // at the start of the row.
      if (column == 0 && !caps_.cr.empty()) {
        std::string down = vertical_move(at_row_, row);
        if (!down.empty()) consider(expand(caps_.cr) + down);
      }
    }
  }
  out_ += best;
  at_row_ = row;
  at_column_ = column;
}

// The shortest move along a row, or empty; the cells in between may be
// written again where they show in the current style.
std::string TerminalRenderer::horizontal_move(int row, int from, int to) const {
  std::string best;
  auto consider = [&](std::string way) {
    if (!way.empty() && (best.empty() || way.size() < best.size())) best = std::move(way);
  };
  if (to == 0) consider(expand(caps_.cr));
  consider(expand(caps_.hpa, to));
  if (to > from) {
    consider(expand(caps_.cuf, to - from));
    consider(repeated(caps_.cuf1, to - from));
    int shown_columns = std::min(COLUMNS, columns_);
    if (row >= 0 && row < static_cast<int>(row_known_.size()) && row_known_[static_cast<std::size_t>(row)] &&
        style_known_ && to < shown_columns) {
      std::string again;
      bool possible = true;
      for (int column = from; column < to && possible; ++column) {
        const Cell& cell = shown_[static_cast<std::size_t>(row * shown_columns + column)];
        possible = cell.style == style_;
        again += glyph(cell.character);
      }
      if (possible) consider(again);
    }
  } else if (to < from) {
    consider(expand(caps_.cub, from - to));
    consider(repeated(caps_.cub1, from - to));
  }
  return best;
}

// The shortest move along a column, or empty. Relative moves stop at the
// scroll region's margins (and a line feed at its bottom scrolls), so they
// are taken only where they cross no margin.
std::string TerminalRenderer::vertical_move(int from, int to) const {
  std::string best;
  auto consider = [&](std::string way) {
    if (!way.empty() && (best.empty() || way.size() < best.size())) best = std::move(way);
  };
  consider(expand(caps_.vpa, to));
  if (region_top_ < 0 || to >= lines_) return best;
  if (to > from && !(from <= region_bottom_ && region_bottom_ < to)) {
    consider(expand(caps_.cud, to - from));
    consider(repeated(caps_.cud1, to - from));
  } else if (to < from && !(to < region_top_ && region_top_ <= from)) {
    consider(expand(caps_.cuu, from - to));
    consider(repeated(caps_.cuu1, from - to));
  }
  return best;
}

// Sends only what differs from the attributes in force: turning an
// attribute off resets them all, colours go to the terminal's own with op,
// and consecutive attribute sequences go out as one.
void TerminalRenderer::set_style(const TerminalStyle& style) {
  if (style_known_ && style == style_) return;
  std::string sequence;
  TerminalStyle now = style_;
  bool attribute_off = now.bold > style.bold || now.blink > style.blink || now.reverse > style.reverse ||
                       (now.underline > style.underline && caps_.rmul.empty());
  if (!style_known_ || attribute_off) {
    append_joined(sequence, expand(caps_.sgr0));
    now = TerminalStyle{};
  }
  if (now.underline && !style.underline) append_joined(sequence, expand(caps_.rmul));
  if (style.bold && !now.bold) append_joined(sequence, expand(caps_.bold));
  if (style.blink && !now.blink) append_joined(sequence, expand(caps_.blink));
  if (style.underline && !now.underline) append_joined(sequence, expand(caps_.smul));
  if (style.reverse && !now.reverse) append_joined(sequence, expand(caps_.rev));
  if ((style.foreground < 0 && now.foreground >= 0) || (style.background < 0 && now.background >= 0)) {
    append_joined(sequence, expand(caps_.op));
    now.foreground = now.background = -1;
  }
  if (style.foreground >= 0 && style.foreground != now.foreground) {
    append_joined(sequence, expand(caps_.setaf, style.foreground));
  }
  if (style.background >= 0 && style.background != now.background) {
    append_joined(sequence, expand(caps_.setab, style.background));
  }
  out_ += sequence;
  style_ = style;
  style_known_ = true;
}

// Sets the scroll region unless it is set already; setting it moves the cursor.
void TerminalRenderer::set_scroll_region(int top, int bottom) {
  if (top == region_top_ && bottom == region_bottom_) return;
  // Without the capability the whole screen is the region, and stays so.
  if (caps_.csr.empty()) {
    region_top_ = 0;
    region_bottom_ = lines_ - 1;
    return;
  }
  out_ += expand(caps_.csr, top, bottom);
  region_top_ = top;
  region_bottom_ = bottom;
  at_row_ = at_column_ = -1;
}

// The cursor at its cell and shown, or hidden where it is hidden or off the terminal.
void TerminalRenderer::show_cursor() {
  bool visible = cursor_visible_ && cursor_row_ >= 0 && cursor_row_ < std::min(rows_, lines_) && cursor_column_ >= 0 &&
                 cursor_column_ < std::min(COLUMNS, columns_);
  if (visible) move_to(cursor_row_, cursor_column_);
  int wanted = visible ? 1 : 0;
  if (wanted == shown_cursor_) return;
  out_ += expand(visible ? caps_.cnorm : caps_.civis);
  shown_cursor_ = wanted;
}

// Sends the bytes gathered.
void TerminalRenderer::flush() {
  if (out_.empty()) return;
  tty_write_all(output_fd_, out_.data(), out_.size());
  out_.clear();
}

// The whole screen scrolls again, plain attributes, the cursor shown, and
// the alternate screen left (a terminal without one is cleared instead,
// as the program leaves its own screen).
void TerminalRenderer::make_emergency_reset() {
  emergency_reset_.clear();
  if (!caps_.csr.empty()) emergency_reset_ += expand(caps_.csr, 0, lines_ - 1);
  emergency_reset_ += expand(caps_.sgr0) + expand(caps_.cnorm);
  emergency_reset_ += caps_.rmcup.empty() ? expand(caps_.clear) : expand(caps_.rmcup);
}

// The terminal as it was found, but for the picture left on its main screen.
void TerminalRenderer::leave_screen() {
  set_curterm(terminal_);
  out_ += emergency_reset_;
  flush();
  forget_terminal_state();
}

// Repaints at the new size unless the screen is handed over.
void TerminalRenderer::handle_resize() {
  if (terminal_ == nullptr || suspended_) return;
  set_curterm(terminal_);
  take_terminal_size();
  repaint_whole();
}

// Leaves the alternate screen for a program run.
void TerminalRenderer::suspend() {
  if (terminal_ == nullptr || suspended_) return;
  leave_screen();
  suspended_ = true;
}

// Back from a program run: the alternate screen and the whole picture again.
void TerminalRenderer::resume() {
  if (terminal_ == nullptr || !suspended_) return;
  suspended_ = false;
  drawn_over_program_ = false;
  set_curterm(terminal_);
  take_terminal_size();
  out_ += expand(caps_.smcup);
  repaint_whole();
}

// Plain text, as a PC's screen holds it when a program starts: the rows
// down to the cursor's, their trailing blanks left off.
void TerminalRenderer::suspend_showing_picture() {
  if (terminal_ == nullptr || suspended_) return;
  suspend();
  normal_screen_used_ = true;
  out_ += expand(caps_.sgr0) + expand(caps_.clear);
  int shown_rows = std::min({cursor_row_ + 1, rows_, lines_});
  for (int row = 0; row < shown_rows; ++row) {
    const std::uint8_t* cells = &cells_[static_cast<std::size_t>(row) * COLUMNS * 2];
    int length = COLUMNS;
    while (length > 0 && cells[(length - 1) * 2] == ' ') --length;
    for (int column = 0; column < std::min(length, columns_); ++column) out_ += glyph(cells[column * 2]);
    if (row + 1 < shown_rows) out_ += "\r\n";
  }
  if (cursor_row_ >= 0 && cursor_row_ < lines_ && cursor_column_ < columns_) {
    out_ += expand(caps_.cup, cursor_row_, std::max(cursor_column_, 0));
  }
  flush();
}

// Each changed cell by the renderer's own moves and attributes, from a
// terminal state that is not known, and the attributes plain after them.
void TerminalRenderer::render_over_program(const CellGridView& view) {
  if (terminal_ == nullptr || !suspended_ || view.cells == nullptr || view.rows <= 0) return;
  set_curterm(terminal_);
  std::size_t cell_bytes = static_cast<std::size_t>(view.rows) * COLUMNS * 2;
  if (cells_.size() != cell_bytes || rows_ != view.rows) cells_.assign(cell_bytes, 0);
  rows_ = view.rows;
  monochrome_ = view.monochrome;
  blink_ = view.blink;
  int shown_rows = std::min(rows_, lines_);
  int shown_columns = std::min(COLUMNS, columns_);
  // The cells drawn here are all that is known of the program's screen.
  forget_terminal_state();
  bool changed = false;
  for (int row = 0; row < shown_rows; ++row) {
    for (int column = 0; column < shown_columns; ++column) {
      std::size_t at = (static_cast<std::size_t>(row) * COLUMNS + static_cast<std::size_t>(column)) * 2;
      if (cells_[at] == view.cells[at] && cells_[at + 1] == view.cells[at + 1]) continue;
      write_cell(row, column, cell_of(view.cells[at], view.cells[at + 1]), shown_columns);
      changed = true;
    }
  }
  std::memcpy(cells_.data(), view.cells, cell_bytes);
  bool cursor_changed =
      cursor_column_ != view.cursor_column || cursor_row_ != view.cursor_row || cursor_visible_ != view.cursor_visible;
  cursor_column_ = view.cursor_column;
  cursor_row_ = view.cursor_row;
  cursor_visible_ = view.cursor_visible;
  if (!changed && !cursor_changed) return;
  if (changed) set_style(TerminalStyle{});
  show_cursor();
  drawn_over_program_ = true;
  flush();
}

// Leaves the screen if it is taken, then drops the terminal entry.
void TerminalRenderer::close() {
  if (terminal_ != nullptr) {
    set_curterm(terminal_);
    // Cells drawn over a program's screen may have hidden the cursor.
    if (suspended_ && drawn_over_program_) {
      out_ += expand(caps_.sgr0) + expand(caps_.cnorm);
      flush();
    }
    if (!suspended_) {
      leave_screen();
      // The normal screen a program run drew on is left blank too, as the
      // program leaves its own screen (the leaving bytes clear it already
      // where there is no alternate screen).
      if (normal_screen_used_ && !caps_.rmcup.empty()) {
        out_ += expand(caps_.clear);
        flush();
      }
    }
    TERMINAL* mine = terminal_;
    terminal_ = nullptr;
    // Another renderer's entry may be the current one.
    TERMINAL* current = set_curterm(mine);
    del_curterm(mine);
    if (current != mine) set_curterm(current);
  }
  closed_ = true;
}

// The terminal's bell while the screen is taken, else the bell character.
void TerminalRenderer::bell() {
  if (terminal_ != nullptr && !suspended_ && !caps_.bel.empty()) {
    set_curterm(terminal_);
    out_ += expand(caps_.bel);
    flush();
    return;
  }
  [[maybe_unused]] ssize_t ignored = write(output_fd_, "\a", 1);
}

// The capability through tputs: its padding becomes what the terminal's
// rules ask for (nothing, or pad characters), never the literal "$<..>".
std::string TerminalRenderer::expand(const std::string& capability) const {
  if (capability.empty()) return {};
  std::string bytes;
  tputs_sink = &bytes;
  tputs(capability.c_str(), 1, put_byte);
  tputs_sink = nullptr;
  return bytes;
}

// The capability count times over (empty where the terminal lacks it).
std::string TerminalRenderer::repeated(const std::string& capability, int count) const {
  std::string once = expand(capability);
  std::string bytes;
  for (int i = 0; i < count && !once.empty(); ++i) bytes += once;
  return bytes;
}

// With one parameter.
std::string TerminalRenderer::expand(const std::string& capability, int first) const {
  if (capability.empty()) return {};
  const char* text = tiparm(capability.c_str(), first);
  return text != nullptr ? expand(std::string(text)) : std::string();
}

// With two parameters.
std::string TerminalRenderer::expand(const std::string& capability, int first, int second) const {
  if (capability.empty()) return {};
  const char* text = tiparm(capability.c_str(), first, second);
  return text != nullptr ? expand(std::string(text)) : std::string();
}
