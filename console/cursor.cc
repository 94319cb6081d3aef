// Cursor placement, query and shape.
#include "console/cursor.h"

#include "console/video.h"
#include "platform/console_runtime.h"
#include "platform/cpu.h"
#include "platform/interrupts.h"
#include "platform/memory.h"

namespace {

// The module's state before init_window_module.
struct CursorState {
  Byte cursor_start_line = 0;
};

CursorState state;

}  // namespace

Byte& cursor_start_line = state.cursor_start_line;

namespace {

constexpr Byte VIDEO_INTERRUPT = 0x10;
constexpr Byte HIDDEN_START_LINE = 14;
constexpr Byte HIDDEN_END_LINE = 0;
constexpr Byte MONO_END_LINE = 13;
constexpr Byte COLOUR_END_LINE = 7;

bool monochrome_screen() { return screen_segment == MONO_VIDEO_SEGMENT; }

}  // namespace

// Relative to the console window; ignored outside it.
void cursor_goto(Byte x, Byte y) { console_goto_xy(x, y); }

// Column in the console window.
Byte cursor_column() { return console_where_x(); }

// Row in the console window.
Byte cursor_row() { return console_where_y(); }

// The active page comes back in BH and stays in the record for the query.
// The high bits of the scan lines, the BIOS's cursor-off bit among them,
// are dropped.
void get_cursor_state(Byte& x, Byte& y, Byte& start, Byte& end) {
  CpuRegisters regs;
  regs.set_ah(0x0F);
  call_interrupt(VIDEO_INTERRUPT, regs);
  regs.set_ah(0x03);
  call_interrupt(VIDEO_INTERRUPT, regs);
  x = static_cast<Byte>(regs.dl() + 1);
  y = static_cast<Byte>(regs.dh() + 1);
  start = static_cast<Byte>(regs.ch() & 0x0F);
  end = static_cast<Byte>(regs.cl() & 0x0F);
}

// The active page from AH=0Fh, then AH=02h on it.
void set_cursor_position(Byte x, Byte y) {
  CpuRegisters regs;
  regs.set_ah(0x0F);
  call_interrupt(VIDEO_INTERRUPT, regs);
  regs.set_ah(0x02);
  regs.set_dl(static_cast<Byte>(x - 1));
  regs.set_dh(static_cast<Byte>(y - 1));
  call_interrupt(VIDEO_INTERRUPT, regs);
}

// INT 10h AH=01h: CH start, CL end.
void set_cursor_shape(Byte start, Byte end) {
  CpuRegisters regs;
  regs.set_ah(0x01);
  regs.set_ch(start);
  regs.set_cl(end);
  call_interrupt(VIDEO_INTERRUPT, regs);
}

// The two bottom scan lines of the adapter's character cell.
void cursor_on() { set_cursor_shape(cursor_start_line, monochrome_screen() ? MONO_END_LINE : COLOUR_END_LINE); }

// A start line above the end line hides the cursor.
void cursor_off() { set_cursor_shape(HIDDEN_START_LINE, HIDDEN_END_LINE); }

// Needs the video segment that init_video_module found. Leaves the cursor
// itself alone.
void init_cursor_shape() { cursor_start_line = monochrome_screen() ? 12 : 6; }

// Back to the state before init_window_module.
void reset_cursor_module() { state = {}; }
