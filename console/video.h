// Direct video: finds the display adapter and its text memory, then writes
// characters and attributes straight into that memory, builds attributes,
// and clears, fills and frames rectangles. On a colour adapter without EGA
// or VGA every single access waits for a display retrace so that the
// screen shows no snow. Nothing here moves the cursor or clips.
#pragma once

#include <array>

#include "platform/far_pointer.h"
#include "platform/strings.h"
#include "platform/types.h"

// Bytes of one row of 80 cells.
constexpr Word SCREEN_ROW_BYTES = 160;

// Border characters of a frame style, in the order of FrameChars.
struct FrameChars {
  Byte top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};
// Frame styles 0 (blanks), 1 (single), 2 (double), 3 (single horizontal,
// double vertical) and 4 (double horizontal, single vertical).
constexpr std::array<FrameChars, 5> FRAME_STYLES{{
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
    {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3},
}};

// Segment of text video memory: B000h (monochrome) or B800h.
extern Word& screen_segment;
// Where every cell access goes: target_segment:target_offset is cell (1, 1).
extern Word& target_segment;
extern Word& target_offset;
// 1: every video memory access waits for a retrace; 0: plain access.
extern Byte& snow_check;

// Module start-up: finds the adapter.
void init_video_module();
// Sets screen_segment, snow_check, target_segment and target_offset.
void detect_video_adapter();
// The current BIOS video mode.
Byte get_video_mode();
// True when an EGA or VGA BIOS answers one of three probes.
bool has_ega_or_vga();
// True unless the adapter is monochrome (text memory at B000h).
bool is_colour_adapter();
// A text attribute: background in the high four bits, foreground ORed in.
Byte make_attribute(Byte fg, Byte bg);

// The far address of cell (x, y), 1-based, wrapping inside target_segment.
FarPointer cell_address(Byte x, Byte y);
// One access to video memory, inside a retrace wait when snow_check is 1.
void store_video_word(FarPointer address, Word value);
void store_video_byte(FarPointer address, Byte value);
Word load_video_word(FarPointer address);

// The characters of text with attribute from (x, y) on.
void write_cells(Byte x, Byte y, Byte attribute, const String& text);
// The characters of text from (x, y) on; attribute bytes untouched.
void write_chars_only(Byte x, Byte y, const String& text);
// attribute into count cells from (x, y) on; character bytes untouched.
void set_cell_attributes(Byte x, Byte y, Byte attribute, Word count);
// Recolours a rectangle, characters untouched.
void set_area_attribute(Byte x1, Byte y1, Byte x2, Byte y2, Byte fg, Byte bg);
// count copies of ch for 1 to 80, empty for 0, a single ch above 80.
ShortString<80> repeat_char(Byte count, Byte ch);
// Blanks in make_attribute(fg, bg) over a rectangle; x2 is cut to 80.
void clear_area(Integer x1, Integer y1, Integer x2, Integer y2, Byte fg, Byte bg);
// The first 80 characters of text in make_attribute(fg, bg) at (x, y).
void write_coloured(Byte x, Byte y, Byte fg, Byte bg, const String& text);
// The first 80 characters of text centred between two columns.
void write_coloured_centred(Byte left, Byte right, Byte row, Byte fg, Byte bg, const String& text);
// The border of a rectangle in a frame style; the inside is untouched.
void draw_frame(Integer x1, Integer y1, Integer x2, Integer y2, Byte fg, Byte bg, Integer style);
// A cleared rectangle with a frame one column inside it on the left and right.
void draw_framed_area(Integer x1, Integer y1, Integer x2, Integer y2, Byte fg, Byte bg, Integer style);

// Back to the state before init_video_module.
void reset_video_module();
