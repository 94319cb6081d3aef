// Screen areas and pop-up windows: rectangles of the text screen copied
// into memory and back, filled with one character, single cells read back,
// and a stack of framed windows (with an optional shadow) that give back
// exactly the cells, cursor position and cursor shape they covered. Each
// open window's record and saved cells live on the runtime heap.
#pragma once

#include <array>

#include "platform/far_pointer.h"
#include "platform/strings.h"
#include "platform/types.h"

// At most this many windows are open at one time.
constexpr Byte MAX_SAVED_WINDOWS = 10;
// Window styles that carry a shadow; their frame style is the style minus 5.
constexpr ByteSet SHADOW_STYLES{5, 6, 7, 8, 9};
constexpr Byte SHADOW_STYLE_OFFSET = 5;

// SavedWindow, the heap record of one open window: field offsets.
constexpr Word SAVED_WINDOW_BUFFER = 0;  // far pointer: offset word, then segment word
constexpr Word SAVED_WINDOW_X1 = 4;      // saved rectangle, 1-based, whole screen
constexpr Word SAVED_WINDOW_Y1 = 5;
constexpr Word SAVED_WINDOW_X2 = 6;
constexpr Word SAVED_WINDOW_Y2 = 7;
constexpr Word SAVED_WINDOW_CURSOR_X = 8;  // BIOS cursor when the window opened
constexpr Word SAVED_WINDOW_CURSOR_Y = 9;
constexpr Word SAVED_WINDOW_CURSOR_START = 10;
constexpr Word SAVED_WINDOW_CURSOR_END = 11;
constexpr Word SAVED_WINDOW_SIZE = 12;

// Number of open windows; the top one's record is saved_windows[window_depth].
extern Byte& window_depth;
// Entries 1 to MAX_SAVED_WINDOWS: the open windows from the bottom of the stack.
extern std::array<FarPointer, MAX_SAVED_WINDOWS + 1>& saved_windows;
// Colours of shadow cells (set by init_window_module).
extern Byte& shadow_fg;
extern Byte& shadow_bg;

// count 2-byte cells from video memory at source into memory at dest.
void copy_words_from_screen(FarPointer source, FarPointer dest, Word count);
// count 2-byte cells from memory at source into video memory at dest.
void copy_words_to_screen(FarPointer source, FarPointer dest, Word count);
// The rectangle's cells into buffer, row after row.
void save_screen_area(Byte x1, Byte y1, Byte x2, Byte y2, FarPointer buffer);
// buffer back into the rectangle.
void restore_screen_area(Byte x1, Byte y1, Byte x2, Byte y2, FarPointer buffer);
// Every cell of the rectangle (at most 80 wide) := ch in make_attribute(fg, bg).
void fill_screen_area(Byte x1, Byte y1, Byte x2, Byte y2, Byte fg, Byte bg, Byte ch);
// The attribute and character of cell (x, y).
void read_screen_cell(Byte x, Byte y, Byte& attribute, Byte& character);
// The character of cell (x, y).
Byte char_on_screen(Byte x, Byte y);
// Pushes a window: saves what it covers and the cursor, draws the framed
// area and, for a shadow style right of column 1, the shadow.
void open_window(Integer x1, Integer y1, Integer x2, Integer y2, Byte fg, Byte bg, Integer style);
// Inner step of open_window: record, buffer, saved cells, saved cursor.
void push_saved_area(Integer x1, Integer y1, Integer x2, Integer y2, Byte fg, Byte bg, Integer style);
// Pops the top window: cells, cursor position and shape back, memory given
// back. Nothing when no window is open.
void close_window();

// Module start-up, after the video module: shadow colours and the start line
// of the adapter's normal cursor (the cursor itself is left as it is).
void init_window_module();

// Back to the start state: no window open, no shadow colours.
void reset_window_module();
