// The Info box: the box while it is open, and the screen, attributes and
// cursor given back exactly; the closing key has no other effect.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cursor.h"
#include "console/windows.h"
#include "platform/video_bios.h"
#include "tests/support/pc_test.h"
#include "tests/support/viewer_fixture.h"
#include "viewer/book/book_data.h"
#include "viewer/command_loop.h"
#include "viewer/info_box.h"
#include "viewer/viewer_state.h"

namespace {

using std::string;

// A book of 40 text lines with these info lines.
std::vector<Byte> info_book(const std::vector<string>& info_lines) {
  BookBuilder builder;
  builder.set_title("Info book");
  for (const string& line : info_lines) builder.add_info_line(line);
  for (int n = 1; n <= 40; ++n) builder.add_line("text line " + std::to_string(n));
  return build_book(builder);
}

struct Snapshot {
  string text, attributes;
  Byte column, row, start, end;
  bool operator==(const Snapshot&) const = default;
};

// The screen, its attributes and the cursor as they stand.
Snapshot snapshot() {
  const VideoState& video = video_state();
  return {screen_text(),       screen_attributes(), video.cursor_column[0],
          video.cursor_row[0], video.cursor_start,  video.cursor_end};
}

// Rows 6..20 as the box shows them over "text line 5" .. "text line 19":
// the text's first 7 columns, a blank, the frame around 61 inside
// columns, a blank, and the text rows' blank ends.
string boxed_rows(const std::vector<string>& inside_rows) {
  auto horizontal = [](const char* left, const char* right) {
    string text = left;
    for (int i = 0; i < 61; ++i) text += "─";
    return text + right;
  };
  string expected;
  for (int row = 6; row <= 20; ++row) {
    string left = "text line " + std::to_string(row - 1);
    left.resize(7);
    string middle;
    if (row == 6) {
      middle = horizontal("┌", "┐");
    } else if (row == 20) {
      middle = horizontal("└", "┘");
    } else {
      string inside = static_cast<std::size_t>(row - 7) < inside_rows.size() ? inside_rows[row - 7] : "";
      inside.resize(61, ' ');
      middle = "│" + inside + "│";
    }
    expected += left + " " + middle + " " + string(8, ' ') + "\n";
  }
  return expected;
}

TEST(InfoBox, GoldenBoxWhileOpen) {
  started_viewer(info_book({"One", string(58, 'x'), "y"}));
  string box, attributes;
  Byte depth = 0;
  when_waiting(
      [&] {
        box = screen_text(6, 20);
        attributes = screen_attributes(6, 20);
        depth = window_depth;
      },
      {plain(27)});
  show_info_box();
  // Line i on row 7 + i, centred in columns 10..70: "One" at 39, 58
  // characters from 11, one character at 40.
  EXPECT_EQ(box, boxed_rows({"", string(29, ' ') + "One", " " + string(58, 'x'), string(30, ' ') + "y"}));
  for (std::size_t r = 0; r < 15; ++r) EXPECT_EQ(attributes.substr(r * 161 + 14, 130), hex_cells(0x1F, 65)) << r;
  EXPECT_EQ(depth, 1);
  EXPECT_EQ(window_depth, 0);
}

TEST(InfoBox, GivesBackScreenAttributesAndCursorAndSwallowsItsKey) {
  for (PcKey key : {plain(27), plain('q'), extended(0x51), extended(0x44)}) {
    SCOPED_TRACE(testing::Message() << int(key.character) << "/" << int(key.scan));
    started_viewer(info_book({"A line"}));
    set_cursor_position(12, 7);
    set_cursor_shape(3, 9);
    Snapshot before = snapshot();
    push_keys({plain('i'), key});
    EXPECT_TRUE(viewer_key_pass());
    EXPECT_EQ(headless().keys_left(), 0u);
    EXPECT_TRUE(snapshot() == before);
    EXPECT_EQ(top_line, 1);
  }
}

TEST(InfoBox, EmptyAndMonochrome) {
  started_viewer(info_book({}), {Adapter::mono, 25, {}});
  string box, attributes;
  when_waiting(
      [&] {
        box = screen_text(6, 20);
        attributes = screen_attributes(12, 12);
      },
      {extended(0x48)});
  show_info_box();
  EXPECT_EQ(box, boxed_rows({}));
  EXPECT_EQ(attributes.substr(14, 130), hex_cells(0x07, 65));
  EXPECT_EQ(top_line, 1);
}

// On fewer rows the box moves up by the rows missing, up to row 1; a
// screen shorter than the box gets no box.
TEST(InfoBox, TopRowByScreenRows) {
  const struct {
    int rows, top;
  } cases[] = {{60, 6}, {25, 6}, {24, 5}, {20, 1}, {16, 1}, {15, 1}, {14, 0}, {3, 0}, {1, 0}};
  for (const auto& c : cases) EXPECT_EQ(info_box_top(c.rows), c.top) << c.rows << " rows";
}

TEST(InfoBox, TwentyRowsShowTheWholeBoxFromRowOne) {
  started_viewer(info_book({"Top line"}), {Adapter::vga, 20, {}});
  Snapshot before = snapshot();
  string frame_top, frame_bottom, line, below;
  when_waiting(
      [&] {
        frame_top = cells(1, 9, 3);
        line = cells(3, 10, 61);
        frame_bottom = cells(15, 9, 1);
        below = cells(16, 1, 12);
      },
      {plain('x')});
  show_info_box();
  EXPECT_EQ(frame_top, "\xDA\xC4\xC4");
  EXPECT_EQ(line, string(26, ' ') + "Top line" + string(27, ' '));
  EXPECT_EQ(frame_bottom, "\xC0");
  EXPECT_EQ(below, "text line 15");
  EXPECT_TRUE(snapshot() == before);
}

// Shorter than the box: the last row says so until a key, which does
// nothing else; then the bars are whole again.
TEST(InfoBox, TooFewRowsSayHowManyTheBoxNeeds) {
  for (Byte rows : {Byte{14}, Byte{3}, Byte{1}}) {
    SCOPED_TRACE(int(rows));
    started_viewer(info_book({"A line"}), {Adapter::vga, rows, {}});
    Snapshot before = snapshot();
    string last_row;
    when_waiting([&] { last_row = cells(rows, 1, 80); }, {plain('q')});
    show_info_box();
    string message(INFO_NO_ROOM_MESSAGE);
    EXPECT_EQ(last_row.substr((80 - message.size()) / 2, message.size()), message);
    EXPECT_EQ(headless().keys_left(), 0u);
    EXPECT_TRUE(snapshot() == before);
    EXPECT_EQ(window_depth, 0);
  }
}

}  // namespace
