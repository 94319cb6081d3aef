// The text cursor: placed and read in console-window coordinates through
// the runtime console, or in whole-screen coordinates through the BIOS
// (which pop-up windows use to save and restore it); its shape, the
// adapter's normal cursor and the hidden one.
#pragma once

#include "platform/types.h"

// First scan line of the normal cursor: 12 on a monochrome adapter, else 6.
extern Byte& cursor_start_line;

// Cursor to column x, row y of the console window.
void cursor_goto(Byte x, Byte y);
// The cursor's column and row in the console window.
Byte cursor_column();
Byte cursor_row();
// The BIOS cursor: whole-screen column and row, start and end scan line
// (low four bits of each).
void get_cursor_state(Byte& x, Byte& y, Byte& start, Byte& end);
// BIOS cursor to whole-screen column x, row y.
void set_cursor_position(Byte x, Byte y);
// BIOS cursor shape.
void set_cursor_shape(Byte start, Byte end);
// The adapter's normal cursor shape.
void cursor_on();
// The hidden cursor shape: start line above end line.
void cursor_off();
// The start line of the adapter's normal cursor, after the video module
// (part of init_window_module).
void init_cursor_shape();

// Back to the state before init_window_module.
void reset_cursor_module();
