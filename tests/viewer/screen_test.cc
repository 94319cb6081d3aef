// Line drawing, the text page and the bars, against golden rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/text_helpers.h"
#include "console/video.h"
#include "platform/memory.h"
#include "tests/support/pc_test.h"
#include "tests/support/toolkit_fixture.h"
#include "tests/support/viewer_fixture.h"
#include "viewer/book/book_data.h"
#include "viewer/book/book_format.h"
#include "viewer/command_loop.h"
#include "viewer/screen.h"
#include "viewer/viewer_state.h"

namespace {

using std::string;

string as(int count, char c = 'a') { return string(static_cast<std::size_t>(count), c); }

// Word code 127 stands for "WORD".
constexpr char WORD_CODE = '\x7F';

struct LineCase {
  const char* name;
  string stored;  // the line's bytes as stored in a packed book
  int margin;
  int shift;
  string text;             // the row, blanks at its end cut off
  string attributes = "";  // attribute_map's start; its last character fills the rest ("" all text)
};

// Names a case in failure messages.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// Every case; a case's line number is its place in the list.
const std::vector<LineCase>& line_cases() {
  // clang-format off
  static const std::vector<LineCase> cases = {
      {"eighty_characters_fill_the_row", as(80), 0, 0, as(80)},
      {"eighty_one_characters_get_no_mark", as(81), 0, 0, as(80)},
      {"eighty_two_characters_get_the_right_mark", as(82), 0, 0, as(79) + "»"},
      {"tab_at_73_blanks_to_80", as(72) + "\tb", 0, 0, as(72)},
      {"tab_at_74_then_two_more_gets_the_mark", as(73) + "\tbc", 0, 0, as(73) + as(6, ' ') + "»"},
      {"tab_past_80_still_moves_on", as(80) + "\tbc", 0, 0, as(79) + "»"},
      {"line_ending_in_a_tab_past_80_gets_no_mark", as(76) + "\t", 0, 0, as(76)},
      {"tab_is_eight_blanks_anywhere", "a\tb", 0, 0, "a        b"},
      {"word_code_shows_its_entry", string("ab") + WORD_CODE + "c", 0, 0, "abWORDc"},
      // Past column 80 a word ends the row as its characters would unpacked.
      {"word_reaching_past_80_gets_the_mark", as(78) + WORD_CODE, 0, 0, as(78) + "W»"},
      {"word_past_80_with_more_gets_the_mark", as(78) + WORD_CODE + "bc", 0, 0, as(78) + "W»"},
      {"words_past_80_to_the_end_get_the_mark", as(78) + WORD_CODE + WORD_CODE, 0, 0, as(78) + "W»"},
      {"word_whose_last_character_is_the_81st_gets_no_mark", as(79) + "\x80", 0, 0, as(79) + "x"},
      {"word_after_a_tab_past_80_gets_the_mark", as(76) + "\t" + WORD_CODE, 0, 0, as(76) + "   »"},
      {"word_at_the_shift_is_skipped_whole", string("ab") + WORD_CODE + "c", 0, 2, "«   c"},
      {"word_straddling_the_left_edge", string("a") + WORD_CODE + "c", 0, 2, "«  c"},
      {"line_shorter_than_the_shift_shows_the_mark_only", "abc", 0, 5, "«"},
      {"column_1_holds_the_mark", "abcd", 0, 1, "«cd"},
      {"margin_before_the_line", "abc", 4, 0, "    abc"},
      {"margin_with_a_shift", "abc", 4, 2, "« abc"},
      {"form_feed_is_a_blank_and_page_mark_takes_no_column", "a\fb~c", 0, 0, "a bc"},
      {"screen_only_prefix_is_hidden", "-C-shown", 0, 0, "shown"},
      {"program_tag_is_hidden", "[X: prog arg]rest", 0, 0, "rest"},
      {"program_tag_without_its_bracket_hides_the_line", "[X:prog", 2, 0, ""},
      {"screen_only_line_shows_a_tag", "-C-[X:a]b", 0, 0, "[X:a]b"},
      {"raw_line_shows_byte_127_as_its_glyph", string("\x01") + "a" + WORD_CODE + "b", 0, 0, "a⌂b"},
      {"highlight_runs_to_the_row_end", "a\x03" "bc", 0, 0, "abc", ".H"},
      {"highlight_switched_off", "a\x06" "b\x05" "c", 0, 0, "abc", ".H."},
      {"highlight_colours_the_right_mark", "\x10" + as(82), 0, 0, as(79) + "»", "H"},
      {"highlight_begun_left_of_the_shift_stays_on", "\x03" "abcdef", 0, 3, "«ef", "H"},
      {"highlight_ended_left_of_the_shift", "\x03" "ab\x04" "cdef", 0, 3, "«ef", "."},
  };
  // clang-format on
  return cases;
}

// The margin as init_viewer sets it, in the header and as margin_text.
void use_margin(int margin) {
  write_byte(book_header + BookHeader::MARGIN, static_cast<Byte>(margin));
  margin_text = fill_text(' ', static_cast<Byte>(std::min(margin, 80)));
}

class DrawLine : public testing::TestWithParam<LineCase> {
 protected:
  // One packed book holding every case's line, in colour scheme 0.
  void SetUp() override {
    BookBuilder builder;
    builder.set_packing(Packing::always);
    builder.set_word_table({"WORD", "xy"});
    for (const LineCase& c : line_cases()) builder.add_stored_line(c.stored);
    started_viewer(build_book(builder));
  }
};

TEST_P(DrawLine, DrawsTheGoldenRow) {
  const LineCase& c = GetParam();
  Word n = 1;
  while (line_cases()[n - 1].name != c.name) ++n;
  use_margin(c.margin);
  horizontal_offset = static_cast<Byte>(c.shift);
  draw_line(n, 5);
  EXPECT_EQ(trimmed_row(5), c.text);
  string attributes = c.attributes.empty() ? "." : c.attributes;
  attributes.resize(80, attributes.back());
  EXPECT_EQ(attribute_map(5), attributes);
}

INSTANTIATE_TEST_SUITE_P(Rows, DrawLine, testing::ValuesIn(line_cases()),
                         [](const testing::TestParamInfo<LineCase>& param) { return param.param.name; });

TEST_F(DrawLine, RowsPastTheBookAreBlankWithoutMarks) {
  horizontal_offset = 3;
  draw_line(static_cast<Word>(line_count + 1), 5);
  EXPECT_EQ(screen_row(5), as(80, ' '));
  EXPECT_EQ(attribute_map(5), as(80, '.'));
}

// Book data may hold a margin wider than the row; a shifted line still keeps
// to its own row.
TEST_F(DrawLine, AMarginPastTheRowStaysInItsRow) {
  const string below = screen_row(6);
  use_margin(120);
  horizontal_offset = 1;
  draw_line(1, 5);
  EXPECT_EQ(screen_row(5), "«" + as(78, ' ') + "»");
  EXPECT_EQ(screen_row(6), below);
}

// The first screen of a book with one section title, whole.
TEST(TextPage, FirstScreenOfAShortBook) {
  BookBuilder builder;
  builder.set_title("Short book");
  builder.set_margin(2);
  builder.set_output_options(2);
  builder.start_section("Only part");
  for (const char* line : {"First line", "", "\tindented", "-C-screen only"}) builder.add_line(line);
  started_viewer(build_book(builder), {Adapter::vga, 8, {}});
  EXPECT_EQ(trimmed_screen(1, 8),
            // clang-format off
            "Short book" + as(27, ' ') + "§-Only part" + as(16, ' ') + " <I>nfo, <M>enu\n"
            "  First line\n"
            "\n"
            "          indented\n"
            "  screen only\n"
            "\n"
            "\n"
            " L:    4 100% ↑/↓, PgUp/Dn,Hm,End, <F>ind, <R>epeat, <T>o file,          <Q>uit\n");
  // clang-format on
  EXPECT_EQ(attribute_map(1), as(80, 'B'));
  EXPECT_EQ(attribute_map(8), as(80, 'B'));
  EXPECT_EQ(attribute_map(2), as(80, '.'));
}

struct BarCase {
  int section_titles;
  int output_options;
  string hint;    // columns 65..80 of the title bar
  string choice;  // columns 54..72 of the key-help bar
};

TEST(StatusBars, HintAndOutputChoiceFollowTheHeader) {
  const BarCase cases[] = {
      {0, 0, "         <I>nfo ", as(19, ' ')},           {1, 1, " <I>nfo, <M>enu ", "<P>rint,           "},
      {2, 2, " <I>nfo, <M>enu ", "<T>o file,         "}, {0, 3, "         <I>nfo ", "<P>rint, <T>o file,"},
      {0, 4, "         <I>nfo ", as(19, ' ')},
  };
  for (const BarCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.section_titles << " titles, options " << c.output_options);
    BookBuilder builder;
    builder.set_title("T");
    // The builder keeps to 0..3; other values are put into the header by hand.
    builder.set_output_options(std::min(c.output_options, 3));
    for (int i = 1; i <= 3; ++i) {
      if (i <= c.section_titles) builder.start_section("S" + std::to_string(i));
      builder.add_line("x");
    }
    fresh_viewer(build_book(builder));
    attach_book();
    write_byte(book_header + BookHeader::OUTPUT_OPTIONS, static_cast<Byte>(c.output_options));
    draw_status_bars();
    EXPECT_EQ(cells(1, 65, 16), c.hint);
    EXPECT_EQ(cells(25, 54, 19), c.choice);
    EXPECT_EQ(cells(25, 73, 8), " <Q>uit ");
  }
}

struct PositionCase {
  int lines;
  int top;
  string fields;  // columns 1..13 of the key-help bar
};

TEST(PositionFields, LineNumberAndRoundedPercentage) {
  const PositionCase cases[] = {
      {184, 1, " L:   23  13%"},  // 12.5 rounds up
      {10000, 1, " L:   23   0%"},    {30, 8, " L:   30 100%"},
      {30, 20, " L:   30 100%"},  // rows past the end count the last line
      {10000, 9978, " L:10000 100%"}, {200, 2, " L:   24  12%"},
      {40, 1, " L:   23  58%"},   // 57.5: exact only if multiplied first
      {200, 7, " L:   29  15%"},  // 14.5
  };
  for (const PositionCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lines << " lines, top " << c.top);
    fresh_viewer(numbered_book(c.lines));
    attach_book();
    set_view(c.top);
    draw_status_bars();
    EXPECT_EQ(cells(25, 1, 13), c.fields);
  }
}

TEST(PositionFields, SectionTitleFollowsTheTopLine) {
  fresh_viewer(sectioned_book(60, 3, 20));
  attach_book();
  const struct {
    int top;
    const char* title;
  } cases[] = {{1, "Section 1"}, {20, "Section 1"}, {21, "Section 2"}, {41, "Section 3"}, {60, "Section 3"}};
  for (const auto& c : cases) {
    set_view(c.top);
    draw_position_fields();
    // Centred in columns 23..64: 42 columns, an 11-character field.
    EXPECT_EQ(cells(1, 23 + (42 - 11) / 2, 11), "\x15-" + string(c.title)) << c.top;
  }
}

TEST(WriteCentred, ShortTextsCentreAndLongOnesStartAtLeft) {
  fresh_viewer({});
  const struct {
    const char* text;
    Byte column;
  } cases[] = {{"abcd", 1}, {"abc", 2}, {"ab", 2}, {"abcdef", 1}};
  for (const auto& c : cases) {
    write_centred(1, 5, 3, 0x07, String(c.text));
    EXPECT_EQ(cell_character(c.column, 3), 'a') << c.text;
    write_cells(1, 3, 0x07, String(as(10, ' ')));
  }
}

// One line's scroll gives the screen a whole redraw would.
TEST(ScrollTextWindow, MatchesAFullRedraw) {
  started_viewer(numbered_book(100));
  for (Byte key : {SCAN_DOWN, SCAN_DOWN, SCAN_UP}) {
    headless().push_extended(key);
    viewer_key_pass();
    string scrolled = screen_text();
    draw_text_page();
    EXPECT_EQ(screen_text(), scrolled) << "top line " << top_line;
  }
  EXPECT_EQ(top_line, 2);
  EXPECT_EQ(trimmed_row(2), "line 2");
  EXPECT_EQ(trimmed_row(24), "line 24");
}

}  // namespace
