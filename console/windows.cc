// Screen-area copies and the stack of pop-up windows.
#include "console/windows.h"

#include <algorithm>

#include "console/cursor.h"
#include "console/video.h"
#include "platform/heap.h"
#include "platform/memory.h"

namespace {

// The module's state before init_window_module: no window open, no
// shadow colours.
struct WindowState {
  Byte window_depth = 0;
  std::array<FarPointer, MAX_SAVED_WINDOWS + 1> saved_windows{};
  Byte shadow_fg = 0;
  Byte shadow_bg = 0;
  // Opens refused because the stack was full; their closes are refused
  // too, so that every close still pairs with its own open.
  Byte refused_windows = 0;
};

WindowState state;

}  // namespace

Byte& window_depth = state.window_depth;
std::array<FarPointer, MAX_SAVED_WINDOWS + 1>& saved_windows = state.saved_windows;
Byte& shadow_fg = state.shadow_fg;
Byte& shadow_bg = state.shadow_bg;

namespace {

Byte& refused_windows = state.refused_windows;

constexpr Word CELL_BYTES = 2;

// A shadow needs a column left of the window.
bool window_has_shadow(Integer x1, Integer style) { return SHADOW_STYLES.contains(static_cast<Byte>(style)) && x1 > 1; }

// Bytes of the saved cells of a rectangle, in 16-bit arithmetic.
Word area_bytes(int x1, int y1, int x2, int y2) {
  return static_cast<Word>((x2 - x1 + 1) * (y2 - y1 + 1) * CELL_BYTES);
}

// A far pointer as it lies in memory: offset word, then segment word.
FarPointer read_far_pointer(FarPointer at) { return {read_word(at + 2), read_word(at)}; }
void write_far_pointer(FarPointer at, FarPointer value) {
  write_word(at, value.offset);
  write_word(at + 2, value.segment);
}

// The largest block move that stays inside the 16-bit byte count.
constexpr Word MAX_CELLS_PER_MOVE = 0x4000;

// One straight block move of count cells, in pieces the runtime's move can take.
void move_cells(FarPointer source, FarPointer dest, Word count) {
  while (count > 0) {
    Word cells = std::min(count, MAX_CELLS_PER_MOVE);
    memory_move(source, dest, static_cast<Word>(cells * CELL_BYTES));
    source += cells * CELL_BYTES;
    dest += cells * CELL_BYTES;
    count = static_cast<Word>(count - cells);
  }
}

// Recolours the character of one cell in the shadow attribute.
void shade_cell(Byte x, Byte y) { write_coloured(x, y, shadow_fg, shadow_bg, char_to_string(char_on_screen(x, y))); }

// Without snow, one block move; with it, cell after cell through copy_cell,
// which keeps each video access inside its own retrace wait.
template <typename CopyCell>
void copy_cells(FarPointer source, FarPointer dest, Word count, CopyCell copy_cell) {
  if (snow_check == 0) {
    move_cells(source, dest, count);
    return;
  }
  for (Word i = 0; i < count; ++i) {
    copy_cell(source, dest);
    source += CELL_BYTES;
    dest += CELL_BYTES;
  }
}

}  // namespace

// With snow, each cell read inside its own retrace wait and stored after
// interrupts are on again.
void copy_words_from_screen(FarPointer source, FarPointer dest, Word count) {
  copy_cells(source, dest, count, [](FarPointer from, FarPointer to) { write_word(to, load_video_word(from)); });
}

// With snow, each cell read first and then stored inside its own retrace wait.
void copy_words_to_screen(FarPointer source, FarPointer dest, Word count) {
  copy_cells(source, dest, count, [](FarPointer from, FarPointer to) { store_video_word(to, read_word(from)); });
}

// One copy per row, rows packed without gaps in the buffer.
void save_screen_area(Byte x1, Byte y1, Byte x2, Byte y2, FarPointer buffer) {
  Byte width = static_cast<Byte>(x2 - x1 + 1);
  for (unsigned y = y1; y <= y2; ++y) {
    Byte row = static_cast<Byte>(y);
    copy_words_from_screen(cell_address(x1, row), buffer + (y - y1) * width * CELL_BYTES, width);
  }
}

// The rows in the order save_screen_area stored them.
void restore_screen_area(Byte x1, Byte y1, Byte x2, Byte y2, FarPointer buffer) {
  Byte width = static_cast<Byte>(x2 - x1 + 1);
  for (unsigned y = y1; y <= y2; ++y) {
    Byte row = static_cast<Byte>(y);
    copy_words_to_screen(buffer + (y - y1) * width * CELL_BYTES, cell_address(x1, row), width);
  }
}

// The whole rectangle takes the attribute first, then the characters.
void fill_screen_area(Byte x1, Byte y1, Byte x2, Byte y2, Byte fg, Byte bg, Byte ch) {
  set_area_attribute(x1, y1, x2, y2, fg, bg);
  String row(repeat_char(static_cast<Byte>(x2 - x1 + 1), ch));
  for (unsigned y = y1; y <= y2; ++y) write_chars_only(x1, static_cast<Byte>(y), row);
}

// One cell read in a single access, waiting for a retrace like any other.
void read_screen_cell(Byte x, Byte y, Byte& attribute, Byte& character) {
  Word cell = load_video_word(cell_address(x, y));
  character = static_cast<Byte>(cell);
  attribute = static_cast<Byte>(cell >> 8);
}

// The character only; the attribute is dropped.
Byte char_on_screen(Byte x, Byte y) {
  Byte attribute = 0;
  Byte character = 0;
  read_screen_cell(x, y, attribute, character);
  return character;
}

// The framed area goes on the caller's rectangle; the shadow is the
// rectangle shifted one column left and one row down, less what the window
// covers, and keeps its characters.
void open_window(Integer x1, Integer y1, Integer x2, Integer y2, Byte fg, Byte bg, Integer style) {
  if (window_depth >= MAX_SAVED_WINDOWS) {
    // No room to save what it would cover: refused, nothing drawn.
    ++refused_windows;
    return;
  }
  bool shadow = window_has_shadow(x1, style);
  push_saved_area(x1, y1, x2, y2, fg, bg, style);
  Integer frame_style = shadow ? static_cast<Integer>(style - SHADOW_STYLE_OFFSET) : style;
  draw_framed_area(x1, y1, x2, y2, fg, bg, frame_style);
  if (!shadow) return;
  Byte left = static_cast<Byte>(x1 - 1);
  Byte below = static_cast<Byte>(y2 + 1);
  for (int y = y1 + 1; y <= y2 + 1; ++y) shade_cell(left, static_cast<Byte>(y));
  for (int x = x1; x <= x2 - 1; ++x) shade_cell(static_cast<Byte>(x), below);
}

// The record first, then the cells; close_window gives them back in the
// reverse order so that the heap ends as it was.
void push_saved_area(Integer x1, Integer y1, Integer x2, Integer y2, Byte, Byte, Integer style) {
  ++window_depth;
  FarPointer record = heap_allocate(SAVED_WINDOW_SIZE);
  saved_windows[window_depth] = record;
  if (window_has_shadow(x1, style)) {
    --x1;
    ++y2;
  }
  FarPointer buffer = heap_allocate(area_bytes(x1, y1, x2, y2));
  Byte left = static_cast<Byte>(x1);
  Byte top = static_cast<Byte>(y1);
  Byte right = static_cast<Byte>(x2);
  Byte bottom = static_cast<Byte>(y2);
  save_screen_area(left, top, right, bottom, buffer);
  write_far_pointer(record + SAVED_WINDOW_BUFFER, buffer);
  write_byte(record + SAVED_WINDOW_X1, left);
  write_byte(record + SAVED_WINDOW_Y1, top);
  write_byte(record + SAVED_WINDOW_X2, right);
  write_byte(record + SAVED_WINDOW_Y2, bottom);
  Byte cursor_x = 0, cursor_y = 0, cursor_start = 0, cursor_end = 0;
  get_cursor_state(cursor_x, cursor_y, cursor_start, cursor_end);
  write_byte(record + SAVED_WINDOW_CURSOR_X, cursor_x);
  write_byte(record + SAVED_WINDOW_CURSOR_Y, cursor_y);
  write_byte(record + SAVED_WINDOW_CURSOR_START, cursor_start);
  write_byte(record + SAVED_WINDOW_CURSOR_END, cursor_end);
}

// Cells, then cursor position and shape, then the memory.
void close_window() {
  if (refused_windows > 0) {
    --refused_windows;
    return;
  }
  if (window_depth == 0) return;
  FarPointer record = saved_windows[window_depth];
  FarPointer buffer = read_far_pointer(record + SAVED_WINDOW_BUFFER);
  Byte x1 = read_byte(record + SAVED_WINDOW_X1);
  Byte y1 = read_byte(record + SAVED_WINDOW_Y1);
  Byte x2 = read_byte(record + SAVED_WINDOW_X2);
  Byte y2 = read_byte(record + SAVED_WINDOW_Y2);
  restore_screen_area(x1, y1, x2, y2, buffer);
  set_cursor_position(read_byte(record + SAVED_WINDOW_CURSOR_X), read_byte(record + SAVED_WINDOW_CURSOR_Y));
  set_cursor_shape(read_byte(record + SAVED_WINDOW_CURSOR_START), read_byte(record + SAVED_WINDOW_CURSOR_END));
  heap_release(buffer, area_bytes(x1, y1, x2, y2));
  heap_release(record, SAVED_WINDOW_SIZE);
  saved_windows[window_depth] = NIL_POINTER;
  --window_depth;
}

// Shadow colours, and the normal cursor shape of the adapter found.
void init_window_module() {
  init_cursor_shape();
  shadow_bg = 0;
  shadow_fg = 3;
}

// Back to the start state: no window open, no shadow colours.
void reset_window_module() { state = {}; }
