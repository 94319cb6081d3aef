// The section menu: the layout table, Left and Right in every column, the
// keys, the colours, the heading band, the title cut and padding, and how
// the menu ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory.h"
#include "platform/video_bios.h"
#include "tests/support/pc_test.h"
#include "tests/support/viewer_fixture.h"
#include "viewer/book/book_data.h"
#include "viewer/section_menu.h"
#include "viewer/startup.h"
#include "viewer/viewer_state.h"

namespace {

using std::string;

// A book of n sections of two lines each, titled "Title 1" ... padded to
// width characters, with the given headings.
std::vector<Byte> menu_book(int n, int width = 7, std::vector<string> headings = {}) {
  BookBuilder builder;
  builder.set_title("Menu book");
  for (const string& heading : headings) builder.add_menu_heading(heading);
  for (int i = 1; i <= n; ++i) {
    string title = "Title " + std::to_string(i);
    title.resize(static_cast<std::size_t>(std::max<int>(width, static_cast<int>(title.size()))), '.');
    builder.start_section(title);
    builder.add_line("first of " + std::to_string(i));
    builder.add_line("second of " + std::to_string(i));
  }
  return build_book(builder);
}

// The viewer set up on the book and left in the text, the menu closed.
void viewer_on(const std::vector<Byte>& book, const ViewerMachine& machine = {}) {
  fresh_viewer(book, machine);
  push_keys({plain(27)});
  init_viewer();
}

struct LayoutCase {
  Byte n;
  Byte columns;
  Byte c1, e2;
  Byte first_row, last_row;  // rows of title 1 and of the last title of column 1
  std::array<Byte, 3> column_x;
};

TEST(MenuLayout, ColumnsRowsAndColumnStarts) {
  const LayoutCase cases[] = {
      {2, 1, 2, 0, 13, 14, {30, 0, 0}},     {8, 1, 8, 0, 10, 17, {30, 0, 0}},    {9, 1, 9, 0, 11, 19, {30, 0, 0}},
      {15, 1, 15, 0, 8, 22, {30, 0, 0}},    {16, 1, 16, 0, 8, 23, {30, 0, 0}},   {17, 2, 9, 0, 11, 19, {10, 50, 0}},
      {30, 2, 15, 0, 8, 22, {10, 50, 0}},   {31, 2, 16, 0, 8, 23, {10, 50, 0}},  {32, 2, 16, 0, 8, 23, {10, 50, 0}},
      {33, 3, 11, 22, 10, 20, {6, 30, 54}}, {34, 3, 12, 23, 9, 20, {6, 30, 54}}, {56, 3, 19, 38, 6, 24, {6, 30, 54}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(int(c.n));
    MenuLayout layout = menu_layout(c.n, 22);
    EXPECT_EQ(layout.column_count, c.columns);
    if (c.columns > 1) {
      EXPECT_EQ(layout.column1_count, c.c1);
    }
    if (c.columns == 3) {
      EXPECT_EQ(layout.column2_last, c.e2);
    }
    EXPECT_EQ(menu_entry_row(layout, 1), c.first_row);
    EXPECT_EQ(menu_entry_row(layout, c.c1), c.last_row);
    for (int k = 0; k < c.columns; ++k)
      EXPECT_EQ(layout.column_x[static_cast<std::size_t>(k)], c.column_x[static_cast<std::size_t>(k)]);
    // The next column's first title stands on the first row again.
    if (c.columns > 1) {
      EXPECT_EQ(menu_entry_row(layout, static_cast<Byte>(c.c1 + 1)), c.first_row);
    }
    EXPECT_EQ(menu_entry_column(layout, c.n), c.column_x[static_cast<std::size_t>(c.columns - 1)]);
  }
}

struct FitCase {
  Byte n, band_rows, rows;
  Byte first_row, last_row;  // of title 1 and of the last title of column 1
  Byte band_shown, rows_needed;
};

// On fewer than 25 rows the titles move up by the rows missing, into the
// band's rows only where the last title needs it; below c1 + 2 rows they
// cannot all stand.
TEST(MenuLayout, FittedToScreensOfFewerRows) {
  const FitCase cases[] = {
      {10, 4, 25, 10, 19, 4, 0}, {10, 4, 40, 10, 19, 4, 0}, {10, 4, 24, 9, 18, 4, 0}, {10, 4, 15, 5, 14, 4, 0},
      {10, 4, 12, 2, 11, 1, 0},  {10, 4, 11, 0, 0, 0, 12},  {10, 4, 10, 0, 0, 0, 12}, {56, 5, 25, 6, 24, 5, 0},
      {56, 5, 24, 5, 23, 4, 0},  {56, 5, 21, 2, 20, 1, 0},  {56, 5, 20, 0, 0, 0, 21}, {56, 0, 21, 2, 20, 0, 0},
      {3, 0, 5, 2, 4, 0, 0},     {3, 0, 3, 0, 0, 0, 5},     {3, 0, 1, 0, 0, 0, 5},    {32, 4, 18, 2, 17, 1, 0},
      {33, 5, 25, 10, 20, 5, 0}, {16, 0, 43, 8, 23, 0, 0},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.n) << " titles, band " << int(c.band_rows) << ", " << int(c.rows)
                                    << " rows");
    MenuLayout layout = menu_layout(c.n, 10);
    fit_menu_to_screen(layout, c.band_rows, c.rows);
    EXPECT_EQ(layout.rows_needed, c.rows_needed);
    if (c.rows_needed != 0) continue;
    EXPECT_EQ(layout.band_rows, c.band_shown);
    EXPECT_EQ(menu_entry_row(layout, 1), c.first_row);
    EXPECT_EQ(menu_entry_row(layout, layout.column1_count), c.last_row);
    if (layout.column_count > 1) {
      EXPECT_EQ(menu_entry_row(layout, static_cast<Byte>(layout.column1_count + 1)), c.first_row);
    }
  }
}

TEST(MenuLayout, FullWidthTitlesStartAtTheScreenEdges) {
  EXPECT_EQ(menu_layout(10, 40).column_x[0], 21);
  MenuLayout two = menu_layout(20, 40);
  EXPECT_EQ(two.column_x[0], 1);
  EXPECT_EQ(two.column_x[1], 41);
}

struct SidewaysCase {
  Byte n, s;
  bool right;
  Byte expected;
};

TEST(MenuLayout, LeftAndRightInEveryColumn) {
  const SidewaysCase cases[] = {
      {8, 3, false, 3},    {8, 3, true, 3},                         // one column
      {17, 1, true, 10},   {17, 1, false, 10},  {17, 9, true, 17},  // 9 + 9 capped
      {17, 10, false, 1},  {17, 17, true, 8},   {34, 12, true, 24},
      {34, 12, false, 34}, {34, 24, false, 13}, {34, 24, true, 1},  // 12, 11, 11
      {34, 1, false, 24},  {34, 13, true, 24},  {34, 23, true, 34},
      {33, 11, true, 22},  {33, 11, false, 33}, {33, 22, true, 33},   // 11, 11, 11
      {35, 12, true, 24},  {35, 24, true, 35},  {35, 12, false, 35},  // 12, 12, 11: caps take the last
  };
  for (const SidewaysCase& c : cases) {
    EXPECT_EQ(menu_sideways(menu_layout(c.n, 10), c.n, c.s, c.right), c.expected)
        << int(c.n) << " titles, " << int(c.s) << (c.right ? " right" : " left");
  }
}

struct KeysCase {
  const char* name;
  std::vector<PcKey> keys;
  Byte selection;
};

TEST(SectionMenu, KeysMoveTheSelectionAndEnterJumpsToTheSection) {
  const KeysCase cases[] = {
      {"Down twice", {extended(0x50), extended(0x50)}, 3},
      {"Up wraps to the last", {extended(0x48)}, 5},
      {"Down from the last wraps", {extended(0x4F), extended(0x50)}, 1},
      {"End then Home", {extended(0x4F), extended(0x47)}, 1},
      {"Alt+F1 is Up", {extended(0x68)}, 5},
      {"Alt+F9 is Down, Alt+F8 is End", {extended(0x70), extended(0x6F)}, 5},
      {"Ctrl+F10 is Home", {extended(0x50), extended(0x67)}, 1},
      {"other keys change nothing", {plain('x'), extended(0x3B), plain(' ')}, 1},
  };
  for (const KeysCase& c : cases) {
    SCOPED_TRACE(c.name);
    viewer_on(menu_book(5));
    horizontal_offset = 9;
    push_keys(c.keys);
    push_keys({plain(13)});
    section_menu();
    EXPECT_EQ(menu_selection, c.selection);
    EXPECT_EQ(prompt_exit_key, 0);
    EXPECT_EQ(top_line, 2 * c.selection - 1);
    EXPECT_EQ(lines_above, top_line - 1);
    EXPECT_EQ(horizontal_offset, 9);  // Enter leaves the shift as it was
    EXPECT_EQ(headless().keys_left(), 0u);
  }
}

TEST(SectionMenu, EscKeepsTheViewAndTheNextOpeningShowsTheLastSelection) {
  viewer_on(menu_book(5));
  set_top_line(4);
  push_keys({extended(0x50), extended(0x50), plain(27)});
  section_menu();
  EXPECT_EQ(prompt_exit_key, 27);
  EXPECT_EQ(top_line, 4);
  EXPECT_EQ(cells(2, 1, 10), "second of ");
  Byte selected_attr = 0;
  when_waiting([&] { selected_attr = cell_attribute(39, menu_entry_row(menu_layout(5, 7), 3)); }, {plain(27)});
  section_menu();
  EXPECT_EQ(selected_attr, 0x30);
}

TEST(SectionMenu, QEndsTheProgramWithTheDisplayGivenBack) {
  for (PcKey key : {plain('q'), plain('Q')}) {
    viewer_on(menu_book(5));
    push_keys({key});
    EXPECT_EQ(halt_code_of([] { section_menu(); }), Word{0});
    EXPECT_EQ(trimmed_screen(1, 25), string(25, '\n'));
    EXPECT_TRUE(cursor_visible());
  }
}

TEST(SectionMenu, GoldenScreenWithTwoHeadings) {
  viewer_on(menu_book(3, 5, {"A heading", "Second heading"}), {Adapter::vga, 25, {}});
  string screen;
  when_waiting([&] { screen = screen_text(); }, {plain(27)});
  section_menu();
  const string left = "░░░░░░░░░░░▒▒▒▒▒▓▓▓█";
  const string right = "█▓▓▓▒▒▒▒▒░░░░░░░░░░";
  auto band = [&](const string& middle) { return left + middle + right + "\n"; };
  auto repeat = [](const string& glyph, int count) {
    string text;
    for (int i = 0; i < count; ++i) text += glyph;
    return text;
  };
  auto side = [&](const string& inside) {
    string padded = inside;
    padded.resize(78, ' ');
    return "│" + padded + "│\n";
  };
  string expected = band(repeat("▀", 41)) + band(string(15, ' ') + "A heading" + string(17, ' ')) +
                    band(string(13, ' ') + "Second heading" + string(14, ' ')) + band(repeat("▄", 41));
  for (int row = 5; row <= 24; ++row) {
    // Three titles from row 12 + 1, at column 41 - 7 div 2 = 38.
    if (row >= 13 && row <= 15)
      expected += side(string(36, ' ') + "Title " + std::to_string(row - 12));
    else
      expected += side("");
  }
  expected += "└" + repeat("─", 5) + string(MENU_HELP_LINE) + repeat("─", 6) + "┘\n";
  EXPECT_EQ(screen, expected);
}

struct ColourCase {
  Adapter adapter;
  Byte style;
  Byte entry_attr, selected_attr, band_attr;
  Byte style_after;
};

TEST(SectionMenu, ColoursByDisplayAndStyle) {
  const ColourCase cases[] = {
      {Adapter::vga, 1, 0x1F, 0x30, 0x1F, 1},  {Adapter::vga, 2, 0x07, 0x30, 0x07, 2},
      {Adapter::cga, 3, 0x4F, 0x70, 0x4F, 3},  {Adapter::vga, 7, 0x1F, 0x30, 0x1F, 1},
      {Adapter::vga, 0, 0x1F, 0x30, 0x1F, 0},  {Adapter::mono, 3, 0x0F, 0x70, 0x07, 3},
      {Adapter::mono, 9, 0x0F, 0x70, 0x07, 9},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(testing::Message() << adapter_name(c.adapter) << " style " << int(c.style));
    viewer_on(menu_book(3, 7, {"Heading"}), {c.adapter, 25, {}});
    write_byte(book_header + BookHeader::MENU_STYLE, c.style);
    Byte entry = 0, selected = 0, band = 0;
    when_waiting(
        [&] {
          entry = cell_attribute(38, 14);
          selected = cell_attribute(38, 13);
          band = cell_attribute(1, 2);
        },
        {plain(27)});
    section_menu();
    EXPECT_EQ(entry, c.entry_attr);
    EXPECT_EQ(selected, c.selected_attr);
    EXPECT_EQ(band, c.band_attr);
    EXPECT_EQ(header_menu_style(), c.style_after);
  }
}

TEST(SectionMenu, ThreeColumnsCutLongTitlesOnceForGood) {
  // The first opening, at start-up, cuts the 30-character titles.
  viewer_on(menu_book(34, 30));
  EXPECT_EQ(menu_entry_width, MENU_TITLE_MAX_3COL);
  push_keys({extended(0x4D), plain(13)});  // Right from title 1: title 13
  section_menu();
  EXPECT_EQ(menu_entry_width, MENU_TITLE_MAX_3COL);
  EXPECT_EQ(header_section_title(13).str(), "Title 13..............");
  // The title bar shows the cut title, centred in columns 23..64.
  EXPECT_EQ(cells(1, 32, 24), "\x15-Title 13..............");
  push_keys({plain(27)});
  section_menu();
  EXPECT_EQ(header_section_title(1).length(), MENU_TITLE_MAX_3COL);
}

TEST(PadMenuEntries, TrimsAndPadsEveryTitleToTheLongest) {
  BookBuilder builder;
  const char* titles[] = {"Short   ", "A longer one", "   "};
  for (const char* title : titles) {
    builder.start_section(title);
    builder.add_line("x");
  }
  fresh_viewer(build_book(builder));
  attach_book();
  pad_menu_entries();
  EXPECT_EQ(menu_entry_width, 12);
  EXPECT_EQ(header_section_title(1).str(), "Short       ");
  EXPECT_EQ(header_section_title(2).str(), "A longer one");
  EXPECT_EQ(header_section_title(3).str(), string(12, ' '));
}

TEST(PadMenuEntries, TrimsTheOnlyTitleOfABook) {
  BookBuilder builder;
  builder.start_section("Alone  ");
  builder.add_line("x");
  started_viewer(build_book(builder));
  EXPECT_EQ(header_section_title(1).str(), "Alone");
}

// Fifteen rows: ten titles under a band of two headings move up by five
// rows and all stand between the whole band and the help line.
TEST(SectionMenu, FifteenRowsShowTheBandAndEveryTitle) {
  viewer_on(menu_book(10, 7, {"First heading", "Second heading"}), {Adapter::vga, 15, {}});
  std::vector<string> rows;
  when_waiting(
      [&] {
        for (Byte row = 1; row <= 15; ++row) rows.push_back(cells(row, 1, 80));
      },
      {extended(0x4F), plain(13)});
  section_menu();
  ASSERT_EQ(rows.size(), 15u);
  EXPECT_EQ(rows[0].substr(20, 41), string(41, '\xDF'));  // the band's top edge
  EXPECT_EQ(rows[1].substr(33, 13), "First heading");
  EXPECT_EQ(rows[2].substr(33, 14), "Second heading");
  EXPECT_EQ(rows[3].substr(20, 41), string(41, '\xDC'));  // and its bottom edge
  // Eight-character titles from column 41 - 8 div 2 = 37, on rows 5..14.
  for (int k = 1; k <= 10; ++k) {
    string title = "Title " + std::to_string(k);
    title.resize(8, ' ');
    EXPECT_EQ(rows[static_cast<std::size_t>(3 + k)].substr(36, 8), title) << k;
  }
  EXPECT_EQ(rows[14].substr(6, MENU_HELP_LINE.size()), string(MENU_HELP_LINE));
  // End selected the last title, the one that used to hide under the help line.
  EXPECT_EQ(menu_selection, 10);
  EXPECT_EQ(top_line, 19);
}

struct NoRoomCase {
  Byte rows;
  std::vector<PcKey> keys;
};

// Where the titles cannot all stand, the last row says how many rows the
// menu needs; only Esc (the text as it was) and Q end it.
TEST(SectionMenu, TooFewRowsSayHowManyTheMenuNeeds) {
  const NoRoomCase cases[] = {
      {10, {plain(13), extended(0x50), plain('x'), plain(27)}},
      {3, {plain(27)}},
      {1, {extended(0x01), plain(27)}},
  };
  for (const NoRoomCase& c : cases) {
    SCOPED_TRACE(int(c.rows));
    viewer_on(menu_book(10, 7, {"Heading"}), {Adapter::vga, c.rows, {}});
    set_view(5);
    string last_row, titles;
    when_waiting(
        [&] {
          last_row = cells(c.rows, 1, 80);
          titles = screen_text(1, c.rows);
        },
        c.keys);
    section_menu();
    const string message = " The menu needs 12 rows: Esc for the text, Q to quit ";
    EXPECT_EQ(last_row.find(message), (80 - message.size()) / 2);
    EXPECT_EQ(titles.find("Title"), string::npos);
    EXPECT_EQ(prompt_exit_key, 27);
    EXPECT_EQ(menu_selection, 1);
    EXPECT_EQ(top_line, 5);
    EXPECT_EQ(headless().keys_left(), 0u);
  }
  // Q there ends the program with the display given back.
  viewer_on(menu_book(10), {Adapter::vga, 10, {}});
  push_keys({plain('q')});
  EXPECT_EQ(halt_code_of([] { section_menu(); }), Word{0});
  EXPECT_TRUE(cursor_visible());
}

TEST(SectionMenu, ATallScreenKeepsTheTitlesAndMovesTheHelpLineDown) {
  viewer_on(menu_book(3), {Adapter::vga, 43, {}});
  string help, title;
  when_waiting(
      [&] {
        help = cells(43, 7, 67);
        title = cells(13, 38, 7);
      },
      {plain(27)});
  section_menu();
  EXPECT_EQ(help, string(MENU_HELP_LINE));
  EXPECT_EQ(title, "Title 1");
}

}  // namespace
