// The too-small notice: which sizes get it, its cells as the renderer gets
// them, and the size read from a pseudo-terminal.
#include "platform/terminal/size_notice.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <string>

namespace {

// A picture of 25 rows of 'x' in attribute 1Eh with the cursor shown.
struct Picture {
  std::string cells = std::string(25 * 160, '\0');
  ScreenView view;
  Picture() {
    for (std::size_t i = 0; i < cells.size(); i += 2) {
      cells[i] = 'x';
      cells[i + 1] = '\x1e';
    }
    view.cells = reinterpret_cast<const Byte*>(cells.data());
    view.cursor_column = 3;
    view.cursor_row = 4;
  }
};

TEST(SizeNotice, OnlyTerminalsBelow80x3GetIt) {
  const struct {
    int rows, columns;
    bool notice;
  } cases[] = {{25, 80, false}, {3, 80, false}, {60, 200, false}, {2, 80, true},
               {1, 120, true},  {24, 79, true}, {24, 60, true},   {1, 1, true}};
  for (const auto& c : cases) {
    Picture picture;
    SizeNotice notice;
    ScreenView shown = notice.fit(picture.view, TerminalSize{c.rows, c.columns});
    EXPECT_EQ(shown.cells != picture.view.cells, c.notice) << c.columns << "x" << c.rows;
  }
}

TEST(SizeNotice, AnUnknownSizeShowsThePicture) {
  Picture picture;
  SizeNotice notice;
  EXPECT_EQ(notice.fit(picture.view, std::nullopt).cells, picture.view.cells);
}

// One row: the text from column 1 in 07h, blanks in 07h to column 80, no cursor.
TEST(SizeNotice, CellsOfTheNotice) {
  Picture picture;
  SizeNotice notice;
  ScreenView shown = notice.fit(picture.view, TerminalSize{24, 60});
  EXPECT_EQ(shown.rows, 1);
  EXPECT_FALSE(shown.cursor_visible);
  std::string expected;
  const std::string text = "Terminal too small (60x24): needs 80x3";
  for (int column = 0; column < 80; ++column) {
    expected += column < static_cast<int>(text.size()) ? text[static_cast<std::size_t>(column)] : ' ';
    expected += '\x07';
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(shown.cells), 160), expected);
  EXPECT_EQ(size_notice_text({2, 132}), "Terminal too small (132x2): needs 80x3");
}

TEST(SizeNotice, SizeOfAPseudoTerminal) {
  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = 2;
  size.ws_col = 90;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  std::optional<TerminalSize> read = terminal_size_of(slave);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->rows, 2);
  EXPECT_EQ(read->columns, 90);
  close(slave);
  close(master);
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  EXPECT_FALSE(terminal_size_of(pipe_ends[1]).has_value());
  close(pipe_ends[0]);
  close(pipe_ends[1]);
}

}  // namespace
