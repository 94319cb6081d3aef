// The renderer drawing into a file (as xterm-256color, and linux where it
// matters): what it writes, how little for small changes, and the styles.
#include "platform/host/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/terminal_style.h"

namespace {

constexpr int ROWS = 25;
constexpr int COLUMNS = TerminalRenderer::COLUMNS;
constexpr const char* FILLER = ", a line of text that runs on to the right edge of the screen.";

// An 80x25 page of cells, each row with its own text.
class Page {
 public:
  Page() : cells_(ROWS * COLUMNS * 2) {
    for (int row = 0; row < ROWS; ++row) set_row(row, "Row " + std::to_string(row) + " of the page" + FILLER, 0x1E);
  }
  void set_row(int row, const std::string& text, std::uint8_t attribute) {
    for (int column = 0; column < COLUMNS; ++column) {
      char c = column < static_cast<int>(text.size()) ? text[static_cast<std::size_t>(column)] : ' ';
      set(row, column, static_cast<std::uint8_t>(c), attribute);
    }
  }
  void set(int row, int column, std::uint8_t character, std::uint8_t attribute) {
    std::size_t at = static_cast<std::size_t>(row * COLUMNS + column) * 2;
    cells_[at] = character;
    cells_[at + 1] = attribute;
  }
  // The text rows 1..23 move up one row and row 23 gets a new line.
  void scroll_text_up(const std::string& new_line) {
    for (int row = 1; row < ROWS - 2; ++row) {
      std::copy_n(&cells_[static_cast<std::size_t>((row + 1) * COLUMNS * 2)], COLUMNS * 2,
                  &cells_[static_cast<std::size_t>(row * COLUMNS * 2)]);
    }
    set_row(ROWS - 2, new_line, 0x1E);
  }
  CellGridView view(int cursor_column = 0, int cursor_row = ROWS - 1, bool cursor_visible = false) const {
    return {cells_.data(), ROWS, false, true, cursor_column, cursor_row, cursor_visible};
  }

 private:
  std::vector<std::uint8_t> cells_;
};

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("LC_ALL", "C.UTF-8", 1);
    char name[] = "/tmp/host_renderer_XXXXXX";
    output_ = mkstemp(name);
    ASSERT_GE(output_, 0);
    unlink(name);
    input_ = open("/dev/null", O_RDONLY);
    ASSERT_GE(input_, 0);
  }
  void TearDown() override {
    close(output_);
    close(input_);
  }
  // Bytes written since the last call.
  long written() {
    struct stat status {};
    fstat(output_, &status);
    long now = static_cast<long>(status.st_size);
    long delta = now - counted_;
    counted_ = now;
    return delta;
  }
  // Everything written so far.
  std::string output_text() {
    struct stat status {};
    fstat(output_, &status);
    std::string text(static_cast<std::size_t>(status.st_size), '\0');
    EXPECT_EQ(pread(output_, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    return text;
  }

  int output_ = -1;
  int input_ = -1;
  long counted_ = 0;
};

TEST_F(RendererTest, NothingIsWrittenBeforeTheFirstRender) {
  {
    TerminalRenderer renderer(output_, input_, "xterm-256color");
    EXPECT_FALSE(renderer.started());
  }
  EXPECT_EQ(written(), 0);
}

TEST_F(RendererTest, DrawsOnlyWhatChanged) {
  TerminalRenderer renderer(output_, input_, "xterm-256color");
  Page page;
  page.set(0, 0, 0xC4, 0x1E);  // a box-drawing line
  renderer.render(page.view());
  long first = written();
  EXPECT_GT(first, ROWS * COLUMNS);
  std::string text = output_text();
  EXPECT_NE(text.find("\x1b[?1049h"), std::string::npos) << "alternate screen";
  EXPECT_NE(text.find("Row 7 of the page"), std::string::npos);
  EXPECT_NE(text.find("\xe2\x94\x80"), std::string::npos) << "box drawing as Unicode";

  renderer.render(page.view());
  EXPECT_EQ(written(), 0) << "unchanged page";

  page.set(12, 40, 'X', 0x1E);
  renderer.render(page.view());
  long one_cell = written();
  EXPECT_GT(one_cell, 0);
  EXPECT_LT(one_cell, 40);

  renderer.render(page.view(10, 5, true));
  long cursor_only = written();
  EXPECT_GT(cursor_only, 0);
  EXPECT_LT(cursor_only, 40);
  renderer.render(page.view(10, 5, true));
  EXPECT_EQ(written(), 0) << "unchanged page and cursor";
}

TEST_F(RendererTest, OneLineScrollCostsAboutOneLine) {
  TerminalRenderer renderer(output_, input_, "xterm-256color");
  Page page;
  renderer.render(page.view());
  long full_page = written();
  page.scroll_text_up(std::string("A new line at the bottom of the text") + FILLER);
  renderer.render(page.view());
  long scroll = written();
  EXPECT_GT(scroll, 0);
  EXPECT_LT(scroll, full_page / 5) << "full page " << full_page;
}

TEST_F(RendererTest, SuspendAndResumeRepaintTheWholePage) {
  TerminalRenderer renderer(output_, input_, "xterm-256color");
  Page page;
  renderer.render(page.view());
  long full_page = written();
  renderer.suspend();
  EXPECT_NE(output_text().rfind("\x1b[?1049l"), std::string::npos) << "alternate screen left";
  renderer.render(page.view());  // a suspended screen is not drawn
  written();
  renderer.resume();
  EXPECT_GT(written(), full_page / 2);
  renderer.render(page.view());
  EXPECT_EQ(written(), 0);
  renderer.close();
  renderer.render(page.view());
  EXPECT_GT(written(), 0);  // endwin's bytes only
  renderer.render(page.view());
  EXPECT_EQ(written(), 0) << "closed for good";
}

// Leaving a terminal without an alternate screen blanks it; one with it
// gets its own screen back untouched.
TEST_F(RendererTest, LeavingBlanksOnlyATerminalWithoutAnAlternateScreen) {
  const std::string clear = "\x1b[H\x1b[J";
  for (const char* term : {"linux", "xterm-256color"}) {
    SCOPED_TRACE(term);
    ASSERT_EQ(ftruncate(output_, 0), 0);
    ASSERT_EQ(lseek(output_, 0, SEEK_SET), 0);
    {
      TerminalRenderer renderer(output_, input_, term);
      renderer.render(Page().view());
    }
    const std::string text = output_text();
    if (std::string(term) == "linux") {
      EXPECT_TRUE(text.ends_with(clear));
    } else {
      const std::size_t left = text.rfind("\x1b[?1049l");
      ASSERT_NE(left, std::string::npos);
      EXPECT_EQ(text.find(clear, left), std::string::npos);
    }
  }
}

// A program run begins on the normal screen, cleared, with what was
// written before it as plain text and the cursor after it.
TEST_F(RendererTest, AProgramRunStartsOnTheClearedNormalScreenWithTheTextBeforeIt) {
  TerminalRenderer renderer(output_, input_, "xterm-256color");
  Page page;
  for (int row = 0; row < ROWS; ++row) page.set_row(row, "", 0x07);
  page.set_row(0, "Executing PROBE", 0x07);
  page.set_row(5, "below the cursor", 0x07);
  renderer.render(page.view(0, 1, true));
  renderer.suspend_showing_picture();
  const std::string sgr0 = "\x1b(B\x1b[m";
  const std::string clear = "\x1b[H\x1b[2J";
  const std::string text = output_text();
  const std::size_t left = text.rfind("\x1b[?1049l");
  ASSERT_NE(left, std::string::npos) << "the alternate screen is left";
  EXPECT_TRUE(text.ends_with(sgr0 + clear + "Executing PROBE\r\n\x1b[2;1H"))
      << "then cleared, the rows down to the cursor's, the cursor after them";
  EXPECT_LT(left, text.rfind(clear));
}

// After the run only what changes is drawn, over the program's output;
// the cursor hidden as the view has it, and nothing again for no change.
TEST_F(RendererTest, AfterARunOnlyChangedCellsAreDrawnOverTheProgramsOutput) {
  TerminalRenderer renderer(output_, input_, "xterm-256color");
  Page page;
  renderer.render(page.view());
  renderer.suspend_showing_picture();
  written();
  page.set(ROWS - 1, 30, 'P', 0x0E);
  renderer.render_over_program(page.view());
  std::string text = output_text().substr(static_cast<std::size_t>(counted_));
  // From attributes not known: plain joined with yellow on black (93;40),
  // then the terminal's own colours back (39;49) and the cursor hidden.
  EXPECT_EQ(text, "\x1b[25;31H\x1b(B\x1b[0;93;40mP\x1b[39;49m\x1b[?25l");
  written();
  renderer.render_over_program(page.view());
  EXPECT_EQ(written(), 0);
  renderer.render(page.view());
  EXPECT_EQ(written(), 0) << "the alternate screen waits for resume";
  renderer.close();
  std::string closing = output_text().substr(static_cast<std::size_t>(counted_));
  EXPECT_EQ(closing.find("\x1b[H\x1b[2J"), std::string::npos) << "the program's screen stays as it was left";
  EXPECT_NE(closing.find("\x1b[?25h"), std::string::npos) << "the cursor is shown again";
}

// Quitting after a run leaves the normal screen blank, as the viewer
// leaves its own, rather than with the run's output under the prompt.
TEST_F(RendererTest, QuittingAfterARunLeavesTheNormalScreenBlank) {
  TerminalRenderer renderer(output_, input_, "xterm-256color");
  Page page;
  renderer.render(page.view());
  renderer.suspend_showing_picture();
  renderer.resume();
  renderer.close();
  const std::string text = output_text();
  const std::size_t left = text.rfind("\x1b[?1049l");
  ASSERT_NE(left, std::string::npos);
  EXPECT_TRUE(text.ends_with("\x1b[H\x1b[2J"));
}

TEST_F(RendererTest, MoreRowsThanTheTerminalShowTheTopRows) {
  TerminalRenderer renderer(output_, input_, "xterm-256color", 10);
  Page page;
  page.set_row(20, "Hidden row", 0x07);
  renderer.render(page.view(0, 20, true));
  std::string text = output_text();
  EXPECT_NE(text.find("Row 9 of the page"), std::string::npos);
  EXPECT_EQ(text.find("Row 10 of the page"), std::string::npos);
  page.set_row(20, "Still hidden", 0x07);
  written();
  renderer.render(page.view(0, 20, true));
  EXPECT_EQ(written(), 0);
}

TEST_F(RendererTest, AsciiStandInsWithoutUnicodeLocale) {
  setenv("LC_ALL", "C", 1);
  TerminalRenderer renderer(output_, input_, "xterm-256color");
  Page page;
  page.set(0, 0, 0xC4, 0x1E);
  renderer.render(page.view());
  written();
  std::string text = output_text();
  EXPECT_EQ(text.find("\xe2\x94\x80"), std::string::npos);
  EXPECT_NE(text.find("-ow 0 of"), std::string::npos) << "the line drawn as -";
}

// Colours go out as one sequence a change, and only when they change: PC
// light grey on black is 37;40 and yellow on blue 93;44 (bright yellow is
// terminal colour 11, blue is 4). A later cell in colours already in force
// costs its move and its character alone.
TEST_F(RendererTest, ColoursGoOutOnceAChangeAsOneSequence) {
  TerminalRenderer renderer(output_, input_, "xterm-256color");
  Page page;
  for (int row = 0; row < ROWS; ++row) page.set_row(row, "Row " + std::to_string(row), 0x07);
  for (int column = 10; column < 13; ++column) page.set(5, column, 'y', 0x1E);
  renderer.render(page.view());
  const std::string text = output_text();
  auto count = [&](const std::string& what) {
    std::size_t found = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++found;
    return found;
  };
  EXPECT_EQ(count("\x1b[37;40m"), 2u) << "at the start and after the yellow run";
  EXPECT_EQ(count("\x1b[93;44m"), 1u);
  EXPECT_EQ(count("\x1b[37m"), 0u) << "no colour on its own";
  written();
  page.set(12, 40, 'X', 0x07);
  renderer.render(page.view());
  EXPECT_EQ(output_text().substr(text.size()), "\x1b[13;41HX");
}

// A line move scrolls the text rows inside a region set once and kept;
// no update ends by resetting the attributes.
TEST_F(RendererTest, TheScrollRegionStaysSetAndNothingIsResetAfterAnUpdate) {
  TerminalRenderer renderer(output_, input_, "xterm-256color");
  Page page;
  renderer.render(page.view());
  std::size_t before = output_text().size();
  const std::string line = "A new line at the bottom of the text";
  page.scroll_text_up(line);
  renderer.render(page.view());
  std::string first = output_text().substr(before);
  EXPECT_NE(first.find("\x1b[2;24r"), std::string::npos) << "the text rows' region";
  before += first.size();
  page.scroll_text_up(line + " again");
  renderer.render(page.view());
  std::string second = output_text().substr(before);
  EXPECT_EQ(second.find("\x1b[2;24r"), std::string::npos) << "the region is still set";
  // No region set at all: no ESC [ digits ; digits r.
  for (std::size_t at = second.find("\x1b["); at != std::string::npos; at = second.find("\x1b[", at + 1)) {
    std::size_t end = second.find_first_not_of("0123456789;", at + 2);
    EXPECT_FALSE(end != std::string::npos && second[end] == 'r') << second.substr(at, end - at + 1);
  }
  EXPECT_EQ(second.find("\x1b[m"), std::string::npos);
  EXPECT_EQ(second.find("\x1b(B"), std::string::npos);
  EXPECT_EQ(std::count(second.begin(), second.end(), '\n'), 1) << "one line feed scrolls";
  EXPECT_LE(second.size(), line.size() + 6 + 30) << second;
}

// Capability strings go through the padding rules: no terminal type is
// ever sent a literal "$<..>", neither drawing nor leaving nor in the
// bytes a signal handler would write.
TEST_F(RendererTest, PaddingMarksNeverReachTheTerminal) {
  for (const char* term : {"vt100", "xterm-256color", "linux", "screen", "tmux-256color"}) {
    SCOPED_TRACE(term);
    ASSERT_EQ(ftruncate(output_, 0), 0);
    ASSERT_EQ(lseek(output_, 0, SEEK_SET), 0);
    {
      TerminalRenderer renderer(output_, input_, term);
      Page page;
      renderer.render(page.view());
      EXPECT_FALSE(renderer.emergency_reset().empty());
      EXPECT_EQ(renderer.emergency_reset().find("$<"), std::string::npos);
      page.scroll_text_up("one more line");
      renderer.render(page.view(3, 4, true));
      renderer.bell();
      renderer.suspend();
      renderer.resume();
    }
    EXPECT_EQ(output_text().find("$<"), std::string::npos);
  }
}

struct StyleCase {
  std::uint8_t attribute;
  AttributeMode mode;
  TerminalStyle style;
};

TEST(TerminalStyleTest, AttributesByMode) {
  const AttributeMode colour16{false, true, 256};
  const AttributeMode colour16_bright{false, false, 256};
  const AttributeMode colour8{false, true, 8};
  const AttributeMode colour8_bright{false, false, 8};
  const AttributeMode no_colours{false, false, 0};
  const AttributeMode mono{true, true, 256};
  const AttributeMode mono_steady{true, false, 256};
  const TerminalStyle invisible{-1, -1, false, false, false, false, true};
  const StyleCase cases[] = {
      // foreground, background (terminal numbers: red 1, blue 4), bold, blink, underline, reverse, invisible
      {0x07, colour16, {7, 0, false, false, false, false, false}},
      {0x1F, colour16, {15, 4, false, false, false, false, false}},
      {0x4E, colour16, {11, 1, false, false, false, false, false}},
      {0x9E, colour16, {11, 4, false, true, false, false, false}},
      {0x9E, colour16_bright, {11, 12, false, false, false, false, false}},
      {0x9E, colour8, {3, 4, true, true, false, false, false}},
      {0x9E, colour8_bright, {3, 4, true, false, false, false, false}},
      {0x3C, colour8, {1, 6, true, false, false, false, false}},
      // Eight colours: a bright background that would hide the text.
      {0x80, colour8_bright, {0, 7, false, false, false, false, false}},
      {0xF7, colour8_bright, {7, 0, false, false, false, false, false}},
      {0x94, colour8_bright, {1, 4, false, false, false, false, false}},
      {0x80, colour8, {0, 0, false, true, false, false, false}},  // blinking black on black, as on the PC
      // No colours: reverse only where the background is the lighter.
      {0x1E, no_colours, {-1, -1, true, false, false, false, false}},  // yellow on blue: a page
      {0x30, no_colours, {-1, -1, false, false, false, true, false}},  // black on cyan: a bar
      {0x70, no_colours, {-1, -1, false, false, false, true, false}},
      {0x07, no_colours, {-1, -1, false, false, false, false, false}},
      {0x07, mono, {-1, -1, false, false, false, false, false}},
      {0x0F, mono, {-1, -1, true, false, false, false, false}},
      {0x01, mono, {-1, -1, false, false, true, false, false}},
      {0x09, mono, {-1, -1, true, false, true, false, false}},
      {0x70, mono, {-1, -1, false, false, false, true, false}},
      {0x78, mono, {-1, -1, true, false, false, true, false}},
      {0xF0, mono, {-1, -1, false, true, false, true, false}},
      {0x87, mono, {-1, -1, false, true, false, false, false}},
      {0x87, mono_steady, {-1, -1, false, false, false, false, false}},
      {0x00, mono, invisible},
      {0x08, mono, invisible},
      {0x80, mono, invisible},
      {0x88, mono, invisible},
  };
  for (const StyleCase& c : cases) {
    EXPECT_EQ(style_for_attribute(c.attribute, c.mode), c.style)
        << std::hex << int{c.attribute} << " mono " << c.mode.monochrome << " blink " << c.mode.blink << " colours "
        << std::dec << c.mode.colours;
  }
}

}  // namespace
