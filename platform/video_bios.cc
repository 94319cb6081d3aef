// The video BIOS: INT 10h functions for text modes, cursor and pages, the
// blink switch and the EGA/VGA probes, answered by the simulated adapter.
// The BIOS data area at 0040h is kept in step with the state, because
// runtimes read the screen size and cursor from there.
#include "platform/video_bios.h"

#include <algorithm>

#include "platform/front_end.h"
#include "platform/memory.h"
#include "platform/profile.h"

namespace {

VideoState state;

constexpr Word BIOS_DATA_SEGMENT = 0x0040;
constexpr Word BDA_EQUIPMENT = 0x10;
constexpr Word BDA_VIDEO_MODE = 0x49;
constexpr Word BDA_COLUMNS = 0x4A;
constexpr Word BDA_PAGE_BYTES = 0x4C;
constexpr Word BDA_PAGE_OFFSET = 0x4E;
constexpr Word BDA_CURSOR_POSITIONS = 0x50;
constexpr Word BDA_CURSOR_SHAPE = 0x60;
constexpr Word BDA_ACTIVE_PAGE = 0x62;
constexpr Word BDA_CRTC_PORT = 0x63;
constexpr Word BDA_MODE_CONTROL = 0x65;
constexpr Word BDA_LAST_ROW = 0x84;
constexpr Word BDA_CHARACTER_HEIGHT = 0x85;

constexpr Byte COLUMNS = 80;
constexpr Byte MAX_ROWS = 60;
constexpr Byte MONO_MODE = 7;
constexpr std::uint32_t VIDEO_SEGMENT_BYTES = 0x8000;
constexpr Word BLANK_CELL = 0x0720;

bool mono_profile() { return machine_profile().adapter == Adapter::mono; }
bool ega_or_vga() {
  Adapter adapter = machine_profile().adapter;
  return adapter == Adapter::ega || adapter == Adapter::vga;
}

Byte clamp_rows(int rows) { return static_cast<Byte>(std::clamp(rows, 1, static_cast<int>(MAX_ROWS))); }

// Bytes of one text page: the screen, rounded up to whole 4 KiB.
Word page_bytes() { return static_cast<Word>((state.rows * COLUMNS * 2u + 0xFFFu) & ~0xFFFu); }

void poke_byte(Word offset, Byte value) { address_space()[BIOS_DATA_SEGMENT * 16u + offset] = value; }
void poke_word(Word offset, Word value) {
  poke_byte(offset, static_cast<Byte>(value));
  poke_byte(static_cast<Word>(offset + 1), static_cast<Byte>(value >> 8));
}

// The BIOS data area's video bytes from the state.
void sync_bios_data_area() {
  bool mono = state.mode == MONO_MODE;
  Byte equipment = address_space()[BIOS_DATA_SEGMENT * 16u + BDA_EQUIPMENT];
  poke_byte(BDA_EQUIPMENT, static_cast<Byte>((equipment & ~0x30) | (mono ? 0x30 : 0x20)));
  poke_byte(BDA_VIDEO_MODE, state.mode);
  poke_word(BDA_COLUMNS, COLUMNS);
  poke_word(BDA_PAGE_BYTES, page_bytes());
  poke_word(BDA_PAGE_OFFSET, static_cast<Word>(state.active_page * page_bytes()));
  for (Byte page = 0; page < 8; ++page)
    poke_word(static_cast<Word>(BDA_CURSOR_POSITIONS + 2 * page),
              static_cast<Word>(state.cursor_column[page] | (state.cursor_row[page] << 8)));
  poke_word(BDA_CURSOR_SHAPE, static_cast<Word>(state.cursor_end | (state.cursor_start << 8)));
  poke_byte(BDA_ACTIVE_PAGE, state.active_page);
  poke_word(BDA_CRTC_PORT, mono ? 0x3B4 : 0x3D4);
  poke_byte(BDA_MODE_CONTROL, state.blink ? 0x29 : 0x09);
  poke_byte(BDA_LAST_ROW, static_cast<Byte>(state.rows - 1));
  poke_word(BDA_CHARACTER_HEIGHT, mono || !ega_or_vga() ? 14 : 16);
}

// Fills the 32 KiB of a video segment with blanks in 07h.
void blank_video_segment(Word segment) {
  Byte* cells = address_space() + segment * 16u;
  for (std::uint32_t i = 0; i < VIDEO_SEGMENT_BYTES; i += 2) {
    cells[i] = static_cast<Byte>(BLANK_CELL);
    cells[i + 1] = static_cast<Byte>(BLANK_CELL >> 8);
  }
}

void set_adapter_cursor_shape(bool mono) {
  state.cursor_start = mono ? 12 : 6;
  state.cursor_end = mono ? 13 : 7;
}

// AH=00h: a text mode; a monochrome adapter knows only mode 7, a CGA no mode 7.
void set_video_mode(CpuRegisters& regs) {
  Byte mode = static_cast<Byte>(regs.al() & 0x7F);
  bool keep_memory = (regs.al() & 0x80) != 0;
  if (mode > 3 && mode != MONO_MODE) return;
  if (mono_profile())
    mode = MONO_MODE;
  else if (mode == MONO_MODE && !ega_or_vga())
    mode = 3;
  state.mode = mode;
  state.rows = clamp_rows(front_end().display_rows());
  state.active_page = 0;
  std::fill(std::begin(state.cursor_column), std::end(state.cursor_column), Byte{0});
  std::fill(std::begin(state.cursor_row), std::end(state.cursor_row), Byte{0});
  set_adapter_cursor_shape(mode == MONO_MODE);
  state.blink = true;
  if (!keep_memory) blank_video_segment(mode == MONO_MODE ? MONO_VIDEO_SEGMENT : COLOUR_VIDEO_SEGMENT);
}

// AX=1003h on EGA and VGA: BL 0 bright backgrounds, 1 blinking.
void set_blink(CpuRegisters& regs) {
  if (!ega_or_vga()) return;
  if (regs.bl() == 0)
    state.blink = false;
  else if (regs.bl() == 1)
    state.blink = true;
}

// AH=12h, the EGA/VGA alternate functions: EGA information (BL=10h) from
// either, the video memory access switch (BL=32h) from a VGA only.
void alternate_function(CpuRegisters& regs) {
  Adapter adapter = machine_profile().adapter;
  if (regs.bl() == 0x10 && ega_or_vga()) {
    regs.set_bh(0);  // colour
    regs.set_bl(3);  // 256 KiB
    regs.cx = 0;     // feature and switch settings
  } else if (regs.bl() == 0x32 && adapter == Adapter::vga && regs.al() <= 1) {
    regs.set_al(0x12);
  }
}

// AH=1Ch, save/restore video state: a VGA function.
void video_state_function(CpuRegisters& regs) {
  if (machine_profile().adapter != Adapter::vga || regs.al() > 2) return;
  if (regs.al() == 0) regs.bx = 0x000D;  // 64-byte blocks for the requested state
  regs.set_al(0x1C);
}

}  // namespace

VideoState& video_state() { return state; }

FarPointer text_page_address(Byte page) {
  if (state.mode == MONO_MODE) return {MONO_VIDEO_SEGMENT, 0};
  return {COLOUR_VIDEO_SEGMENT, static_cast<Word>((page & 7) * page_bytes())};
}

FarPointer active_text_page() { return text_page_address(state.active_page); }

void set_bios_cursor(Byte page, Byte column, Byte row) {
  page &= 7;
  state.cursor_column[page] = column;
  state.cursor_row[page] = row;
  poke_word(static_cast<Word>(BDA_CURSOR_POSITIONS + 2 * page), static_cast<Word>(column | (row << 8)));
}

// Hidden by the start line above the end line or by the cursor-off bit.
bool cursor_visible() {
  if (state.cursor_start & 0x20) return false;
  return (state.cursor_start & 0x1F) <= (state.cursor_end & 0x1F);
}

// INT 10h: decodes the function and updates the BIOS data area after it.
void handle_video_interrupt(CpuRegisters& regs) {
  Byte page = static_cast<Byte>(regs.bh() & 7);
  switch (regs.ah()) {
    case 0x00: set_video_mode(regs); break;
    case 0x01:
      state.cursor_start = regs.ch();
      state.cursor_end = regs.cl();
      break;
    case 0x02: set_bios_cursor(page, regs.dl(), regs.dh()); break;
    case 0x03:
      regs.set_dh(state.cursor_row[page]);
      regs.set_dl(state.cursor_column[page]);
      regs.set_ch(state.cursor_start);
      regs.set_cl(state.cursor_end);
      break;
    case 0x05:
      if (regs.al() < 8) state.active_page = regs.al();
      break;
    case 0x0F:
      regs.set_al(state.mode);
      regs.set_ah(COLUMNS);
      regs.set_bh(state.active_page);
      break;
    case 0x10:
      if (regs.al() == 0x03) set_blink(regs);
      break;
    case 0x12: alternate_function(regs); break;
    case 0x1C: video_state_function(regs); break;
    default: break;
  }
  sync_bios_data_area();
}

// Power-on state: both text segments blank, mode 3 (7 on a monochrome
// adapter), the cursor in column 1 of the last row, blinking on.
void reset_video_bios(Byte rows) {
  state = {};
  state.mode = mono_profile() ? MONO_MODE : 3;
  state.rows = clamp_rows(rows);
  state.cursor_row[0] = static_cast<Byte>(state.rows - 1);
  set_adapter_cursor_shape(state.mode == MONO_MODE);
  state.blink = true;
  blank_video_segment(MONO_VIDEO_SEGMENT);
  blank_video_segment(COLOUR_VIDEO_SEGMENT);
  sync_bios_data_area();
}
