// Screen areas and pop-up windows: what a window covers comes back
// exactly (cells, cursor, heap), shadows recolour only their cells, and a
// heap too small for a window ends the program with runtime error 203.
#include "console/windows.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "console/console_modules.h"
#include "console/cursor.h"
#include "console/keyboard.h"
#include "console/timer.h"
#include "console/video.h"
#include "platform/console_runtime.h"
#include "platform/cpu.h"
#include "platform/heap.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/runtime.h"
#include "platform/video_bios.h"
#include "tests/support/pc_test.h"
#include "tests/support/toolkit_fixture.h"

namespace {

// Everything a window must give back.
struct MachineSnapshot {
  // Dumps of the whole screen, not just the window's area, so a stray write far from the window
  // also shows up as a difference.
  std::string text, attributes;
  Byte cursor_x, cursor_y, cursor_start, cursor_end;
  FarPointer heap_top;
  LongInt heap_free;

  static MachineSnapshot take() {
    // The four zeros are placeholders that get_cursor_state fills by reference on the next line.
    // The initialisers follow the order of the fields, so a new field must be added in both
    // places.
    MachineSnapshot s{screen_text(), screen_attributes(), 0, 0, 0, 0, heap_ptr, heap_free_bytes()};
    get_cursor_state(s.cursor_x, s.cursor_y, s.cursor_start, s.cursor_end);
    return s;
  }
  // Uses EXPECT rather than ASSERT, so one run reports each field that differs instead of stopping
  // at the first.
  void expect_equal(const MachineSnapshot& other) const {
    EXPECT_EQ(text, other.text);
    EXPECT_EQ(attributes, other.attributes);
    EXPECT_EQ(cursor_x, other.cursor_x);
    EXPECT_EQ(cursor_y, other.cursor_y);
    EXPECT_EQ(cursor_start, other.cursor_start);
    EXPECT_EQ(cursor_end, other.cursor_end);
    EXPECT_EQ(heap_top, other.heap_top);
    EXPECT_EQ(heap_free, other.heap_free);
  }
};

// The saved rectangle of a window record: x1, y1, x2, y2.
std::array<Byte, 4> saved_rectangle(FarPointer record) {
  // The record must belong to a window that is still open, as its bytes are read straight from the
  // toolkit's heap.
  return {read_byte(record + SAVED_WINDOW_X1), read_byte(record + SAVED_WINDOW_Y1), read_byte(record + SAVED_WINDOW_X2),
          read_byte(record + SAVED_WINDOW_Y2)};
}

// The attribute of one cell in a screen_attributes dump.
Byte attribute_in(const std::string& dump, int column, int row) {
  // A dump row is 80 cells of two hex digits plus a line end, 161 characters, and both coordinates
  // count from 1. Column 9 of row 5 is at 4 * 161 + 8 * 2 = 660. The dump must start at screen row
  // 1, so a partial dump does not fit here.
  std::size_t at = static_cast<std::size_t>((row - 1) * 161 + (column - 1) * 2);
  return static_cast<Byte>(std::stoi(dump.substr(at, 2), nullptr, 16));
}

// Row row of a screen_text dump, with its line end.
std::string line_of(const std::string& text, Byte row) {
  std::size_t start = 0;
  // Steps over row - 1 line ends, so the length of a line does not matter. The row must exist:
  // past the last line end find returns npos, and npos + 1 wraps round to 0, the first line again.
  for (Byte r = 1; r < row; ++r) start = text.find('\n', start) + 1;
  return text.substr(start, text.find('\n', start) - start + 1);
}

// A patterned screen and a cursor somewhere in the middle with its own shape.
void prepare_screen() {
  fill_with_pattern();
  // This position lies inside the windows of the round-trip and geometry tests, so drawing goes
  // right over the cursor. The tests look for 33, 11 and the shape 3 to 5 again by number.
  set_cursor_position(33, 11);
  set_cursor_shape(3, 5);
}

struct WindowCase {
  Adapter adapter;
  Integer style;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WindowCase. Without it a failing case is shown as raw bytes.
void PrintTo(const WindowCase& c, std::ostream* os) { *os << adapter_name(c.adapter) << " style " << c.style; }

class WindowRoundTrip : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowRoundTrip, CloseGivesBackCellsCursorAndHeap) {
  fresh_toolkit(GetParam().adapter);
  prepare_screen();
  // Must come after the pattern and cursor are set and before the window opens, since it is the
  // state that closing is measured against.
  MachineSnapshot before = MachineSnapshot::take();
  open_window(8, 6, 72, 20, 15, 1, GetParam().style);
  EXPECT_EQ(window_depth, 1);
  // Proves that the window drew something. Otherwise an open and a close that both did nothing
  // would pass the round trip.
  EXPECT_NE(screen_text(), before.text);
  Byte x, y, start, end;
  get_cursor_state(x, y, start, end);  // the window leaves the cursor alone
  EXPECT_EQ(x, 33);
  EXPECT_EQ(y, 11);
  close_window();
  EXPECT_EQ(window_depth, 0);
  MachineSnapshot::take().expect_equal(before);
  if (GetParam().adapter == Adapter::cga) {
    // A maximum of exactly 1 says two things: video memory was accessed with interrupts off, and
    // no such stretch covered more than one access. The other adapters must not turn interrupts
    // off at all.
    EXPECT_EQ(interrupt_flag_stats().max_video_accesses_while_disabled, 1u);
  } else {
    EXPECT_EQ(interrupt_flag_stats().disable_count, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(AdaptersAndStyles, WindowRoundTrip,
                         ::testing::Values(WindowCase{Adapter::mono, 1}, WindowCase{Adapter::cga, 1},
                                           WindowCase{Adapter::cga, 6}, WindowCase{Adapter::ega, 2},
                                           WindowCase{Adapter::vga, 1}, WindowCase{Adapter::vga, 9}),
                         [](const ::testing::TestParamInfo<WindowCase>& param_info) {
                           // Test names must be unique and may hold only letters, digits and
                           // underscores. The adapter alone would repeat for cga and vga, so the
                           // style is added.
                           return adapter_name(param_info.param.adapter) + "_style" +
                                  std::to_string(param_info.param.style);
                         });

TEST(OpenWindow, InfoBoxGeometrySavesExactlyTheFramedArea) {
  fresh_toolkit(Adapter::vga);
  prepare_screen();
  std::string before_attributes = screen_attributes();
  FarPointer heap_before = heap_ptr;
  open_window(8, 6, 72, 20, 15, 1, 1);
  // The window stack counts from 1: the first window opened has its record in slot 1, matching a
  // window_depth of 1.
  FarPointer record = saved_windows[1];
  EXPECT_EQ(saved_rectangle(record), (std::array<Byte, 4>{8, 6, 72, 20}));
  EXPECT_EQ(read_byte(record + SAVED_WINDOW_CURSOR_X), 33);
  EXPECT_EQ(read_byte(record + SAVED_WINDOW_CURSOR_Y), 11);
  EXPECT_EQ(read_byte(record + SAVED_WINDOW_CURSOR_START), 3);
  EXPECT_EQ(read_byte(record + SAVED_WINDOW_CURSOR_END), 5);
  // 65 x 15 cells, 1,950 bytes, and the record.
  EXPECT_GE(heap_ptr.linear().value - heap_before.linear().value, 1950u + SAVED_WINDOW_SIZE);
  // No shadow: nothing outside the rectangle changes.
  for (Byte row = 1; row <= 25; ++row) {
    for (Byte column = 1; column <= 80; ++column) {
      // Both edges belong to the window, so columns 8 and 72 and rows 6 and 20 count as inside.
      bool inside = column >= 8 && column <= 72 && row >= 6 && row <= 20;
      if (!inside) {
        EXPECT_EQ(cell_attribute(column, row), attribute_in(before_attributes, column, row))
            << int(column) << "," << int(row);
      }
    }
  }
  // The frame stands one column inside the window on each side: columns 8 and 72 are blank, and
  // the vertical line B3h is in columns 9 and 71.
  EXPECT_EQ(cell_character(8, 10), ' ');
  EXPECT_EQ(cell_character(9, 10), 0xB3);
  EXPECT_EQ(cell_character(71, 10), 0xB3);
  EXPECT_EQ(cell_character(72, 10), ' ');
}

TEST(OpenWindow, ShadowStyleWidensTheSaveAndShadesOnlyTheShadowCells) {
  fresh_toolkit(Adapter::vga);
  prepare_screen();
  std::string before_text = screen_text();
  std::string before_attributes = screen_attributes();
  FarPointer heap_before = heap_ptr;
  open_window(10, 5, 30, 12, 15, 1, 6);

  FarPointer record = saved_windows[1];
  // The shadow falls to the left and below, so the saved area grows by one column and one row: x1
  // goes from 10 to 9 and y2 from 12 to 13. The right and top edges stay.
  EXPECT_EQ(saved_rectangle(record), (std::array<Byte, 4>{9, 5, 30, 13}));
  // 22 x 9 cells: 396 bytes, a copy of the screen as it was.
  FarPointer buffer{read_word(record + SAVED_WINDOW_BUFFER + 2), read_word(record + SAVED_WINDOW_BUFFER)};
  EXPECT_GE(heap_ptr.linear().value - heap_before.linear().value, 396u + SAVED_WINDOW_SIZE);
  for (int row = 5; row <= 13; ++row)
    for (int column = 9; column <= 30; ++column) {
      // The buffer holds the rows packed at 22 cells each, not at the screen's 80. Row 6, column
      // 11 is cell 22 + 2 = 24, byte 48, and its attribute follows the character at byte 49.
      std::uint32_t cell = static_cast<std::uint32_t>((row - 5) * 22 + (column - 9)) * 2;
      ASSERT_EQ(read_byte(buffer + cell + 1), attribute_in(before_attributes, column, row));
    }

  // Frame style 1 on (10, 5)-(30, 12).
  EXPECT_EQ(cell_character(11, 5), 0xDA);
  EXPECT_EQ(cell_character(29, 12), 0xD9);
  for (Byte row = 1; row <= 25; ++row) {
    for (Byte column = 1; column <= 80; ++column) {
      bool window = column >= 10 && column <= 30 && row >= 5 && row <= 12;
      // The shadow is an L of 28 cells: 8 down column 9 and 20 along row 13. It starts one row
      // below the window's top and ends one column short of its right edge, so (9, 5) and (30, 13)
      // are saved but must keep their colours.
      bool shadow = (column == 9 && row >= 6 && row <= 13) || (row == 13 && column >= 10 && column <= 29);
      Byte before_attribute = attribute_in(before_attributes, column, row);
      if (window) {
        // The background is in the high four bits and the foreground in the low four: 1 * 16 + 15
        // = 1Fh.
        EXPECT_EQ(cell_attribute(column, row), 0x1F);
      } else if (shadow) {
        // The shadow sets one fixed attribute, foreground 3 on background 0, whatever the pattern
        // had in the cell.
        EXPECT_EQ(cell_attribute(column, row), 0x03) << int(column) << "," << int(row);
      } else {
        EXPECT_EQ(cell_attribute(column, row), before_attribute) << int(column) << "," << int(row);
      }
    }
    // Rows 5 to 13 hold the window and its shadow, so text is compared on the rows above and
    // below. screen_row gives no line end, while line_of keeps it.
    if (row < 5 || row > 13) {
      EXPECT_EQ(screen_row(row) + "\n", line_of(before_text, row));
    }
  }
}

TEST(OpenWindow, ShadowKeepsCharacters) {
  fresh_toolkit(Adapter::vga);
  prepare_screen();
  // The indices below run from 1 to 8 and from 1 to 20, hence the sizes 9 and 21.
  Byte left_of_window[9];
  Byte below_window[21];
  for (Byte row = 6; row <= 13; ++row) left_of_window[row - 5] = cell_character(9, row);
  for (Byte column = 10; column <= 29; ++column) below_window[column - 9] = cell_character(column, 13);
  // This cell is in the saved rectangle but beyond the end of the shadow, so neither its character
  // nor its attribute may change.
  Byte untouched_corner = cell_character(30, 13);
  Byte untouched_corner_attribute = cell_attribute(30, 13);
  open_window(10, 5, 30, 12, 15, 1, 6);
  for (Byte row = 6; row <= 13; ++row) EXPECT_EQ(cell_character(9, row), left_of_window[row - 5]);
  for (Byte column = 10; column <= 29; ++column) EXPECT_EQ(cell_character(column, 13), below_window[column - 9]);
  EXPECT_EQ(cell_character(30, 13), untouched_corner);
  EXPECT_EQ(cell_attribute(30, 13), untouched_corner_attribute);
}

TEST(OpenWindow, ShadowStyleAtColumnOneHasNoShadow) {
  fresh_toolkit(Adapter::vga);
  prepare_screen();
  // Row 13 is where the lower part of the shadow would fall under a window ending at row 12.
  std::string before_row = screen_attributes(13, 13);
  open_window(1, 5, 30, 12, 15, 1, 6);
  FarPointer record = saved_windows[1];
  // There is no column to the left of column 1, so the shadow is dropped as a whole: the saved
  // area grows neither to the left nor downwards.
  EXPECT_EQ(saved_rectangle(record), (std::array<Byte, 4>{1, 5, 30, 12}));
  EXPECT_EQ(screen_attributes(13, 13), before_row);
  EXPECT_EQ(cell_character(2, 5), 6);  // the style's own code on every side
}

TEST(CloseWindow, NestedWindowsCloseStepByStep) {
  fresh_toolkit(Adapter::vga);
  prepare_screen();
  MachineSnapshot first = MachineSnapshot::take();
  open_window(5, 3, 40, 15, 15, 1, 7);
  // Gives the two levels different cursor states. Closing the inner window must bring back the
  // hidden cursor, and closing the outer one the shape from prepare_screen.
  cursor_off();
  MachineSnapshot second = MachineSnapshot::take();
  // Overlaps the first window in columns 20 to 40 and rows 10 to 15, so its buffer holds part of
  // that window, and the two must be closed in reverse order.
  open_window(20, 10, 60, 20, 14, 4, 2);
  EXPECT_EQ(window_depth, 2);
  close_window();
  MachineSnapshot::take().expect_equal(second);
  close_window();
  MachineSnapshot::take().expect_equal(first);

  // The log is cleared and the counter read just before the close, and both are checked before the
  // next snapshot, so they measure close_window alone. With no window open it must reach neither
  // the interrupts nor video memory.
  clear_interrupt_log();
  std::uint64_t accesses = video_access_count();
  close_window();  // none open
  EXPECT_EQ(window_depth, 0);
  EXPECT_TRUE(interrupt_log().empty());
  EXPECT_EQ(video_access_count(), accesses);
  MachineSnapshot::take().expect_equal(first);
}

TEST(CloseWindow, AnEleventhWindowIsRefusedAndItsCloseToo) {
  fresh_toolkit(Adapter::vga);
  prepare_screen();
  MachineSnapshot start = MachineSnapshot::take();
  for (int i = 0; i < MAX_SAVED_WINDOWS; ++i)
    open_window(static_cast<Integer>(2 + i), static_cast<Integer>(2 + i), 60, 20, 15, 1, 6);
  MachineSnapshot full = MachineSnapshot::take();
  // The stack is full, so this open must leave the screen, the heap, the cursor and the depth as
  // they were.
  open_window(30, 3, 70, 8, 14, 4, 1);
  EXPECT_EQ(window_depth, MAX_SAVED_WINDOWS);
  MachineSnapshot::take().expect_equal(full);
  // A refused open is still counted, so callers can pair each open with a close. This close uses
  // up that count and leaves the top window standing.
  close_window();  // the refused one
  MachineSnapshot::take().expect_equal(full);
  for (int i = 0; i < MAX_SAVED_WINDOWS; ++i) close_window();
  MachineSnapshot::take().expect_equal(start);
}

TEST(OpenWindow, TinyHeapEndsTheProgramWithError203AndDrawsNothing) {
  MachineProfile profile;
  // Far below the 1,950 bytes that the 65 by 15 cells of this window need.
  profile.heap_bytes = 64;
  fresh_toolkit(profile);
  // Turns the program's end into a ProgramHalted exception, so the test can catch it and look at
  // the machine afterwards.
  throw_on_halt();
  init_timer_module();
  prepare_screen();
  std::string before = screen_text() + screen_attributes();
  try {
    open_window(8, 6, 72, 20, 15, 1, 1);
    FAIL() << "the window opened on a 64-byte heap";
  } catch (const ProgramHalted& halted) {
    EXPECT_EQ(halted.code, 203);
  }
  EXPECT_EQ(exit_code, 203);
  // Nothing may be drawn before the memory is certain, or the halt would leave a half-drawn window
  // that cannot be taken back.
  EXPECT_EQ(screen_text() + screen_attributes(), before);
  EXPECT_EQ(pit_channel0().mode, 3);  // the exit chain ran
  EXPECT_EQ(exit_proc, nullptr);
}

TEST(ScreenAreas, FillReadAndEmptyCopies) {
  fresh_toolkit(Adapter::vga);
  prepare_screen();
  fill_screen_area(1, 1, 80, 25, 7, 0, ' ');
  // Trailing blanks are trimmed, so a cleared screen is 25 bare line ends.
  EXPECT_EQ(trimmed_screen(1, 25), std::string(25, '\n'));
  std::string all_07;
  for (int row = 0; row < 25; ++row) all_07 += hex_cells(0x07, 80) + "\n";
  EXPECT_EQ(screen_attributes(), all_07);

  fill_screen_area(3, 2, 5, 3, 14, 1, '*');
  // Both corners are part of the area: columns 3 to 5 of rows 2 and 3 are filled, and rows 1 and 4
  // stay empty.
  EXPECT_EQ(trimmed_screen(1, 4), "\n  ***\n  ***\n\n");
  Byte attribute = 0, character = 0;
  read_screen_cell(4, 3, attribute, character);
  EXPECT_EQ(attribute, 0x1E);
  EXPECT_EQ(character, '*');
  EXPECT_EQ(char_on_screen(4, 3), '*');
  EXPECT_EQ(char_on_screen(6, 3), ' ');

  FarPointer buffer = heap_allocate(16);
  // A marker that shows whether one of the empty copies below writes to the buffer.
  write_word(buffer, 0xABCD);
  std::uint64_t accesses = video_access_count();
  copy_words_to_screen(buffer, cell_address(1, 1), 0);
  copy_words_from_screen(cell_address(1, 1), buffer, 0);
  // Row 5 down to row 4 makes a height of 4 - 5 + 1 = 0, which must copy nothing, just like the
  // word counts of 0 above.
  save_screen_area(1, 5, 1, 4, buffer);
  restore_screen_area(1, 5, 1, 4, buffer);
  EXPECT_EQ(video_access_count(), accesses);
  EXPECT_EQ(read_word(buffer), 0xABCD);
}

TEST(ScreenAreas, SaveAndRestoreRoundTripARectangle) {
  for (Adapter adapter : {Adapter::mono, Adapter::cga, Adapter::vga}) {
    fresh_toolkit(adapter);
    prepare_screen();
    std::vector<Word> corner;
    for (Byte row = 22; row <= 25; ++row)
      for (Byte column = 71; column <= 80; ++column) corner.push_back(read_word(cell_address(column, row)));
    // Ten columns by four rows at two bytes a cell, 80 bytes. The area ends in the last cell of
    // the screen, (80, 25).
    FarPointer buffer = heap_allocate(10 * 4 * 2);
    save_screen_area(71, 22, 80, 25, buffer);
    for (std::size_t i = 0; i < corner.size(); ++i)
      EXPECT_EQ(read_word(buffer + static_cast<std::uint32_t>(i * 2)), corner[i]);
    // Overwrites the whole screen, so what the restore brings back can come from the buffer alone,
    // and cells outside the area show if it writes too far.
    fill_screen_area(1, 1, 80, 25, 0, 0, 'x');
    restore_screen_area(71, 22, 80, 25, buffer);
    // Runs on across both loops, row by row, in the order in which corner was filled.
    std::size_t i = 0;
    for (Byte row = 22; row <= 25; ++row)
      for (Byte column = 71; column <= 80; ++column) EXPECT_EQ(read_word(cell_address(column, row)), corner[i++]);
    // Row 21 and column 70 border the restored area and must still hold the fill.
    EXPECT_EQ(trimmed_screen(21, 21), std::string(80, 'x') + "\n");
    EXPECT_EQ(cell_character(70, 22), 'x');
  }
}

// The layer's one reset must reach every toolkit module, the window
// stack's count of refused opens included: a refused close left behind
// would swallow the next test's first close.
TEST(ConsoleModules, OneResetPutsEveryToolkitModuleBack) {
  fresh_toolkit(Adapter::cga);
  init_timer_module();
  // These three get values unlike those expected after the reset; otherwise the checks below would
  // pass even if the reset skipped them.
  insert_mode = false;
  extended_key = 1;
  edit_char_set = ByteSet{'x'};
  // The <= opens one window more than the stack holds, which leaves one refused open on the count.
  for (int i = 0; i <= MAX_SAVED_WINDOWS; ++i) open_window(2, 2, 60, 20, 15, 1, 1);
  // Confirms that there is something to reset before the reset is tested.
  ASSERT_EQ(snow_check, 1);
  ASSERT_EQ(window_depth, MAX_SAVED_WINDOWS);

  reset_console_modules();
  EXPECT_EQ(screen_segment, 0);
  EXPECT_EQ(target_segment, 0);
  EXPECT_EQ(snow_check, 0);
  EXPECT_EQ(cursor_start_line, 0);
  EXPECT_EQ(shadow_fg, 0);
  EXPECT_EQ(window_depth, 0);
  // The depth alone is not enough: a record pointer left in its slot would refer to the heap of a
  // machine that is gone.
  EXPECT_EQ(saved_windows[1], NIL_POINTER);
  EXPECT_TRUE(insert_mode);
  EXPECT_EQ(extended_key, 0);
  EXPECT_TRUE(edit_char_set.contains(' ') && edit_char_set.contains('}') && !edit_char_set.contains('~'));
  EXPECT_EQ(timer_saved_exit_proc, nullptr);

  fresh_pc(Adapter::vga);
  init_console_module();
  init_video_module();
  init_window_module();
  prepare_screen();
  // The refused count cannot be seen directly, so it is tested by its effect: were it still 1, the
  // close below would leave the window on the screen and the snapshots would differ.
  MachineSnapshot start = MachineSnapshot::take();
  open_window(5, 5, 40, 12, 15, 1, 1);
  close_window();
  MachineSnapshot::take().expect_equal(start);
}

}  // namespace
