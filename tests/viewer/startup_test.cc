// Start-up, colours and shut-down: the scheme table, the colour parameter,
// the prompt and hit attributes, the first screen and the display given back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/blink.h"
#include "platform/console_runtime.h"
#include "platform/memory.h"
#include "platform/video_bios.h"
#include "tests/support/pc_test.h"
#include "tests/support/viewer_fixture.h"
#include "viewer/book/book_data.h"
#include "viewer/colours.h"
#include "viewer/startup.h"
#include "viewer/viewer_screen.h"
#include "viewer/viewer_state.h"

namespace {

// A one-line book in the given colour scheme.
std::vector<Byte> book_in_scheme(int scheme) {
  BookBuilder builder;
  builder.set_title("Colours");
  builder.set_colour_scheme(scheme);
  builder.add_line("text");
  return build_book(builder);
}

// A scheme above 18 takes the last row: 19 and 255 both give 0x6E, 0x6F and 0x40, the values of
// 18. 255 is the largest a scheme byte can hold, so the limit is checked at the far end too.
TEST(ColourSchemes, RowsOfTheTableAndValuesAbove18) {
  const struct {
    Byte scheme, text, highlight, bar;
  } cases[] = {{0, 0x07, 0x0E, 0x70},  {4, 0x07, 0x0F, 0x1E},  {8, 0x03, 0x0F, 0x90},  {15, 0x9F, 0x9E, 0x70},
               {18, 0x6E, 0x6F, 0x40}, {19, 0x6E, 0x6F, 0x40}, {255, 0x6E, 0x6F, 0x40}};
  for (const auto& c : cases) {
    set_colour_scheme(c.scheme);
    EXPECT_EQ(text_attr, c.text) << int(c.scheme);
    EXPECT_EQ(highlight_attr, c.highlight) << int(c.scheme);
    EXPECT_EQ(bar_attr, c.bar) << int(c.scheme);
  }
}

// One start of the viewer and the attributes it must leave. The first three follow a valid
// parameter, while prompt follows book_scheme and the adapter, and hit differs only between mono
// and the others.
struct ParameterCase {
  std::vector<std::string> parameters;
  int book_scheme;
  Adapter adapter;
  Byte text, highlight, bar, prompt, hit;
};

TEST(ColourParameter, AcceptedParametersAndTheBooksOwnScheme) {
  // On a mono adapter the book's own scheme does not count: book 5 gives 0x07, 0x0E and 0x70, the
  // row of scheme 0, and the prompt is 0x0F instead of 0x1F. A parameter still counts there, as
  // "9" shows.
  const ParameterCase cases[] = {
      {{}, 5, Adapter::vga, 0x0F, 0x0E, 0x4F, 0x1F, 0x30},
      {{"18"}, 0, Adapter::vga, 0x6E, 0x6F, 0x40, 0x1F, 0x30},
      {{"3", "4"}, 5, Adapter::vga, 0x0F, 0x0E, 0x4F, 0x1F, 0x30},   // two parameters change nothing
      {{"0000005"}, 7, Adapter::vga, 0x07, 0x0E, 0x70, 0x0F, 0x30},  // read as 000000
      {{"4"}, 5, Adapter::cga, 0x07, 0x0F, 0x1E, 0x1F, 0x30},        // prompts follow the book's 5
      {{"5"}, 4, Adapter::ega, 0x0F, 0x0E, 0x4F, 0x0F, 0x30},        // and its 4
      {{}, 5, Adapter::mono, 0x07, 0x0E, 0x70, 0x0F, 0x70},
      {{"9"}, 5, Adapter::mono, 0x03, 0x0F, 0x30, 0x0F, 0x70},
  };
  for (const ParameterCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "book " << c.book_scheme << ", " << c.parameters.size() << " parameters, "
                                    << adapter_name(c.adapter));
    started_viewer(book_in_scheme(c.book_scheme), {c.adapter, 25, c.parameters});
    EXPECT_EQ(text_attr, c.text);
    EXPECT_EQ(highlight_attr, c.highlight);
    EXPECT_EQ(bar_attr, c.bar);
    EXPECT_EQ(prompt_attr, c.prompt);
    EXPECT_EQ(hit_attr, c.hit);
    // The parameter changes the attributes in use, not the book's header: "18" on book 0 still
    // reads back 0.
    EXPECT_EQ(header_colour_scheme(), c.book_scheme);
  }
}

TEST(ColourParameter, RefusedParametersEndWithTheMessageBeforeAnyDrawing) {
  // 19 is the first number past the range. 256 would become 0 if it were cut to a byte before the
  // range check.
  for (const char* parameter : {"19", "-1", "256", "abc", "5x", "$"}) {
    SCOPED_TRACE(parameter);
    HeadlessFrontEnd& front = fresh_viewer(book_in_scheme(3), {Adapter::vga, 25, {parameter}});
    // The refusal halts with code 0, so only the message tells it from a normal end.
    EXPECT_EQ(halt_code_of([] { init_viewer(); }), Word{0});
    EXPECT_EQ(front.plain_output, "\r\nValid colours 0..18\r\n");
    EXPECT_EQ(front.render_count, 0);
    EXPECT_TRUE(video_state().blink);
    EXPECT_TRUE(cursor_visible());
  }
}

TEST(StartUp, MarginTextIsCutTo80Blanks) {
  fresh_viewer(book_in_scheme(0));
  // The margin is changed in the loaded header, so this must come before init_viewer, which takes
  // the margin from there.
  write_byte(BOOK_HEADER_ADDRESS + BookHeader::MARGIN, 100);
  init_viewer();
  EXPECT_EQ(margin_text.length(), 80);
  // The whole line lies right of the row: blanks and the mark.
  EXPECT_EQ(trimmed_screen(2, 2), std::string(79, ' ') + "»\n");
}

TEST(StartUp, ABookOfSectionsStartsInTheMenuAndEscShowsLineOne) {
  fresh_viewer(sectioned_book(40, 2, 20));
  std::string help_row;
  // Set up before init_viewer, because the menu waits for a key inside that call. The help row is
  // copied during the wait, since Esc (27) closes the menu and the status text then takes row 25.
  when_waiting([&] { help_row = cells(25, 7, 67); }, {plain(27)});
  init_viewer();
  EXPECT_EQ(help_row, " Select with arrow keys, Enter to accept, Esc to cancel, Q to quit ");
  EXPECT_EQ(top_line, 1);
  EXPECT_EQ(trimmed_screen(2, 3), "line 1\nline 2\n");
  EXPECT_EQ(cells(25, 1, 4), " L: ");
}

TEST(StartUp, DisplayClassByAdapterAndTheDisplayGivenBack) {
  const struct {
    Adapter adapter;
    Byte display_class;
  } cases[] = {{Adapter::mono, DISPLAY_CLASS_MONO},
               {Adapter::cga, DISPLAY_CLASS_CGA},
               {Adapter::ega, DISPLAY_CLASS_EGA_VGA},
               {Adapter::vga, DISPLAY_CLASS_EGA_VGA}};
  for (const auto& c : cases) {
    SCOPED_TRACE(adapter_name(c.adapter));
    started_viewer(book_in_scheme(11), {c.adapter, 25, {}});
    EXPECT_EQ(display_class, c.display_class);
    EXPECT_FALSE(cursor_visible());
    // With blink off, attribute bit 7 selects a bright background instead of blinking text, which
    // schemes such as 15 (text 0x9F) rely on.
    EXPECT_EQ(video_state().blink, c.adapter == Adapter::mono);
    leave_viewer_screen();
    EXPECT_TRUE(video_state().blink);
    EXPECT_TRUE(cursor_visible());
    // The BIOS cursor position counts from 0, so this is the top left corner, while the rows in
    // the loop below count from 1.
    EXPECT_EQ(video_state().cursor_column[0], 0);
    EXPECT_EQ(video_state().cursor_row[0], 0);
    std::string blank_rows, start_rows;
    for (int row = 1; row <= 25; ++row) {
      blank_rows += std::string(80, ' ') + "\n";
      start_rows += hex_cells(0x07, 80) + "\n";
    }
    EXPECT_EQ(screen_text(), blank_rows);
    EXPECT_EQ(screen_attributes(), start_rows);
  }
}

TEST(StartUp, AGraphicsModeLeftByAProgramBecomesTextModeAgain) {
  started_viewer(book_in_scheme(0));
  // Mode 0x12 is a VGA graphics mode, set after the start so that the second enter_viewer_screen
  // has to bring back text mode 3.
  video_state().mode = 0x12;
  enter_viewer_screen();
  EXPECT_EQ(video_state().mode, 3);
  EXPECT_EQ(screen_rows, 25);
}

TEST(StartUp, ScreenRowsComeFromTheConsoleWindow) {
  started_viewer(numbered_book(100), {Adapter::vga, 43, {}});
  EXPECT_EQ(screen_rows, 43);
  // The header row and the status row leave 41 of the 43 rows for text, so the last line shown is
  // 41, which is 41% of 100.
  EXPECT_EQ(cells(43, 1, 13), " L:   41  41%");
}

}  // namespace
