// The language runtime's console: a window on the text screen with a
// cursor, an attribute for output and blanking, line insert and delete,
// cursor placement, keys, delays and text output on console_output. It
// writes into the same video memory that direct video uses and moves the
// BIOS cursor of page 0. Coordinates are 1-based and relative to the
// window, except console_window, which takes whole-screen positions.
#pragma once

#include "platform/types.h"

// The attribute of console output and blanking.
extern Byte& console_attr;
// Corners of the console window, 0-based: low byte column, high byte row.
extern Word& console_window_min;
extern Word& console_window_max;
// Console writes wait for retraces (colour adapter without EGA or VGA).
extern bool& console_snow_check;

// Ignored when the corners are out of order or off the screen.
void console_window(Byte x1, Byte y1, Byte x2, Byte y2);
// The window blank in console_attr; the cursor to its top-left cell.
void console_clear_screen();
// At the cursor's row: rows below move down (insert) or up (delete) inside
// the window; the freed row is blank in console_attr.
void console_insert_line();
void console_delete_line();
// Sets a text mode through the BIOS; the window becomes the whole screen of
// the new mode (the screen size is read afresh) and console_attr the
// attribute found at start-up.
void console_text_mode(Word mode);
// Ignored when (x, y) lies outside the window.
void console_goto_xy(Byte x, Byte y);
Byte console_where_x();
Byte console_where_y();
// Foreground from colour (low four bits); the background is kept.
void console_text_colour(Byte colour);
bool console_key_pressed();
// Waits for a key: its character, or 0 and then on the next call its scan code.
Byte console_read_key();
void console_delay(Word milliseconds);

// Start-up: the current text mode (a mode above 3 other than 7 becomes 3),
// the window the whole screen, console_attr the attribute under the cursor,
// console_snow_check set for a colour adapter without EGA or VGA.
void init_console_module();

// Console output of one character at the cursor: CR, LF, backspace and bell
// act; everything else is written in console_attr, wrapping at the window's
// right edge and scrolling at its bottom. Ctrl-Break is checked here and in
// the key routines: "^C" is echoed and the program ends with exit code 255.
void console_write_char(Byte c);

// Back to the start values; the window the whole screen of the BIOS's mode.
void reset_console_runtime();
