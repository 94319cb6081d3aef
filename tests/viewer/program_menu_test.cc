// Program lines and the program menu: the tag split into name and
// parameters, the bar and its keys, the one line run at once, and the
// screens of a run: "Executing", the return prompt over the program's
// output, the failure messages, and the page as it was afterwards. The
// swapped run itself stands in through the launcher's routine pointers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/video.h"
#include "launcher/launcher_modules.h"
#include "launcher/run_program.h"
#include "platform/text_io.h"
#include "platform/video_bios.h"
#include "tests/support/pc_test.h"
#include "tests/support/viewer_fixture.h"
#include "viewer/book/book_data.h"
#include "viewer/program_menu.h"
#include "viewer/screen.h"
#include "viewer/viewer_state.h"

namespace {

struct SplitCase {
  const char* line;
  const char* name;
  const char* parameters;
  bool fits;
};

TEST(SplitExecTag, GivesTheUpperCasedNameAndTheParameters) {
  const std::string eighty(80, 'p');
  const std::string line_80 = "[X:prog " + eighty + "]";
  const std::string line_81 = "[X:prog " + eighty + "q]";
  const SplitCase cases[] = {
      {"[X:  prog.exe /a b ]visible", "PROG.EXE", "/a b ", true},
      {"[X:prog]", "PROG", "", true},
      {"[X:a:\\tools\\prog.com  -x]", "A:\\TOOLS\\PROG.COM", "-x", true},
      {"[X:prog   ]text", "PROG", "", true},
      {"[X:]text", "", "", true},
      {"[X:    ]text", "", "", true},
      {"[X:", "", "", true},
      {"[X:prog a]b]", "PROG", "a", true},  // the first "]" closes the tag
      {"[X:prog to the end", "PROG", "to the end", true},
      {"[X:Mix\x82z $HOME ; $(id)]", "MIX\x82Z", "$HOME ; $(id)", true},  // a..z only
      {line_80.c_str(), "PROG", eighty.c_str(), true},
      {line_81.c_str(), "PROG", "", false},  // never cut
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.line);
    String line(c.line);
    ExecParameters parameters("stale");
    EXPECT_EQ(split_exec_tag(line, parameters), c.fits);
    EXPECT_EQ(line, c.name);
    EXPECT_EQ(parameters, c.parameters);
  }
}

// What the stand-in for the swapped run saw and does.
struct RunRecord {
  int runs = 0;
  std::string path;
  std::string tail;
  std::string first_row;  // the screen when the program started
  Word result = 0;
  std::string output;  // what the program writes on the screen
};
RunRecord record;

// The reader's directory (drive A:) holds the programs the lines name.
class ProgramMenuTest : public testing::Test {
 protected:
  void SetUp() override {
    old_directory_ = std::filesystem::current_path();
    char pattern[] = "/tmp/program-menu-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    std::filesystem::current_path(directory_);
    for (const char* name : {"probe.com", "other.com"}) std::ofstream(directory_ / name) << "#!/bin/sh\n";
  }
  void TearDown() override {
    std::filesystem::current_path(old_directory_);
    std::filesystem::remove_all(directory_);
  }

  // The viewer started on the book, the launcher wired to the stand-in.
  HeadlessFrontEnd& start(const std::vector<Byte>& book, Adapter adapter = Adapter::vga) {
    HeadlessFrontEnd& front = started_viewer(book, {.adapter = adapter, .rows = 25, .parameters = {}});
    reset_launcher_modules();
    record = {};
    prepare_swap_proc = [](FarPointer, const String&) { return true; };
    exec_swap_proc = [](const String& path, const String& tail) -> Word {
      ++record.runs;
      record.path = path.str();
      record.tail = tail.str();
      record.first_row = trimmed_row(1);
      text_write_string(console_output, record.output);
      return record.result;
    };
    release_swap_proc = [] {};
    return front;
  }

 private:
  std::filesystem::path old_directory_;
  std::filesystem::path directory_;
};

// Program lines at 3, 7 and 12 of 30; a screen-only line and a lower-case
// tag between them are no program lines.
std::vector<Byte> program_book() {
  BookBuilder builder;
  builder.set_title("Programs");
  for (int n = 1; n <= 30; ++n) {
    if (n == 3)
      builder.add_line("[X:probe.com one]Probe one");
    else if (n == 5)
      builder.add_line("-C-[X:probe.com five]");
    else if (n == 7)
      builder.add_line("[X:  probe.com  two  ]Probe two");
    else if (n == 9)
      builder.add_line("[x:probe.com nine]");
    else if (n == 12)
      builder.add_line("[X:other.com]Other");
    else
      builder.add_line("line " + std::to_string(n));
  }
  return build_book(builder);
}

struct MenuKeyCase {
  const char* name;
  std::vector<PcKey> keys;
  const char* tail;  // the line run, by its parameters; nullptr: none
};

// The bar starts on the topmost program line and wraps both ways; the keys
// are upper-cased before they are tested.
TEST_F(ProgramMenuTest, KeysMoveTheBarAndChooseOrCancel) {
  const PcKey down = extended(0x50), up = extended(0x48), left = extended(0x4B), right = extended(0x4D);
  const MenuKeyCase cases[] = {
      {"Enter", {plain(13)}, "one"},
      {"Down Enter", {down, plain(13)}, "two  "},
      {"Right X", {right, plain('X')}, "two  "},
      {"Down twice, x", {down, down, plain('x')}, ""},
      {"Down wraps to the top", {down, down, down, plain(13)}, "one"},
      {"Up wraps to the bottom", {up, plain(13)}, ""},
      {"Left", {left, plain(13)}, ""},
      {"Alt+F1 as Up", {extended(0x68), plain(13)}, ""},
      {"Alt+F4 as Left", {extended(0x6B), plain(13)}, ""},
      {"Alt+F6 as Right", {extended(0x6D), plain(13)}, "two  "},
      {"Alt+F9 as Down", {extended(0x70), plain(13)}, "two  "},
      {"other keys do nothing", {extended(0x51), plain('a'), plain(' '), plain(13)}, "one"},
      {"Esc", {plain(27)}, nullptr},
      {"Shift+F5", {extended(0x58)}, nullptr},
      {"Alt+1", {extended(0x78)}, nullptr},
      {"an extended 13", {extended(0x0D)}, nullptr},
      {"Down then Esc", {down, plain(27)}, nullptr},
  };
  for (const MenuKeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessFrontEnd& front = start(program_book());
    push_keys(c.keys);
    if (c.tail) push_keys({plain('k')});  // the key after the run
    program_menu();
    EXPECT_EQ(front.keys_left(), 0u);
    EXPECT_EQ(record.runs, c.tail ? 1 : 0);
    if (c.tail) {
      EXPECT_EQ(record.tail, c.tail);
      EXPECT_EQ(record.path, std::string(c.tail).empty() ? "OTHER.COM" : "PROBE.COM");
    }
    EXPECT_EQ(trimmed_row(4), "Probe one") << "the page is drawn again without the bar";
    EXPECT_EQ(attribute_map(4).substr(0, 9), ".........");
    EXPECT_EQ(cells(25, 1, 3), " L:") << "the key-help bar is back";
  }
}

struct BarCase {
  Adapter adapter;
  std::vector<PcKey> keys;
  Byte bar_row;
  Byte help_attr;
  Byte bar_attr;
};

// The help line over the last row, the bar over a whole row in its colours
// with the row's characters kept; the row it leaves loses it.
TEST_F(ProgramMenuTest, TheBarAndTheHelpLine) {
  const BarCase cases[] = {
      {Adapter::vga, {}, 4, 0x4E, 0x30},
      {Adapter::vga, {extended(0x50)}, 8, 0x4E, 0x30},
      {Adapter::vga, {extended(0x48)}, 13, 0x4E, 0x30},
      {Adapter::mono, {extended(0x50)}, 8, 0x70, 0x70},
  };
  for (const BarCase& c : cases) {
    SCOPED_TRACE(adapter_name(c.adapter) + " bar on row " + std::to_string(c.bar_row));
    start(program_book(), c.adapter);
    when_waiting(
        [&] {
          EXPECT_EQ(screen_row(25), PROGRAM_MENU_HELP);
          EXPECT_EQ(screen_attributes(25, 25), hex_cells(c.help_attr, 80) + "\n");
          EXPECT_EQ(screen_attributes(c.bar_row, c.bar_row), hex_cells(c.bar_attr, 80) + "\n");
          std::string expected = c.bar_row == 4 ? "Probe one" : c.bar_row == 8 ? "Probe two" : "Other";
          EXPECT_EQ(trimmed_row(c.bar_row), expected);
          for (Byte row : {Byte{4}, Byte{8}, Byte{13}})
            if (row != c.bar_row) {
              EXPECT_EQ(cell_attribute(1, row), text_attr) << "row " << int(row);
            }
        },
        {plain(27)});
    push_keys(c.keys);
    program_menu();
    EXPECT_EQ(record.runs, 0);
  }
}

// Shown line numbers past the book's end take part in the stepping.
TEST_F(ProgramMenuTest, TheBarWrapsOverRowsPastTheBooksEnd) {
  BookBuilder builder;
  builder.set_title("Short");
  for (int n = 1; n <= 10; ++n)
    builder.add_line(n == 2 ? "[X:probe.com a]" : n == 9 ? "[X:probe.com b]" : "line " + std::to_string(n));
  start(build_book(builder));
  push_keys({extended(0x50), extended(0x50), plain(13), plain('k')});
  program_menu();
  EXPECT_EQ(record.tail, "a");
  start(build_book(builder));
  push_keys({extended(0x48), plain(13), plain('k')});
  program_menu();
  EXPECT_EQ(record.tail, "b");
}

TEST_F(ProgramMenuTest, NoProgramLineOnTheScreenRunsNothingAndRedraws) {
  HeadlessFrontEnd& front = start(numbered_book(40));
  set_view(20);
  write_cells(1, 25, 0x00, "scribble");
  write_cells(1, 2, 0x00, "scribble");
  push_keys({plain('k')});
  program_menu();
  EXPECT_EQ(record.runs, 0);
  EXPECT_EQ(front.keys_left(), 1u);
  EXPECT_EQ(trimmed_row(2), "line 20");
  EXPECT_EQ(cells(25, 1, 3), " L:");
}

// One program line on the screen runs at once: no bar, no menu key.
TEST_F(ProgramMenuTest, TheOnlyProgramLineRunsAtOnce) {
  HeadlessFrontEnd& front = start(program_book());
  set_view(8);  // line 12 is the only program line from line 8 on
  push_keys({plain('k')});
  program_menu();
  EXPECT_EQ(record.runs, 1);
  EXPECT_EQ(record.path, "OTHER.COM");
  EXPECT_EQ(front.keys_left(), 0u);
  EXPECT_EQ(top_line, 8);
}

// "Executing NAME" on a cleared screen, the program's output under it and
// the prompt on the last row over it; then the view as it was.
TEST_F(ProgramMenuTest, ARunShowsItsOutputWithTheReturnPrompt) {
  start(program_book());
  set_view(2, 8);
  draw_text_page();
  std::string page_before = screen_text(2, 24);
  record.output = "probe says hello\r\n";
  bool looked = false;
  when_waiting(
      [&] {
        looked = true;
        EXPECT_EQ(trimmed_row(1), "Executing OTHER.COM");
        EXPECT_EQ(trimmed_row(2), "probe says hello");
        std::string prompt = "Press any key to return to text viewer";
        std::string row = screen_row(25);
        EXPECT_EQ(row.substr(21, prompt.size()), prompt);
        EXPECT_EQ(cell_attribute(22, 25), 0x0E);
        EXPECT_FALSE(cursor_visible());
      },
      {plain('k')});
  push_keys({extended(0x50), extended(0x50), plain(13)});
  program_menu();
  EXPECT_TRUE(looked);
  EXPECT_EQ(record.first_row, "Executing OTHER.COM");
  EXPECT_EQ(top_line, 2);
  EXPECT_EQ(horizontal_offset, 8);
  EXPECT_EQ(screen_text(2, 24), page_before);
  EXPECT_EQ(answer_key, 'k');
}

struct FailureCase {
  const char* name;
  Word result;
  const char* tag;
  int runs;
  std::vector<std::pair<Byte, std::string>> rows;
};

// Each failure: a blank screen with the centred yellow lines, then a key.
TEST_F(ProgramMenuTest, FailuresAreReportedOnABlankScreen) {
  const std::string long_parameters(81, 'p');
  const std::string long_tag = "[X:probe.com " + long_parameters + "]";
  const FailureCase cases[] = {
      {"not found", 2, "[X:probe.com]", 1, {{10, "PROBE.COM not found.  Press any key."}}},
      {"no such file", 0, "[X:missing.com]", 0, {{10, "MISSING.COM not found.  Press any key."}}},
      {"not enough memory",
       8,
       "[X:probe.com]",
       1,
       {{10, "Not enough memory to run program."},
        {11, "Consider increasing the availability of"},
        {12, "either EMS memory or disk space on current drive."},
        {13, "Press any key."}}},
      {"another DOS error", 5, "[X:probe.com]", 1, {{10, "Cannot execute PROBE.COM   Press any key."}}},
      {"swap-out failed", 1, "[X:probe.com]", 1, {{10, "Cannot execute PROBE.COM   Press any key."}}},
      {"parameters too long", 0, long_tag.c_str(), 0, {{10, "Cannot execute PROBE.COM   Press any key."}}},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    BookBuilder builder;
    builder.set_title("One");
    builder.add_line(c.tag);
    builder.add_line("after");
    start(build_book(builder));
    record.result = c.result;
    bool looked = false;
    when_waiting(
        [&] {
          looked = true;
          for (Byte row = 1; row <= 25; ++row) {
            std::string expected;
            for (const auto& [r, text] : c.rows)
              if (r == row) expected = std::string((80 - text.size()) / 2, ' ') + text;
            EXPECT_EQ(trimmed_row(row), expected) << "row " << int(row);
          }
          EXPECT_EQ(cell_attribute(40, 10), 0x0E);
          EXPECT_EQ(cell_attribute(1, 1), 0x07);
        },
        {plain('k')});
    program_menu();
    EXPECT_TRUE(looked);
    EXPECT_EQ(record.runs, c.runs) << "a line that cannot be passed whole runs nothing";
    EXPECT_EQ(trimmed_row(3), "after");
  }
}

}  // namespace
