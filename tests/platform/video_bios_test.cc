// The video BIOS: probes per adapter, cursor by page, shape, modes and the
// start state, with the BIOS data area kept in step.
#include <gtest/gtest.h>

#include "platform/cpu.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/video_bios.h"
#include "tests/support/pc_test.h"

namespace {

// Sends INT 10h calls to a simulated PC and compares the returned registers, video_state() and the
// bytes of the BIOS data area with the expected values. The video state is global, so the tests
// call fresh_pc before each case to keep one case from colouring the next. video_call works on its
// own copy of the registers, which leaves the request intact for a comparison with the whole
// answer.
CpuRegisters video_call(CpuRegisters regs) {
  call_interrupt(0x10, regs);
  return regs;
}

CpuRegisters with_ax_bx_cx(Word ax, Word bx, Word cx) {
  CpuRegisters regs;
  regs.ax = ax;
  regs.bx = bx;
  regs.cx = cx;
  // A recognisable value in DX lets the comparisons of whole register sets notice a call that
  // disturbs it.
  regs.dx = 0x5A5A;
  return regs;
}

// The data area begins at segment 0040h, linear 0x400, so offset 0x49 reads linear address 0x449.
Byte bios_byte(Word offset) { return address_space()[0x400 + offset]; }

TEST(VideoBiosTest, ProbesAreAnsweredByTheAdapter) {
  struct Case {
    Adapter adapter;
    bool state_buffer;     // AX=1C00h
    bool access_switch;    // AX=1200h BL=32h
    bool ega_information;  // AH=12h BL=10h
    bool blink_switch;     // AX=1003h
  };
  const Case cases[] = {
      {Adapter::mono, false, false, false, false},
      {Adapter::cga, false, false, false, false},
      {Adapter::ega, false, false, true, true},
      {Adapter::vga, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.adapter));
    fresh_pc(c.adapter);
    CpuRegisters state_probe = with_ax_bx_cx(0x1C00, 0, 0x0007);
    CpuRegisters after = video_call(state_probe);
    // A supported function answers by putting its own number in AL. AL goes in as 00h, so 1Ch can
    // only come from the call.
    EXPECT_EQ(after.al() == 0x1C, c.state_buffer);
    if (!c.state_buffer) {
      EXPECT_EQ(after, state_probe);
    }

    CpuRegisters switch_probe = with_ax_bx_cx(0x1200, 0x0032, 0);
    after = video_call(switch_probe);
    EXPECT_EQ(after.al() == 0x12, c.access_switch);
    if (!c.access_switch) {
      EXPECT_EQ(after, switch_probe);
    }

    // CX goes in as FFFFh to mark "not answered": an adapter that knows the call overwrites it,
    // the others must hand back every register unchanged.
    CpuRegisters information = with_ax_bx_cx(0x1200, 0x0010, 0xFFFF);
    after = video_call(information);
    EXPECT_EQ(after.cx != 0xFFFF, c.ega_information);
    if (c.ega_information) {
      EXPECT_EQ(after.bh(), 0);
      EXPECT_EQ(after.bl(), 3);
    } else {
      EXPECT_EQ(after, information);
    }

    video_call(with_ax_bx_cx(0x1003, 0x0000, 0));
    // BL=0 asks for blinking off. Blinking is on after a reset, so an adapter without the switch
    // still shows true here, while ega and vga show false.
    EXPECT_EQ(video_state().blink, !c.blink_switch);
    video_call(with_ax_bx_cx(0x1003, 0x0001, 0));
    EXPECT_TRUE(video_state().blink);
  }
}

TEST(VideoBiosTest, CursorPositionBelongsToThePageInBH) {
  fresh_pc();
  CpuRegisters set;
  set.ax = 0x0200;
  set.bx = 0x0100;  // page 1
  set.dx = 0x050A;  // row 5, column 10
  video_call(set);
  CpuRegisters query;
  query.ax = 0x0300;
  query.bx = 0x0100;
  EXPECT_EQ(video_call(query).dx, 0x050A);
  query.bx = 0x0000;
  // Setting page 1 must leave page 0 where the reset put it: 0x1800 is row 24, column 0, counted
  // from zero.
  EXPECT_EQ(video_call(query).dx, 0x1800) << "page 0 keeps column 1 of the last row";
  // The data area holds a column and row byte pair for each page from 50h on, so page 1 has its
  // column at 52h and its row at 53h.
  EXPECT_EQ(bios_byte(0x52), 10);
  EXPECT_EQ(bios_byte(0x53), 5);
}

TEST(VideoBiosTest, ShapeIsKeptRawAndDecidesVisibility) {
  struct Case {
    Byte start, end;
    bool visible;
  };
  const Case cases[] = {
      {6, 7, true}, {12, 13, true}, {7, 7, true}, {14, 0, false}, {0x20, 7, false}, {0x26, 7, false},
  };
  for (const Case& c : cases) {
    fresh_pc();
    CpuRegisters shape;
    shape.ax = 0x0100;
    // The start line travels in CH and the end line in CL: 12 and 13 become 0x0C0D.
    shape.cx = static_cast<Word>(c.start << 8 | c.end);
    video_call(shape);
    CpuRegisters query;
    query.ax = 0x0300;
    CpuRegisters after = video_call(query);
    EXPECT_EQ(after.ch(), c.start);
    EXPECT_EQ(after.cl(), c.end);
    EXPECT_EQ(cursor_visible(), c.visible) << int{c.start} << "-" << int{c.end};
    // The shape is stored as a little-endian word at 60h, which puts the start line in the higher
    // byte, 61h.
    EXPECT_EQ(bios_byte(0x61), c.start);
    EXPECT_EQ(bios_byte(0x60), c.end);
  }
}

TEST(VideoBiosTest, StartState) {
  struct Case {
    Adapter adapter;
    Byte rows;
    Byte mode;
    Byte shape_start, shape_end;
    Word segment;
  };
  const Case cases[] = {
      {Adapter::vga, 25, 3, 6, 7, 0xB800},
      {Adapter::cga, 25, 3, 6, 7, 0xB800},
      {Adapter::mono, 25, 7, 12, 13, 0xB000},
      {Adapter::vga, 43, 3, 6, 7, 0xB800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.adapter));
    fresh_pc(c.adapter, c.rows);
    const VideoState& state = video_state();
    EXPECT_EQ(state.mode, c.mode);
    EXPECT_EQ(state.rows, c.rows);
    EXPECT_EQ(state.cursor_column[0], 0);
    // The cursor starts on the last row, not at the top: row 24 of 25, or 42 of 43.
    EXPECT_EQ(state.cursor_row[0], c.rows - 1);
    EXPECT_EQ(state.cursor_start, c.shape_start);
    EXPECT_EQ(state.cursor_end, c.shape_end);
    EXPECT_TRUE(state.blink);
    EXPECT_TRUE(cursor_visible());
    EXPECT_EQ(active_text_page(), (FarPointer{c.segment, 0}));
    // Both segments are checked whatever the adapter, so a reset has to blank the one that is not
    // displayed too.
    for (Word segment : {MONO_VIDEO_SEGMENT, COLOUR_VIDEO_SEGMENT}) {
      // Offsets 0x7FFE and 0x7FFF are the last cell of a 32 KB area, so a clear that stops after
      // the first page would be noticed.
      EXPECT_EQ(address_space()[segment * 16u + 0x7FFE], 0x20);
      EXPECT_EQ(address_space()[segment * 16u + 0x7FFF], 0x07);
    }
    CpuRegisters query;
    query.ax = 0x0F00;
    CpuRegisters after = video_call(query);
    EXPECT_EQ(after.al(), c.mode);
    EXPECT_EQ(after.ah(), 80);
    EXPECT_EQ(after.bh(), 0);
    EXPECT_EQ(bios_byte(0x49), c.mode);
    EXPECT_EQ(bios_byte(0x4A), 80);
    // Offset 84h holds the number of rows less one, so 25 rows are stored as 24.
    EXPECT_EQ(bios_byte(0x84), c.rows - 1);
    EXPECT_EQ(bios_byte(0x51), c.rows - 1);
  }
}

TEST(VideoBiosTest, SetModeTakesTheFrontEndsRowsAndClears) {
  struct Case {
    Adapter adapter;
    Byte requested;
    Byte front_end_rows;
    Byte mode;
    Byte rows;
  };
  // A front end with 80 rows yields only 60. A text mode that does not suit the adapter is
  // replaced: cga asked for 7 gets 3, and mono asked for 3 gets 7.
  const Case cases[] = {
      {Adapter::vga, 3, 50, 3, 50},    {Adapter::vga, 3, 80, 3, 60}, {Adapter::vga, 2, 25, 2, 25},
      {Adapter::vga, 7, 25, 7, 25},    {Adapter::cga, 7, 25, 3, 25}, {Adapter::mono, 3, 25, 7, 25},
      {Adapter::vga, 0x13, 25, 3, 25},  // a graphics mode is not set
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.requested});
    fresh_pc(c.adapter, c.front_end_rows);
    // Both segments are marked because the mode decides which one is active afterwards; vga in
    // mode 7, for example, shows B000h.
    write_word({0xB800, 0x0100}, 0x1E41);
    write_word({0xB000, 0x0100}, 0x1E41);
    CpuRegisters set;
    // The mode number is a single byte, so AH stays 0, which selects the set mode function.
    set.ax = c.requested;
    video_call(set);
    EXPECT_EQ(video_state().mode, c.mode);
    EXPECT_EQ(video_state().rows, c.rows);
    EXPECT_EQ(bios_byte(0x84), c.rows - 1);
    // The refused mode 13h leaves the start mode in force, so the homed cursor and the cleared
    // page are expected only of the other cases.
    if (c.requested != 0x13) {
      EXPECT_EQ(video_state().cursor_row[0], 0);
      EXPECT_EQ(read_word(active_text_page() + 0x0100), 0x0720);
    }
  }
}

TEST(VideoBiosTest, ActivePageMovesTheShownPage) {
  fresh_pc();
  CpuRegisters select;
  select.ax = 0x0501;
  video_call(select);
  // Pages lie 0x1000 bytes apart: 80 by 25 cells take 4000 bytes, rounded up to 4096.
  EXPECT_EQ(active_text_page(), (FarPointer{0xB800, 0x1000}));
  EXPECT_EQ(bios_byte(0x62), 1);
  CpuRegisters query;
  query.ax = 0x0F00;
  EXPECT_EQ(video_call(query).bh(), 1);
}

}  // namespace
