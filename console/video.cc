// Direct video: adapter detection, the retrace wait and the cell writers.
#include "console/video.h"

#include <algorithm>

#include "platform/cpu.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/ports.h"

namespace {

// The module's state before init_video_module finds the adapter.
struct VideoModuleState {
  Word screen_segment = 0;
  Word target_segment = 0;
  Word target_offset = 0;
  Byte snow_check = 0;
};

VideoModuleState state;

}  // namespace

Word& screen_segment = state.screen_segment;
Word& target_segment = state.target_segment;
Word& target_offset = state.target_offset;
Byte& snow_check = state.snow_check;

namespace {

constexpr Byte MONO_TEXT_MODE = 7;
constexpr Byte BLANK = ' ';

// Takes an integer to its low byte, as the screen positions take it.
constexpr Byte low_byte(int value) { return static_cast<Byte>(value); }

// With interrupts off, waits until a vertical retrace is under way or a new
// horizontal retrace has begun; the caller makes its one access and turns
// interrupts on again.
void wait_for_retrace() {
  disable_interrupts();
  for (;;) {
    Byte status = port_in(PORT_CGA_STATUS);
    if (status & CGA_STATUS_VERTICAL_RETRACE) return;
    // A horizontal retrace already under way may end before the access.
    if (!(status & CGA_STATUS_RETRACE)) break;
  }
  while (!(port_in(PORT_CGA_STATUS) & CGA_STATUS_RETRACE)) {
  }
}

// Whether the next access must wait, and its closing half.
bool begin_video_access() {
  if (snow_check != 1) return false;
  wait_for_retrace();
  return true;
}
void end_video_access(bool waited) {
  if (waited) enable_interrupts();
}

// The six border characters of a style: the table's, or the style's low
// byte on every side.
FrameChars frame_chars(Integer style) {
  if (style >= 0 && style < static_cast<Integer>(FRAME_STYLES.size())) return FRAME_STYLES[style];
  Byte c = low_byte(style);
  return {c, c, c, c, c, c};
}

}  // namespace

// Module start-up: finds the adapter.
void init_video_module() { detect_video_adapter(); }

// Mode 7 means the monochrome adapter; every other mode a colour one, which
// snows unless an EGA or VGA answers.
void detect_video_adapter() {
  if (get_video_mode() == MONO_TEXT_MODE) {
    screen_segment = MONO_VIDEO_SEGMENT;
    snow_check = 0;
  } else {
    screen_segment = COLOUR_VIDEO_SEGMENT;
    snow_check = has_ega_or_vga() ? 0 : 1;
  }
  target_segment = screen_segment;
  target_offset = 0;
}

// INT 10h AH=0Fh: the mode comes back in AL.
Byte get_video_mode() {
  CpuRegisters regs;
  regs.set_ah(0x0F);
  call_interrupt(0x10, regs);
  return regs.al();
}

// Three BIOS calls that only an EGA or VGA BIOS answers, tried in turn.
bool has_ega_or_vga() {
  CpuRegisters state_buffer_size;  // VGA: size of the video state buffer
  state_buffer_size.ax = 0x1C00;
  state_buffer_size.cx = 0x0007;
  call_interrupt(0x10, state_buffer_size);
  if (state_buffer_size.al() == 0x1C) return true;

  CpuRegisters access_switch;  // VGA: video memory access switch, enable
  access_switch.ax = 0x1200;
  access_switch.set_bl(0x32);
  call_interrupt(0x10, access_switch);
  if (access_switch.al() == 0x12) return true;

  CpuRegisters ega_information;  // EGA: information, CX changes when answered
  ega_information.set_ah(0x12);
  ega_information.set_bl(0x10);
  ega_information.cx = 0xFFFF;
  call_interrupt(0x10, ega_information);
  return ega_information.cx != 0xFFFF;
}

// The colour adapters keep their text at B800h.
bool is_colour_adapter() { return screen_segment == COLOUR_VIDEO_SEGMENT; }

// Background in the high four bits; the foreground is ORed in as it is.
Byte make_attribute(Byte fg, Byte bg) { return static_cast<Byte>(((bg & 0x0F) << 4) | fg); }

// Rows of 160 bytes from target_offset, in 16-bit arithmetic that wraps.
FarPointer cell_address(Byte x, Byte y) {
  unsigned offset = target_offset + (y - 1u) * SCREEN_ROW_BYTES + (x - 1u) * 2u;
  return {target_segment, static_cast<Word>(offset)};
}

// One word store into video memory.
void store_video_word(FarPointer address, Word value) {
  bool waited = begin_video_access();
  write_word(address, value);
  end_video_access(waited);
}

// One byte store into video memory.
void store_video_byte(FarPointer address, Byte value) {
  bool waited = begin_video_access();
  write_byte(address, value);
  end_video_access(waited);
}

// One word load from video memory.
Word load_video_word(FarPointer address) {
  bool waited = begin_video_access();
  Word value = read_word(address);
  end_video_access(waited);
  return value;
}

// Each character and the attribute as one word store.
void write_cells(Byte x, Byte y, Byte attribute, const String& text) {
  FarPointer cell = cell_address(x, y);
  Word high = static_cast<Word>(attribute << 8);
  for (unsigned i = 1; i <= text.length(); ++i) {
    store_video_word(cell, static_cast<Word>(high | text[i]));
    cell += 2;
  }
}

// Each character into the even byte of its cell.
void write_chars_only(Byte x, Byte y, const String& text) {
  FarPointer cell = cell_address(x, y);
  for (unsigned i = 1; i <= text.length(); ++i) {
    store_video_byte(cell, text[i]);
    cell += 2;
  }
}

// The attribute into the odd byte of count cells.
void set_cell_attributes(Byte x, Byte y, Byte attribute, Word count) {
  FarPointer attribute_byte = cell_address(x, y) + 1;
  for (Word i = 0; i < count; ++i) {
    store_video_byte(attribute_byte, attribute);
    attribute_byte += 2;
  }
}

// Row by row; the width is taken to 8 bits.
void set_area_attribute(Byte x1, Byte y1, Byte x2, Byte y2, Byte fg, Byte bg) {
  Byte attribute = make_attribute(fg, bg);
  Byte count = low_byte(x2 - x1 + 1);
  for (unsigned y = y1; y <= y2; ++y) set_cell_attributes(x1, low_byte(static_cast<int>(y)), attribute, count);
}

// A row of one character. Counts above 80 cannot be held and give a single
// character, which callers never ask for.
ShortString<80> repeat_char(Byte count, Byte ch) {
  ShortString<80> row;
  if (count == 0) return row;
  if (count > ShortString<80>::capacity) return ShortString<80>(char_to_string(ch));
  std::fill(row.data(), row.data() + count, ch);
  row.set_length(count);
  return row;
}

// Blank rows; a right edge past the screen's is cut to column 80.
void clear_area(Integer x1, Integer y1, Integer x2, Integer y2, Byte fg, Byte bg) {
  if (x2 > 80) x2 = 80;
  Byte attribute = make_attribute(fg, bg);
  String blanks(repeat_char(low_byte(x2 - x1 + 1), BLANK));
  for (int y = y1; y <= y2; ++y) write_cells(low_byte(x1), low_byte(y), attribute, blanks);
}

// Cuts the text to a screen's width.
void write_coloured(Byte x, Byte y, Byte fg, Byte bg, const String& text) {
  ShortString<80> cut;
  string_store(cut, text);
  write_cells(x, y, make_attribute(fg, bg), String(cut));
}

// A text as wide as the span or wider starts at the left column; otherwise
// an odd spare column falls on the right.
void write_coloured_centred(Byte left, Byte right, Byte row, Byte fg, Byte bg, const String& text) {
  ShortString<80> cut;
  string_store(cut, text);
  int span = static_cast<Integer>(right - left + 1);
  int length = cut.length();
  Byte x = length >= span ? left : low_byte(left + (span - length) / 2);
  write_coloured(x, row, fg, bg, String(cut));
}

// Top row, then the sides row by row, then the bottom row.
void draw_frame(Integer x1, Integer y1, Integer x2, Integer y2, Byte fg, Byte bg, Integer style) {
  FrameChars chars = frame_chars(style);
  Byte attribute = make_attribute(fg, bg);
  String horizontal(repeat_char(low_byte(x2 - x1 - 1), chars.horizontal));
  String vertical = char_to_string(chars.vertical);
  Byte left = low_byte(x1);
  Byte right = low_byte(x2);
  Byte inner_left = low_byte(x1 + 1);

  write_cells(left, low_byte(y1), attribute, char_to_string(chars.top_left));
  write_cells(inner_left, low_byte(y1), attribute, horizontal);
  write_cells(right, low_byte(y1), attribute, char_to_string(chars.top_right));
  for (int y = y1 + 1; y <= y2 - 1; ++y) {
    write_cells(left, low_byte(y), attribute, vertical);
    write_cells(right, low_byte(y), attribute, vertical);
  }
  write_cells(left, low_byte(y2), attribute, char_to_string(chars.bottom_left));
  write_cells(inner_left, low_byte(y2), attribute, horizontal);
  write_cells(right, low_byte(y2), attribute, char_to_string(chars.bottom_right));
}

// The frame leaves a blank margin column on either side.
void draw_framed_area(Integer x1, Integer y1, Integer x2, Integer y2, Byte fg, Byte bg, Integer style) {
  clear_area(x1, y1, x2, y2, fg, bg);
  draw_frame(static_cast<Integer>(x1 + 1), y1, static_cast<Integer>(x2 - 1), y2, fg, bg, style);
}

// Back to the state before init_video_module.
void reset_video_module() { state = {}; }
