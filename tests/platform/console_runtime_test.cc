// The runtime console: window, output, scrolling, line insert and delete,
// cursor placement, keys, Ctrl-Break, snow-free writes and plain output
// before the first render.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console_runtime.h"
#include "platform/cpu.h"
#include "platform/display.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/text_io.h"
#include "platform/video_bios.h"
#include "tests/support/halt_catcher.h"
#include "tests/support/pc_test.h"

namespace {

// Every row of page 0 filled with its own letter: row 1 'a', row 2 'b', ...
void letter_rows() {
  // Characters go straight into the text buffer at 0xB8000, 160 bytes a row. The odd attribute
  // bytes are left alone, so a test can still tell a blanked cell by its new attribute. Past row
  // 26 the letters begin again at 'a'.
  for (unsigned row = 0; row < video_state().rows; ++row)
    for (unsigned column = 0; column < 80; ++column)
      address_space()[0xB8000 + row * 160 + column * 2] = static_cast<Byte>('a' + row % 26);
}

void write_text(std::string_view text) {
  text_write_string(console_output, text);
  text_write_end(console_output);
}

// The order in SetUp matters: the module takes its attribute, mode and window from the video
// state, so the machine has to exist first. The tests that need a special machine, or an
// unrendered screen, use plain TEST and do these steps themselves.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_pc();
    init_console_module();
    render_screen();  // the screen is up: no plain output
  }
};

TEST_F(ConsoleTest, WindowTakesWholeScreenCornersAndHomesTheCursor) {
  // The bounds pack a zero-based row in the high byte and a zero-based column in the low byte:
  // corner (10, 5) gives 0x0409, corner (20, 8) gives 0x0713. The where functions count from 1
  // inside the window, while the video state keeps the absolute zero-based position (9, 4).
  console_window(10, 5, 20, 8);
  EXPECT_EQ(console_window_min, 0x0409);
  EXPECT_EQ(console_window_max, 0x0713);
  EXPECT_EQ(console_where_x(), 1);
  EXPECT_EQ(console_where_y(), 1);
  EXPECT_EQ(video_state().cursor_column[0], 9);
  EXPECT_EQ(video_state().cursor_row[0], 4);
}

TEST_F(ConsoleTest, InvalidWindowsAreIgnored) {
  struct Case {
    Byte x1, y1, x2, y2;
  };
  // In order: a zero column, a zero row, left beyond right, top beyond bottom, a column past 80
  // and a row past 25. After each the window is still the full screen, where 0x184F is row 24,
  // column 79.
  const Case cases[] = {{0, 1, 5, 5}, {1, 0, 5, 5}, {6, 1, 5, 5}, {1, 6, 5, 5}, {1, 1, 81, 25}, {1, 1, 80, 26}};
  for (const Case& c : cases) {
    console_window(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(console_window_min, 0x0000);
    EXPECT_EQ(console_window_max, 0x184F);
  }
}

TEST_F(ConsoleTest, OutputWrapsAtTheRightEdgeAndScrollsTheWindowOnly) {
  for (unsigned i = 0; i < 25 * 80; ++i) address_space()[0xB8000 + 2 * i] = '.';
  // The window is 5 columns by 3 rows. Seventeen letters fill it with 15 and leave two over, so it
  // scrolls once: ABCDE is lost, and PQ stands on a bottom row whose other cells are blank. The
  // dots around it would show a write outside the window.
  console_window(3, 2, 7, 4);
  write_text("ABCDEFGHIJKLMNOPQ");
  EXPECT_EQ(trimmed_screen(1, 5),
            "................................................................................\n"
            "..FGHIJ.........................................................................\n"
            "..KLMNO.........................................................................\n"
            "..PQ   .........................................................................\n"
            "................................................................................\n");
  EXPECT_EQ(console_where_x(), 3);
  EXPECT_EQ(console_where_y(), 3);
}

TEST_F(ConsoleTest, ControlCharactersMoveTheCursor) {
  console_clear_screen();
  // The carriage return lets C overwrite A, giving CB. On the next row two backspaces return to
  // column 1 without erasing, so Z replaces x and y stays. Of the last three backspaces one moves
  // the cursor and the others stop at column 1.
  write_text("AB\rC\r\nxy\b\bZ\b\b\b");
  EXPECT_EQ(trimmed_screen(1, 2), "CB\nZy\n");
  EXPECT_EQ(console_where_x(), 1);
  EXPECT_EQ(console_where_y(), 2);
}

TEST_F(ConsoleTest, InsertAndDeleteLineMoveRowsInsideTheWindowOnly) {
  letter_rows();
  console_window(3, 2, 6, 5);
  console_goto_xy(1, 2);  // screen row 3
  console_attr = 0x1E;
  // The blank line appears on screen row 3, cccc and dddd move down one row, and eeee falls off
  // the window's bottom at row 5. Columns 1, 2 and 7 onwards keep their letters.
  console_insert_line();
  EXPECT_EQ(trimmed_screen(1, 6),
            "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n"
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n"
            "cc    cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc\n"
            "ddccccdddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd\n"
            "eeddddeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee\n"
            "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff\n");
  // The new line takes console_attr, and the cell just right of the window keeps its old
  // attribute.
  EXPECT_EQ(cell_attribute(3, 3), 0x1E);
  EXPECT_EQ(cell_attribute(7, 3), 0x07);
  // The first delete takes out the blank line just inserted, the second takes out cccc. dddd ends
  // on row 3, and the two rows that came in from the bottom are blank.
  console_delete_line();
  console_delete_line();
  EXPECT_EQ(trimmed_screen(2, 6),
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n"
            "ccddddcccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc\n"
            "dd    dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd\n"
            "ee    eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee\n"
            "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff\n");
  EXPECT_EQ(console_where_y(), 2) << "the cursor stays on its row";
}

TEST_F(ConsoleTest, ClearScreenBlanksTheWindowInConsoleAttr) {
  letter_rows();
  console_window(2, 2, 3, 3);
  console_attr = 0x4F;
  // The cursor starts in the window's last cell, so finding it at (1, 1) afterwards proves that
  // clearing moved it.
  console_goto_xy(2, 2);
  console_clear_screen();
  EXPECT_EQ(trimmed_screen(1, 4),
            "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n"
            "b  bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n"
            "c  ccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc\n"
            "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd\n");
  EXPECT_EQ(cell_attribute(3, 3), 0x4F);
  EXPECT_EQ(console_where_x(), 1);
  EXPECT_EQ(console_where_y(), 1);
}

TEST_F(ConsoleTest, GotoIsRelativeToTheWindowAndIgnoredOutsideIt) {
  console_window(10, 5, 20, 8);
  // The window is 11 columns by 4 rows, so (11, 4) is its last cell: absolute column 9 + 10 = 19
  // and row 4 + 3 = 7, counted from zero.
  console_goto_xy(11, 4);
  EXPECT_EQ(console_where_x(), 11);
  EXPECT_EQ(console_where_y(), 4);
  EXPECT_EQ(video_state().cursor_column[0], 19);
  EXPECT_EQ(video_state().cursor_row[0], 7);
  // One step past the right edge, one past the bottom, then a zero in either coordinate. The
  // cursor has to keep its earlier place each time.
  for (auto [x, y] : {std::pair{12, 1}, std::pair{1, 5}, std::pair{0, 1}, std::pair{1, 0}}) {
    console_goto_xy(static_cast<Byte>(x), static_cast<Byte>(y));
    EXPECT_EQ(console_where_x(), 11);
    EXPECT_EQ(console_where_y(), 4);
  }
}

TEST_F(ConsoleTest, TextColourKeepsTheBackground) {
  console_attr = 0x1E;
  console_text_colour(4);
  EXPECT_EQ(console_attr, 0x14);
  // Just the low four bits of the colour count: 0x2F gives foreground 0xF, and its 2 does not
  // reach the background, which stays 1.
  console_text_colour(0x2F);
  EXPECT_EQ(console_attr, 0x1F);
}

TEST_F(ConsoleTest, BellRingsWithoutWritingACell) {
  console_goto_xy(1, 1);
  write_text("\a");
  EXPECT_EQ(headless().bell_count, 1);
  EXPECT_EQ(cell_character(1, 1), ' ');
  EXPECT_EQ(console_where_x(), 1);
}

TEST_F(ConsoleTest, ExtendedKeysComeAsZeroThenScanCode) {
  headless().push_extended(0x48);
  headless().push_key('a');
  EXPECT_TRUE(console_key_pressed());
  // An extended key takes two reads. Between them the scan code is still pending, so
  // console_key_pressed has to report true, and the 'a' behind it must not overtake it.
  EXPECT_EQ(console_read_key(), 0);
  EXPECT_TRUE(console_key_pressed());
  EXPECT_EQ(console_read_key(), 0x48);
  EXPECT_EQ(console_read_key(), 'a');
  EXPECT_FALSE(console_key_pressed());
}

// A long operation polls often: the poll neither draws nor waits, with or
// without a key.
TEST_F(ConsoleTest, KeyPressedPollsWithoutDrawingOrWaiting) {
  // SetUp has already rendered once, so the count is compared with this starting value and not
  // with zero.
  int renders = headless().render_count;
  std::vector<int> timeouts;
  headless().on_poll = [&](int timeout_ms) { timeouts.push_back(timeout_ms); };
  EXPECT_FALSE(console_key_pressed());
  headless().push_key('k');
  EXPECT_TRUE(console_key_pressed());
  EXPECT_TRUE(console_key_pressed());
  EXPECT_EQ(headless().render_count, renders);
  // Three calls make two polls, both with a timeout of 0. The second poll takes in the k, and the
  // third call finds it already held and does not ask the display again.
  EXPECT_EQ(timeouts, (std::vector<int>{0, 0}));
}

TEST_F(ConsoleTest, ReadKeyRendersBeforeItWaits) {
  int renders = headless().render_count;
  // The key is supplied once the script has run dry, so the read really has to wait, and the
  // render counted below belongs to that wait.
  headless().on_script_exhausted = [] { headless().push_key('k'); };
  EXPECT_EQ(console_read_key(), 'k');
  EXPECT_EQ(headless().render_count, renders + 1);
}

TEST_F(ConsoleTest, IdleInterruptRendersAndTakesAKey) {
  headless().push_key('q');
  int renders = headless().render_count;
  CpuRegisters regs;
  // INT 28h moves the key out of the headless script into the runtime's own keeping: no scripted
  // key is left, yet the console still reports it and reads it.
  call_interrupt(0x28, regs);
  EXPECT_EQ(headless().render_count, renders + 1);
  EXPECT_EQ(headless().keys_left(), 0u);
  EXPECT_TRUE(console_key_pressed());
  EXPECT_EQ(console_read_key(), 'q');
}

TEST_F(ConsoleTest, DelayRendersAndLetsTimePass) {
  int renders = headless().render_count;
  console_delay(1500);
  EXPECT_EQ(headless().slept_milliseconds, 1500);
  EXPECT_EQ(headless().render_count, renders + 1);
}

// Each case runs on its own machine with no render beforehand, so the echo can still reach the
// terminal as plain output. The captureless lambdas convert to the plain function pointer that
// halt_code_of is given.
TEST(ConsoleCtrlBreakTest, EchoesAndHaltsWith255AfterTheExitChain) {
  struct Case {
    const char* where;
    void (*trigger)();
    bool screen_taken = false;
  };
  const Case cases[] = {
      {"read key", [] { console_read_key(); }, true},  // waiting shows the screen
      {"key pressed", [] { console_key_pressed(); }},
      {"output",
       [] {
         poll_keyboard(0);  // the keyboard raises the flag; output acts on it
         console_write_char('z');
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    fresh_pc();
    init_console_module();
    // The echo lands on row 1, where screen_row looks for it, and its line end leaves the cursor
    // on row 2.
    console_goto_xy(1, 1);
    exit_trace.clear();
    RecordingExitProc<'x'>::install();
    headless().push_ctrl_break();
    // A key waits behind the break, so a read that missed the break would return 'a' instead of
    // halting.
    headless().push_key('a');
    std::optional<Word> code = halt_code_of(c.trigger);
    EXPECT_EQ(code, 255);
    EXPECT_EQ(exit_code, 255);
    EXPECT_EQ(exit_trace, "x");
    EXPECT_EQ(screen_row(1).substr(0, 3), "^C ");
    EXPECT_EQ(console_where_y(), 2);
    EXPECT_TRUE(headless().shut_down);
    // The terminal gets the echo once: as it is written, or after the
    // taken screen is left.
    EXPECT_EQ(headless().plain_output, c.screen_taken ? "^C\n" : "^C\r\n");
  }
}

TEST(ConsoleInitTest, SnowCheckOnlyOnAColourAdapterWithoutEgaOrVga) {
  struct Case {
    Adapter adapter;
    bool snow_check;
  };
  const Case cases[] = {{Adapter::mono, false}, {Adapter::cga, true}, {Adapter::ega, false}, {Adapter::vga, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.adapter));
    fresh_pc(c.adapter);
    init_console_module();
    EXPECT_EQ(console_snow_check, c.snow_check);
    render_screen();
    // The count is taken after the render, so an increase comes from the console's own writes and
    // line insert.
    std::uint64_t disables = interrupt_flag_stats().disable_count;
    write_text("snow");
    console_insert_line();
    if (c.snow_check) {
      EXPECT_GT(interrupt_flag_stats().disable_count, disables);
      EXPECT_GT(port_read_count(PORT_CGA_STATUS), 0u);
      // Interrupts may be off for one video access at a time, so a long write does not hold them
      // off from start to end.
      EXPECT_EQ(interrupt_flag_stats().max_video_accesses_while_disabled, 1u);
    } else {
      // Without the snow check the total since the machine was made is zero, not merely unchanged.
      EXPECT_EQ(interrupt_flag_stats().disable_count, 0u);
      EXPECT_EQ(port_read_count(PORT_CGA_STATUS), 0u);
    }
    EXPECT_TRUE(interrupts_enabled());
  }
}

TEST(ConsoleInitTest, AttributeUnderTheCursorBecomesTheNormalAttribute) {
  fresh_pc();
  // The added 1 picks the attribute byte of the cell. The new machine's cursor stands there, so
  // this is the attribute the module picks up.
  address_space()[0xB8000 + 24 * 160 + 1] = 0x1E;  // column 1 of the last row
  init_console_module();
  EXPECT_EQ(console_attr, 0x1E);
  console_attr = 0x70;
  // Setting the mode drops 0x70, brings back the attribute found at start-up and opens the window
  // to the full screen.
  console_text_mode(3);
  EXPECT_EQ(console_attr, 0x1E);
  EXPECT_EQ(console_window_max, 0x184F);
}

TEST(ConsoleInitTest, AGraphicsModeBecomesMode3AndTheWindowFollowsTheRows) {
  fresh_pc(Adapter::vga, 50);
  video_state().mode = 0x13;
  init_console_module();
  EXPECT_EQ(video_state().mode, 3);
  EXPECT_EQ(console_window_min, 0x0000);
  // With 50 rows the last row is 49, 0x31, and the last column is 79, 0x4F.
  EXPECT_EQ(console_window_max, 0x314F);
}

TEST(ConsolePlainOutputTest, GoesToTheTerminalOnlyBeforeTheFirstRender) {
  fresh_pc();
  init_console_module();
  text_write_line_end(console_output);
  text_write_string(console_output, "Valid colours 0..");
  text_write_integer(console_output, 18);
  // Before the first render the bell goes to the terminal as a character and the display's bell
  // stays silent. After the render it is the other way round.
  text_write_char(console_output, 7);
  text_write_line_end(console_output);
  text_write_end(console_output);
  EXPECT_EQ(headless().plain_output, "\r\nValid colours 0..18\a\r\n");
  EXPECT_EQ(headless().bell_count, 0);
  EXPECT_EQ(screen_row(24).substr(0, 19), "Valid colours 0..18") << "written at the bottom, then scrolled";
  render_screen();
  write_text("after\a");
  EXPECT_EQ(headless().plain_output, "\r\nValid colours 0..18\a\r\n");
  EXPECT_EQ(headless().bell_count, 1);
}

}  // namespace
