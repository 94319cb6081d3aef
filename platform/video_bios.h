// The video BIOS (INT 10h) and the display adapter behind it: text modes 3
// and 7, the cursor of each page, the cursor shape, blinking versus bright
// backgrounds, and the EGA/VGA presence probes answered per adapter.
#pragma once

#include "platform/cpu.h"
#include "platform/far_pointer.h"
#include "platform/types.h"

struct VideoState {
  Byte mode = 3;   // BIOS video mode
  Byte rows = 25;  // text rows of the current mode
  Byte active_page = 0;
  Byte cursor_column[8] = {};  // 0-based, per page
  Byte cursor_row[8] = {};     // 0-based, per page
  Byte cursor_start = 6;       // scan lines as INT 10h AH=01h took them (CH, CL)
  Byte cursor_end = 7;
  bool blink = true;  // attribute bit 7 blinks (true) or brightens the background
};

VideoState& video_state();

// The text page that the display shows: B000:0000 in mode 7, else B800:0000
// plus the active page's offset.
FarPointer active_text_page();

// The start of a text page of the current mode (page 0 of mode 7 and every
// page of the colour modes).
FarPointer text_page_address(Byte page);

// Moves the cursor of a page as INT 10h AH=02h does, without an interrupt
// call: for the runtime console, which moves the cursor with every character.
void set_bios_cursor(Byte page, Byte column, Byte row);

// The cursor as the display shows it: hidden when its start line is above
// its end line or has bit 5 set.
bool cursor_visible();

void handle_video_interrupt(CpuRegisters& regs);

// Sets the start state: video memory blank in 07h, the cursor in column 1
// of the last row, mode 3 (7 on a monochrome profile), blinking on.
void reset_video_bios(Byte rows);
