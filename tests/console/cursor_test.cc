// Cursor control: the two coordinate systems, the shapes per adapter and
// what the BIOS state query keeps of a shape.
#include "console/cursor.h"

#include <gtest/gtest.h>

#include "console/windows.h"
#include "platform/console_runtime.h"
#include "platform/video_bios.h"
#include "tests/support/toolkit_fixture.h"

namespace {

// Changes the cursor through the console functions and checks the result both in video_state(),
// where positions count from 0, and through get_cursor_state, where they count from 1. Each test
// starts with fresh_toolkit, which puts the adapter and the cursor in a known state. The shape
// tests run once per adapter, the position tests on a VGA.
struct ShapeCase {
  Adapter adapter;
  Byte start_line;
  Byte on_end;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << adapter_name(c.adapter); }

class CursorShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(CursorShapes, NormalAndHiddenShapeAndTheirReadBack) {
  const ShapeCase& c = GetParam();
  fresh_toolkit(c.adapter);
  EXPECT_EQ(cursor_start_line, c.start_line);
  EXPECT_EQ(shadow_fg, 3);
  EXPECT_EQ(shadow_bg, 0);

  cursor_off();
  EXPECT_EQ(video_state().cursor_start, 14);
  EXPECT_EQ(video_state().cursor_end, 0);
  EXPECT_FALSE(cursor_visible());
  Byte x, y, start, end;
  get_cursor_state(x, y, start, end);
  EXPECT_EQ(start, 14);
  EXPECT_EQ(end, 0);

  cursor_on();
  // The start line comes back from the value found for the adapter, not from the shape just
  // replaced.
  EXPECT_EQ(video_state().cursor_start, c.start_line);
  EXPECT_EQ(video_state().cursor_end, c.on_end);
  EXPECT_TRUE(cursor_visible());
}

INSTANTIATE_TEST_SUITE_P(EachAdapter, CursorShapes,
                         ::testing::Values(ShapeCase{Adapter::mono, 12, 13}, ShapeCase{Adapter::cga, 6, 7},
                                           ShapeCase{Adapter::ega, 6, 7}, ShapeCase{Adapter::vga, 6, 7}),
                         [](const ::testing::TestParamInfo<ShapeCase>& param_info) {
                           return adapter_name(param_info.param.adapter);
                         });

TEST(CursorState, DropsTheHighBitsOfTheScanLines) {
  fresh_toolkit(Adapter::vga);
  set_cursor_shape(0x26, 0x07);  // hidden by the BIOS's cursor-off bit
  EXPECT_FALSE(cursor_visible());
  Byte x, y, start, end;
  get_cursor_state(x, y, start, end);
  EXPECT_EQ(start, 6);
  EXPECT_EQ(end, 7);
  // The query returned 6 without bit 5, so writing its answer back shows a cursor that was hidden.
  set_cursor_shape(start, end);
  EXPECT_TRUE(cursor_visible());
}

TEST(CursorState, WholeScreenPositionsAreOneBased) {
  fresh_toolkit(Adapter::vga);
  Byte x, y, start, end;
  get_cursor_state(x, y, start, end);
  EXPECT_EQ(x, 1);  // the start state: column 1 of the last row
  EXPECT_EQ(y, 25);
  set_cursor_position(1, 1);
  get_cursor_state(x, y, start, end);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 1);
  set_cursor_position(80, 25);
  // The BIOS state counts from 0, so column 80 and row 25 are stored as 79 and 24.
  EXPECT_EQ(video_state().cursor_column[0], 79);
  EXPECT_EQ(video_state().cursor_row[0], 24);
  EXPECT_EQ(cursor_column(), 80);
  EXPECT_EQ(cursor_row(), 25);
}

TEST(CursorGoto, MovesInsideTheConsoleWindowOnly) {
  fresh_toolkit(Adapter::vga);
  cursor_goto(1, 1);
  EXPECT_EQ(video_state().cursor_column[0], 0);
  EXPECT_EQ(video_state().cursor_row[0], 0);
  // A place away from the corners, so that an ignored move can be told from one clipped to the
  // window's edge.
  cursor_goto(12, 7);
  cursor_goto(81, 7);  // outside the window: ignored
  cursor_goto(5, 26);
  EXPECT_EQ(cursor_column(), 12);
  EXPECT_EQ(cursor_row(), 7);
  Byte x, y, start, end;
  get_cursor_state(x, y, start, end);
  // The window is the whole screen here, so both coordinate systems give the same numbers.
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 7);
}

}  // namespace
