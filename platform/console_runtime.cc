// The runtime console: output, scrolling, line insert and delete, cursor
// placement and keys inside a window of the text screen. It writes into
// page 0 of video memory and moves the BIOS cursor of page 0; it reads the
// screen size from the BIOS data area, as a runtime on the PC does. On a
// colour adapter without EGA or VGA every cell access waits for a retrace.
#include "platform/console_runtime.h"

#include <string_view>

#include "platform/cpu.h"
#include "platform/display.h"
#include "platform/front_end.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/runtime.h"
#include "platform/video_bios.h"

namespace {

// The console's state and its start values: attribute 07h, the window an
// 80 x 25 screen (reset_console_runtime fits it to the BIOS's mode).
struct ConsoleState {
  Byte console_attr = 0x07;
  Word console_window_min = 0;
  Word console_window_max = 0x184F;
  bool console_snow_check = false;
  Byte normal_attr = 0x07;    // the attribute found at start-up
  bool scan_pending = false;  // an extended key's scan code is still to come
  Byte pending_scan = 0;
};

ConsoleState state;

}  // namespace

Byte& console_attr = state.console_attr;
Word& console_window_min = state.console_window_min;
Word& console_window_max = state.console_window_max;
bool& console_snow_check = state.console_snow_check;

namespace {

constexpr Byte CONSOLE_PAGE = 0;
constexpr Word BIOS_COLUMNS = 0x044A;
constexpr Word BIOS_LAST_ROW = 0x0484;
constexpr Word CTRL_BREAK_EXIT_CODE = 255;
constexpr Byte BLANK = ' ';

Byte& normal_attr = state.normal_attr;
bool& scan_pending = state.scan_pending;
Byte& pending_scan = state.pending_scan;

Byte low(Word w) { return static_cast<Byte>(w); }
Byte high(Word w) { return static_cast<Byte>(w >> 8); }
Word corner(Byte column, Byte row) { return static_cast<Word>(column | (row << 8)); }

Byte min_x() { return low(console_window_min); }
Byte min_y() { return high(console_window_min); }
Byte max_x() { return low(console_window_max); }
Byte max_y() { return high(console_window_max); }

Byte screen_columns() { return address_space()[BIOS_COLUMNS]; }
Byte screen_rows() { return static_cast<Byte>(address_space()[BIOS_LAST_ROW] + 1); }

Byte cursor_x() { return video_state().cursor_column[CONSOLE_PAGE]; }
Byte cursor_y() { return video_state().cursor_row[CONSOLE_PAGE]; }
void move_cursor(Byte x, Byte y) { set_bios_cursor(CONSOLE_PAGE, x, y); }

// 0-based whole-screen cell of page 0.
FarPointer cell_at(Byte x, Byte y) {
  return text_page_address(CONSOLE_PAGE) + static_cast<std::uint32_t>((y * screen_columns() + x) * 2);
}

// Reads 3DAh until the display is in a retrace that leaves time for one
// access: at once in a vertical retrace, else at the start of a fresh
// horizontal one. Interrupts are off, so the wait is not stretched.
void wait_for_retrace() {
  for (;;) {
    Byte status = port_in(PORT_CGA_STATUS);
    if (status & CGA_STATUS_VERTICAL_RETRACE) return;
    if (status & CGA_STATUS_RETRACE) continue;
    while (!(port_in(PORT_CGA_STATUS) & CGA_STATUS_RETRACE)) {
    }
    return;
  }
}

void store_cell(FarPointer cell, Word value) {
  if (!console_snow_check) {
    write_word(cell, value);
    return;
  }
  disable_interrupts();
  wait_for_retrace();
  write_word(cell, value);
  enable_interrupts();
}

Word load_cell(FarPointer cell) {
  if (!console_snow_check) return read_word(cell);
  disable_interrupts();
  wait_for_retrace();
  Word value = read_word(cell);
  enable_interrupts();
  return value;
}

Word blank_cell() { return static_cast<Word>(BLANK | (console_attr << 8)); }

// The window's columns of one row, blank in console_attr.
void blank_row(Byte y) {
  for (unsigned x = min_x(); x <= max_x(); ++x) store_cell(cell_at(static_cast<Byte>(x), y), blank_cell());
}

// The window's columns of row from copied into row to.
void copy_row(Byte from, Byte to) {
  Word width = static_cast<Word>(max_x() - min_x() + 1);
  if (!console_snow_check) {
    memory_move(cell_at(min_x(), from), cell_at(min_x(), to), static_cast<Word>(width * 2));
    return;
  }
  for (unsigned x = min_x(); x <= max_x(); ++x)
    store_cell(cell_at(static_cast<Byte>(x), to), load_cell(cell_at(static_cast<Byte>(x), from)));
}

// Rows below y move up one inside the window; the bottom row is blanked.
void delete_row(Byte y) {
  for (unsigned row = y; row < max_y(); ++row) copy_row(static_cast<Byte>(row + 1), static_cast<Byte>(row));
  blank_row(max_y());
}

// Rows from y move down one inside the window; row y is blanked.
void insert_row(Byte y) {
  for (unsigned row = max_y(); row > y; --row) copy_row(static_cast<Byte>(row - 1), static_cast<Byte>(row));
  blank_row(y);
}

bool cursor_row_in_window() { return cursor_y() >= min_y() && cursor_y() <= max_y(); }

void set_whole_screen_window() {
  console_window_min = 0;
  console_window_max = corner(static_cast<Byte>(screen_columns() - 1), static_cast<Byte>(screen_rows() - 1));
}

// Before the first render the terminal shows plain text, not the screen.
void write_plain_char(Byte c) {
  switch (c) {
    case '\r': front_end().write_plain("\r"); break;
    case '\n': front_end().write_plain("\n"); break;
    case 7: front_end().write_plain("\a"); break;
    default: {
      char character = static_cast<char>(c);
      front_end().write_plain(std::string_view(&character, 1));
    }
  }
}

// The cursor to the next row, scrolling the window at its bottom.
void line_feed(Byte& y) {
  if (y < max_y()) {
    ++y;
  } else {
    delete_row(min_y());
    y = max_y();
  }
}

// A pending Ctrl-Break: typed keys are dropped, "^C" is echoed and the
// program halts with exit code 255. An echo on the taken screen is shown
// again once the terminal is back, where the reader can see it.
void check_ctrl_break() {
  if (!ctrl_break_pending()) return;
  clear_ctrl_break();
  while (keyboard_key_waiting()) keyboard_take_key();
  scan_pending = false;
  constexpr std::string_view echo = "^C\r\n";
  if (screen_has_been_rendered()) show_after_halt("^C\n");
  for (Byte c : echo) console_write_char(c);
  halt_program(CTRL_BREAK_EXIT_CODE);
}

}  // namespace

void console_window(Byte x1, Byte y1, Byte x2, Byte y2) {
  if (x1 < 1 || y1 < 1 || x1 > x2 || y1 > y2 || x2 > screen_columns() || y2 > screen_rows()) return;
  console_window_min = corner(static_cast<Byte>(x1 - 1), static_cast<Byte>(y1 - 1));
  console_window_max = corner(static_cast<Byte>(x2 - 1), static_cast<Byte>(y2 - 1));
  move_cursor(min_x(), min_y());
}

void console_clear_screen() {
  for (unsigned y = min_y(); y <= max_y(); ++y) blank_row(static_cast<Byte>(y));
  move_cursor(min_x(), min_y());
}

void console_insert_line() {
  if (cursor_row_in_window()) insert_row(cursor_y());
}

void console_delete_line() {
  if (cursor_row_in_window()) delete_row(cursor_y());
}

void console_text_mode(Word mode) {
  CpuRegisters regs;
  regs.ax = static_cast<Word>(mode & 0xFF);  // AH=00h
  call_interrupt(0x10, regs);
  set_whole_screen_window();
  console_attr = normal_attr;
}

void console_goto_xy(Byte x, Byte y) {
  unsigned column = min_x() + x - 1u;
  unsigned row = min_y() + y - 1u;
  if (x < 1 || y < 1 || column > max_x() || row > max_y()) return;
  move_cursor(static_cast<Byte>(column), static_cast<Byte>(row));
}

Byte console_where_x() { return static_cast<Byte>(cursor_x() - min_x() + 1); }

Byte console_where_y() { return static_cast<Byte>(cursor_y() - min_y() + 1); }

void console_text_colour(Byte colour) { console_attr = static_cast<Byte>((console_attr & 0xF0) | (colour & 0x0F)); }

// A key is waiting when the buffer holds one or the front end has one now.
bool console_key_pressed() {
  check_ctrl_break();
  if (scan_pending || keyboard_key_waiting()) return true;
  while (poll_keyboard(0)) {
    check_ctrl_break();
    if (keyboard_key_waiting()) return true;
  }
  return false;
}

// An extended key comes as 0 now and its scan code on the next call.
Byte console_read_key() {
  check_ctrl_break();
  if (scan_pending) {
    scan_pending = false;
    return pending_scan;
  }
  if (!keyboard_key_waiting()) {
    render_screen();
    while (!keyboard_key_waiting()) {
      poll_keyboard(INPUT_WAIT_MS);
      check_ctrl_break();
    }
  }
  PcKey key = keyboard_take_key();
  if (key.is_extended()) {
    scan_pending = true;
    pending_scan = key.scan;
  }
  return key.character;
}

void console_delay(Word milliseconds) {
  render_screen();
  front_end().sleep(milliseconds);
}

void init_console_module() {
  CpuRegisters regs;
  regs.set_ah(0x0F);
  call_interrupt(0x10, regs);
  Byte mode = regs.al();
  if (mode > 3 && mode != 7) {
    console_text_mode(3);
    mode = 3;
  }
  set_whole_screen_window();
  console_attr = read_byte(cell_at(cursor_x(), cursor_y()) + 1);
  normal_attr = console_attr;
  // Only a colour adapter that ignores the EGA information call snows.
  bool ega_or_vga = false;
  if (mode != 7) {
    CpuRegisters probe;
    probe.set_ah(0x12);
    probe.set_bl(0x10);
    call_interrupt(0x10, probe);
    ega_or_vga = probe.bl() != 0x10;
  }
  console_snow_check = mode != 7 && !ega_or_vga;
}

void console_write_char(Byte c) {
  check_ctrl_break();
  bool plain = !screen_has_been_rendered();
  if (plain) write_plain_char(c);
  Byte x = cursor_x();
  Byte y = cursor_y();
  switch (c) {
    case '\r': x = min_x(); break;
    case '\n': line_feed(y); break;
    case 8:
      if (x > min_x()) --x;
      break;
    case 7:
      if (!plain) front_end().bell();
      break;
    default:
      store_cell(cell_at(x, y), static_cast<Word>(c | (console_attr << 8)));
      if (x < max_x()) {
        ++x;
      } else {
        x = min_x();
        line_feed(y);
      }
      break;
  }
  move_cursor(x, y);
}

void reset_console_runtime() {
  state = {};
  set_whole_screen_window();
}
