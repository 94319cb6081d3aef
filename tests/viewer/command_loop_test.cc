// The command loop: paging arithmetic, the sideways shift, which steps
// redraw, the Enter-repeats state, Alt+C, Esc and the Quit prompt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/video.h"
#include "platform/memory.h"
#include "platform/video_bios.h"
#include "tests/support/pc_test.h"
#include "tests/support/viewer_fixture.h"
#include "viewer/book/book_data.h"
#include "viewer/colours.h"
#include "viewer/command_loop.h"
#include "viewer/find.h"
#include "viewer/screen.h"
#include "viewer/send_file.h"
#include "viewer/startup.h"
#include "viewer/viewer_modules.h"
#include "viewer/viewer_state.h"

namespace {

// Runs one pass per key.
void press(const std::vector<PcKey>& keys) {
  for (PcKey key : keys) {
    push_keys({key});
    viewer_key_pass();
  }
}

struct PagingCase {
  int lines;
  int top;
  PcKey key;
  int expected_top;
};

// 25 rows: 23 text rows, a page step of 22.
TEST(Paging, KeysMoveTheTopLine) {
  const PagingCase cases[] = {
      {30, 1, extended(0x51), 23},   // PgDn: lines 23..30 and blank rows
      {30, 23, extended(0x51), 23},  // the last line is shown: nothing
      {30, 23, extended(0x50), 23}, {30, 23, extended(0x48), 22},
      {30, 23, extended(0x49), 1},  // PgUp from sr - 2 by the subtraction
      {30, 1, extended(0x4F), 8},   // End: the last line on the last text row
      {23, 1, extended(0x50), 1},   // a book that fits: Down, PgDn and End do nothing
      {23, 1, extended(0x51), 1},   {23, 1, extended(0x4F), 1},
      {100, 22, extended(0x49), 1}, {100, 24, extended(0x49), 2},
      {100, 1, extended(0x49), 1},  {100, 1, extended(0x48), 1},
      {100, 50, extended(0x47), 1},  // Home
      {100, 50, extended(0x84), 1},  // Ctrl+PgUp
      {100, 50, extended(0x67), 1},  // Ctrl+F10 upper-cased is Home
      {100, 1, extended(0x76), 78},  // Ctrl+PgDn upper-cased
      {100, 1, extended(0x56), 78},  // Shift+F3
      {100, 1, extended(0x6F), 78},  // Alt+F8 as End
      {100, 1, extended(0x71), 23},  // Alt+F10 as PgDn
      {100, 5, extended(0x68), 4},   // Alt+F1 as Up
      {100, 5, extended(0x70), 6},   // Alt+F9 as Down
      {100, 5, plain(' '), 6},      {100, 5, plain('7'), 5},
  };
  for (const PagingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lines << " lines, top " << c.top << ", key " << int(c.key.character) << "/"
                                    << int(c.key.scan));
    started_viewer(numbered_book(c.lines));
    set_view(c.top);
    press({c.key});
    EXPECT_EQ(top_line, c.expected_top);
    EXPECT_EQ(lines_above, c.expected_top - 1);
  }
}

// Three rows leave one text row: End puts the last line on it, and Page
// down still moves on by a line.
TEST(Paging, OneTextRow) {
  const PagingCase cases[] = {
      {10, 1, extended(0x4F), 10},
      {10, 1, extended(0x51), 2},
      {10, 10, extended(0x51), 10},
      {10, 10, extended(0x49), 9},
  };
  for (const PagingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "top " << c.top << ", scan " << int(c.key.scan));
    started_viewer(numbered_book(c.lines), {Adapter::vga, 3, {}});
    set_view(c.top);
    draw_text_page();
    press({c.key});
    EXPECT_EQ(top_line, c.expected_top);
    EXPECT_EQ(trimmed_row(2), "line " + std::to_string(c.expected_top));
  }
}

struct SmallScreenCase {
  Byte rows;
  int top;
  PcKey key;
  int expected_top;
  const char* position;  // columns 4..13 of the key-help bar afterwards
};

// On one and two rows no line is shown and nothing moves; on three the one
// text row pages to the book's last line. The bars keep their rows and the
// line number counts only the lines shown.
TEST(Paging, ScreensOfOneToThreeRows) {
  const SmallScreenCase cases[] = {
      {3, 9, extended(0x51), 10, "   10 100%"},  // PgDn reaches the last line
      {3, 1, extended(0x51), 2, "    2  20%"},  {3, 10, extended(0x50), 10, "   10 100%"},
      {3, 2, extended(0x48), 1, "    1  10%"},  {3, 1, extended(0x4F), 10, "   10 100%"},
      {2, 1, extended(0x50), 1, "    0   0%"},  {2, 1, extended(0x51), 1, "    0   0%"},
      {2, 1, extended(0x4F), 1, "    0   0%"},  {2, 5, extended(0x48), 5, "    4  40%"},
      {2, 5, extended(0x49), 5, "    4  40%"},  {2, 5, extended(0x47), 1, "    0   0%"},
      {1, 1, extended(0x50), 1, "    0   0%"},  {1, 1, extended(0x4F), 1, "    0   0%"},
      {1, 5, extended(0x48), 5, "    4  40%"},
  };
  for (const SmallScreenCase& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.rows) << " rows, top " << c.top << ", scan " << int(c.key.scan));
    started_viewer(numbered_book(10), {Adapter::vga, c.rows, {}});
    set_view(c.top);
    draw_status_bars();
    draw_text_page();
    press({c.key});
    EXPECT_EQ(top_line, c.expected_top);
    EXPECT_EQ(cells(c.rows, 4, 10), c.position);
    EXPECT_EQ(attribute_map(c.rows), std::string(80, 'B'));
    if (c.rows >= 2) {
      EXPECT_EQ(attribute_map(1), std::string(80, 'B'));
      EXPECT_EQ(cells(1, 1, 7), "Numbers");
    }
    if (c.rows == 3) {
      EXPECT_EQ(trimmed_row(2), "line " + std::to_string(c.expected_top));
    }
  }
}

// A section title never covers the key-help bar of a one-row screen.
TEST(Paging, OneRowKeepsTheKeyHelpBarWhole) {
  fresh_viewer(sectioned_book(40, 2, 20), {Adapter::vga, 1, {}});
  push_keys({plain(27)});
  init_viewer();
  EXPECT_EQ(cells(1, 1, 13), " L:    0   0%");
  EXPECT_EQ(cells(1, 14, 40), " \x18/\x19, PgUp/Dn,Hm,End, <F>ind, <R>epeat, ");
}

TEST(Paging, PageDownInAShortBookShowsTheRestAndBlankRows) {
  started_viewer(numbered_book(30));
  press({extended(0x51)});
  EXPECT_EQ(trimmed_row(2), "line 23");
  EXPECT_EQ(trimmed_row(9), "line 30");
  EXPECT_EQ(trimmed_screen(10, 24), std::string(15, '\n'));
  EXPECT_EQ(cells(25, 1, 13), " L:   30 100%");
}

struct ShiftCase {
  int offset;
  PcKey key;
  int expected;
};

TEST(SidewaysShift, OffsetLimits) {
  const ShiftCase cases[] = {
      {185, extended(0x4D), 186}, {186, extended(0x4D), 186}, {0, extended(0x4B), 0}, {3, extended(0x4B), 2},
      {185, plain(9), 193},       {186, plain(9), 186},       {5, extended(0x0F), 0}, {20, extended(0x53), 12},
      {20, extended(0x73), 12},   {0, extended(0x74), 8},     {0, extended(0x54), 8}, {3, extended(0x6B), 2},
      {3, extended(0x6D), 4},
  };
  for (const ShiftCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << ", key " << int(c.key.character) << "/"
                                    << int(c.key.scan));
    started_viewer(numbered_book(100));
    set_view(1, c.offset);
    press({c.key});
    EXPECT_EQ(horizontal_offset, c.expected);
  }
}

struct RedrawCase {
  const char* name;
  int top;
  int offset;
  PcKey key;
  bool redraws;
};

// A step that cannot move leaves the text rows alone, except Home and the
// shift left by eight, which always redraw.
TEST(Redraw, OnlyStepsThatMoveRedrawExceptHomeAndShiftLeft) {
  const RedrawCase cases[] = {
      {"Up at line 1", 1, 0, extended(0x48), false},   {"PgUp at line 1", 1, 0, extended(0x49), false},
      {"Left at 0", 1, 0, extended(0x4B), false},      {"Right above 185", 1, 186, extended(0x4D), false},
      {"Tab above 185", 1, 186, plain(9), false},      {"PgDn at the end", 78, 0, extended(0x51), false},
      {"End at the end", 78, 0, extended(0x4F), true}, {"Home at line 1", 1, 0, extended(0x47), true},
      {"Shift+Tab at 0", 1, 0, extended(0x0F), true},  {"Left at 1", 1, 1, extended(0x4B), true},
  };
  for (const RedrawCase& c : cases) {
    SCOPED_TRACE(c.name);
    started_viewer(numbered_book(100));
    set_view(c.top, c.offset);
    write_cells(1, 12, 0x07, String("junk"));
    press({c.key});
    EXPECT_EQ(cells(12, 1, 4) != "junk", c.redraws);
  }
}

TEST(CommandLoop, QEndsTheLoopAndExtendedKeysNeverDo) {
  started_viewer(numbered_book(100));
  const struct {
    PcKey key;
    bool goes_on;
  } cases[] = {
      {plain('q'), false}, {plain('Q'), false}, {extended(0x51), true}, {extended(0x10), true}, {plain(13), true}};
  for (const auto& c : cases) {
    push_keys({c.key});
    EXPECT_EQ(viewer_key_pass(), c.goes_on) << int(c.key.character) << "/" << int(c.key.scan);
  }
}

TEST(CommandLoop, EnterRepeatsTheSearchUntilAnotherKeyButF10KeepsIt) {
  started_viewer(numbered_book(100));
  find_text = "line";
  enter_repeats_search = true;
  press({plain(13)});
  EXPECT_TRUE(enter_repeats_search);
  EXPECT_EQ(command_key, 'R');
  press({extended(0x44)});  // F10 is M, which does nothing in a book without sections
  EXPECT_TRUE(enter_repeats_search);
  EXPECT_EQ(command_key, 'M');
  press({extended(0x50)});
  EXPECT_FALSE(enter_repeats_search);
  press({plain(13)});
  EXPECT_EQ(command_key, 13);
}

TEST(CommandLoop, EscF10AndMOpenTheMenuOnlyInABookOfSections) {
  for (PcKey key : {plain(27), plain('m'), extended(0x44), extended(0x64)}) {
    SCOPED_TRACE(testing::Message() << int(key.character) << "/" << int(key.scan));
    fresh_viewer(sectioned_book(40, 2, 20));
    push_keys({plain(27)});
    init_viewer();
    answer_key = 0;
    push_keys({key, plain(27)});
    viewer_key_pass();
    EXPECT_EQ(answer_key, 27);  // the menu read the Esc
    EXPECT_EQ(headless().keys_left(), 0u);
  }
  started_viewer(numbered_book(100));
  push_keys({plain('M')});
  EXPECT_TRUE(viewer_key_pass());  // would throw ScriptExhausted if a menu waited
}

struct SchemeCase {
  int header_scheme;
  int expected;
};

TEST(AltC, CyclesTheHeadersSchemeOnAColourDisplay) {
  const SchemeCase cases[] = {{4, 5}, {17, 18}, {18, 0}, {25, 0}};
  for (const SchemeCase& c : cases) {
    SCOPED_TRACE(c.header_scheme);
    started_viewer(numbered_book(100));
    set_header_colour_scheme(static_cast<Byte>(c.header_scheme));
    press({extended(0x2E)});
    EXPECT_EQ(header_colour_scheme(), c.expected);
    EXPECT_EQ(text_attr, COLOUR_SCHEMES[static_cast<std::size_t>(c.expected)].text);
    EXPECT_EQ(attribute_map(1), std::string(80, 'B'));
    EXPECT_EQ(attribute_map(2), std::string(80, '.'));
  }
}

TEST(AltC, FollowsTheBooksSchemeAfterACommandLineSchemeAndSetsThePromptAttr) {
  BookBuilder builder;
  builder.set_colour_scheme(3);
  builder.add_line("x");
  started_viewer(build_book(builder), {Adapter::vga, 25, {"9"}});
  EXPECT_EQ(text_attr, 0x03);
  press({extended(0x2E)});
  EXPECT_EQ(header_colour_scheme(), 4);
  EXPECT_EQ(bar_attr, 0x1E);
  EXPECT_EQ(prompt_attr, 0x0F);
  Byte hit = hit_attr;
  press({extended(0x2E)});
  EXPECT_EQ(prompt_attr, 0x1F);
  EXPECT_EQ(hit_attr, hit);
}

TEST(AltC, DoesNothingOnAMonochromeDisplay) {
  started_viewer(numbered_book(100), {Adapter::mono, 25, {}});
  press({extended(0x2E)});
  EXPECT_EQ(header_colour_scheme(), 0);
  EXPECT_EQ(text_attr, 0x07);
}

struct QuitCase {
  PcKey answer;
  bool quits;
};

TEST(QuitPrompt, AnswersAndTheKeysItIgnores) {
  const QuitCase cases[] = {
      {plain('y'), true},  {plain('Y'), true},  {plain(13), true},  {extended(0x59), true},  {extended(0x79), true},
      {plain('n'), false}, {plain('N'), false}, {plain(27), false}, {extended(0x6E), false},
  };
  for (const QuitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.answer.character) << "/" << int(c.answer.scan));
    started_viewer(numbered_book(100));
    // Ignored keys come first: the prompt waits through them.
    push_keys({plain(27), plain('x'), extended(0x48), plain(' '), c.answer});
    std::optional<Word> code = halt_code_of([] { viewer_key_pass(); });
    EXPECT_EQ(headless().keys_left(), 0u);
    EXPECT_EQ(code.has_value(), c.quits);
    if (c.quits) {
      EXPECT_EQ(*code, 0);
      EXPECT_EQ(trimmed_screen(1, 25), std::string(25, '\n'));  // the display given back
      EXPECT_TRUE(cursor_visible());
    } else {
      EXPECT_EQ(cells(25, 1, 4), " L: ");
      EXPECT_FALSE(cursor_visible());
      EXPECT_EQ(top_line, 1);
      // The answer as read, upper-cased, is the loop's command key.
      const Byte answer = c.answer.character != 0 ? c.answer.character : c.answer.scan;
      EXPECT_EQ(command_key, answer == 27 ? 27 : 'N');
    }
  }
}

TEST(QuitPrompt, CoversTheBarsStartWithTheCursorOnTheDefault) {
  started_viewer(numbered_book(100));
  std::string row, attributes;
  bool cursor_shown = false;
  Byte cursor_x = 0;
  when_waiting(
      [&] {
        row = cells(25, 1, 80);
        attributes = screen_attributes(25, 25);
        cursor_shown = cursor_visible();
        cursor_x = video_state().cursor_column[0];
      },
      {plain('n')});
  push_keys({plain(27)});
  viewer_key_pass();
  EXPECT_EQ(row.substr(0, 17), "  Quit? (Y/N) Y  ");
  EXPECT_EQ(row.substr(17, 10), ", PgUp/Dn,");  // the rest of the key-help bar stays
  EXPECT_EQ(attributes.substr(0, 34), hex_cells(0x07, 17));
  EXPECT_EQ(attributes.substr(34, 2), "70");
  EXPECT_TRUE(cursor_shown);
  EXPECT_EQ(cursor_x, 14);
}

// The layer's one reset must reach every viewer module and the book's line
// access, so that no test starts from what an earlier one left.
TEST(ViewerModules, OneResetPutsEveryViewerModuleBack) {
  started_viewer(numbered_book(100), {Adapter::vga, 43, {"9"}});
  set_view(40, 16);
  find_text = "needle";
  search_global = false;
  next_search_line = 77;
  send_file_name = "out.txt";
  command_key = 'Q';
  menu_selection = 3;
  range_first = 5;
  line_buffer = "line";

  reset_viewer_modules();
  EXPECT_EQ(book_header, NIL_POINTER);
  EXPECT_EQ(line_count, 0);
  EXPECT_EQ(top_line, 1);
  EXPECT_EQ(lines_above, 0);
  EXPECT_EQ(horizontal_offset, 0);
  EXPECT_EQ(screen_rows, 25);
  EXPECT_EQ(text_attr, 0x07);
  EXPECT_TRUE(margin_text.empty());
  EXPECT_TRUE(line_buffer.empty());
  EXPECT_EQ(menu_selection, 1);
  EXPECT_EQ(range_first, 1);
  EXPECT_EQ(command_key, 0);
  EXPECT_TRUE(find_text.empty());
  EXPECT_TRUE(search_global);
  EXPECT_EQ(next_search_line, 1);
  EXPECT_TRUE(send_file_name.empty());
}

}  // namespace
