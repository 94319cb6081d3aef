// The output range question and Send to file: the range each answer
// gives, the file's bytes (compared with bytes written out here from the
// file format), the overwrite question, names that cannot be created,
// failed writes, Esc during the writing, and that no I/O error is left
// waiting for a later command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keyboard.h"
#include "platform/text_io.h"
#include "platform/video_bios.h"
#include "tests/support/pc_test.h"
#include "tests/support/temp_dir.h"
#include "tests/support/viewer_fixture.h"
#include "viewer/book/book_data.h"
#include "viewer/command_loop.h"
#include "viewer/send_file.h"
#include "viewer/viewer_state.h"

namespace {

// These four bytes are expected ahead of the first line in the files compared below, so a range
// with nothing to write still gives a file of four bytes.
const std::string FILE_START = "\r\n\r\n";
// The S near the end is the answer that Enter stands for. The blank after it counts too: the
// cursor test works back from the length of this string.
const std::string RANGE_QUESTION = " <W>hole manuscript, <S>ection only, or s<C>reen only ? (or Esc) S ";
const std::string OVERWRITE_QUESTION = " File already exists, Overwrite? (Y/N) Y ";

// A book of these lines (as the line access gives them), stored unpacked.
std::vector<Byte> book_of(const std::vector<std::string>& lines, int margin = 0) {
  BookBuilder builder;
  builder.set_title("Output");
  builder.set_margin(margin);
  builder.set_packing(Packing::never);
  for (const std::string& line : lines) builder.add_line(line);
  return build_book(builder);
}

// "line 1" .. "line 100" in sections from lines 1, 31 and 61; one title,
// so that the viewer opens on the text.
std::vector<Byte> three_part_book() {
  BookBuilder builder;
  builder.set_title("Parts");
  builder.start_section("Part one");
  for (int n = 1; n <= 100; ++n) {
    if (n == 31 || n == 61) builder.start_untitled_section();
    builder.add_line("line " + std::to_string(n));
  }
  return build_book(builder);
}

// Joins key scripts. The left side is taken by value and extended, so neither argument of the
// caller changes.
std::vector<PcKey> operator+(std::vector<PcKey> a, const std::vector<PcKey>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The range answer, the name typed and confirmed, then the keys after.
std::vector<PcKey> keys_for(PcKey range, const char* name, const std::vector<PcKey>& after = {}) {
  // The single range key is wrapped in a vector because the operator above joins vectors and a
  // PcKey does not convert to one.
  return std::vector<PcKey>{range} + typed(name) + std::vector<PcKey>{plain(13)} + after;
}

// T with these keys; every key is used and nothing is left waiting.
void send_with(const std::vector<PcKey>& keys) {
  push_keys(keys);
  send_to_file();
  // A key left over means that a question the script answers was not asked, so this also checks
  // which prompts appear.
  EXPECT_EQ(headless().keys_left(), 0u);
  EXPECT_FALSE(io_error_waiting()) << "an I/O error was left for a later command";
}

// Prompts and messages are written from column 1 of this row, so a leftover would spoil the " L: "
// there. The uniform attribute map shows that no cell kept a prompt's colour.
void expect_key_help_bar() {
  EXPECT_EQ(cells(25, 1, 4), " L: ");
  EXPECT_EQ(cells(25, 73, 8), " <Q>uit ");
  EXPECT_EQ(attribute_map(25), std::string(80, 'B'));
}

// Lines are counted from 1, and first and last both belong to the range.
struct RangeCase {
  const char* name;
  bool sections;  // 100 lines in sections from 1, 31 and 61; else no section starts
  int top;
  std::vector<PcKey> keys;
  Word first;
  Word last;
};

TEST(OutputRange, EachAnswerGivesItsRange) {
  const RangeCase cases[] = {
      {"W: the whole book", true, 40, {plain('W')}, 1, 100},
      {"S: the section of the top line", true, 40, {plain('S')}, 31, 60},
      {"Enter counts as S", true, 40, {plain(13)}, 31, 60},
      {"a lower-case letter answers", true, 70, {plain('s')}, 61, 100},
      {"the top line on a section's first line", true, 31, {plain('s')}, 31, 60},
      {"C: the lines on the screen", true, 40, {plain('C')}, 40, 62},
      {"C on the last page stops at the last line", true, 90, {plain('c')}, 90, 100},
      {"extended keys and other letters are dropped", true, 40, {extended('W'), plain('X'), plain('w')}, 1, 100},
      {"S without section starts is the whole book", false, 40, {plain('S')}, 1, 100},
      {"Enter without section starts is the whole book", false, 40, {plain(13)}, 1, 100},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    started_viewer(c.sections ? three_part_book() : numbered_book(100));
    set_view(c.top);
    push_keys(c.keys);
    ask_output_range();
    // Zero means that an answer was given; Esc leaves 27 here, as the next test shows.
    EXPECT_EQ(prompt_exit_key, 0);
    EXPECT_EQ(range_first, c.first);
    EXPECT_EQ(range_last, c.last);
    EXPECT_EQ(headless().keys_left(), 0u);
    expect_key_help_bar();
    EXPECT_FALSE(cursor_visible());
  }
}

TEST(OutputRange, EscLeavesTheRangeAsItWas) {
  started_viewer(numbered_book(100));
  // No answer gives 7 to 9 in this book: W and S give 1 to 100, and C gives a page of 23 lines or
  // one that ends at 100. Finding the two values afterwards shows that Esc wrote neither.
  range_first = 7;
  range_last = 9;
  push_keys({plain(27)});
  ask_output_range();
  EXPECT_EQ(prompt_exit_key, 27);
  EXPECT_EQ(range_first, 7);
  EXPECT_EQ(range_last, 9);
  expect_key_help_bar();
}

TEST(OutputRange, TheQuestionStandsOnABlankRowWithTheCursorOnTheS) {
  started_viewer(numbered_book(100));
  std::string row, attributes;
  Byte cursor_x = 0;
  bool shown = false;
  // The lambda runs once the scripted keys are used up and the question is waiting, and the keys
  // given with it then answer. The row has to be read at that moment, because the key help bar is
  // back when ask_output_range returns.
  when_waiting(
      [&] {
        row = cells(25, 1, 80);
        attributes = screen_attributes(25, 25);
        cursor_x = video_state().cursor_column[0];
        shown = cursor_visible();
      },
      {plain('w')});
  ask_output_range();
  // The question blanks the rest of the row, unlike the banner and the error messages, which leave
  // what stood to their right.
  std::string expected = RANGE_QUESTION + std::string(80 - RANGE_QUESTION.size(), ' ');
  EXPECT_EQ(row, expected);
  EXPECT_EQ(attributes, hex_cells(prompt_attr, 80) + "\n");
  // cursor_column counts from 0. The question is 67 characters long with a blank at the end, so
  // the S is in column 66 and the cursor is stored as 65.
  EXPECT_EQ(cursor_x + 1, static_cast<int>(RANGE_QUESTION.size()) - 1) << "on the final S";
  EXPECT_TRUE(shown);
}

// The margin is written as that many blanks before each line sent, an empty line included.
struct FileCase {
  const char* name;
  std::vector<std::string> lines;
  int margin;
  int top;
  PcKey range;
  std::string bytes;  // written out by hand from the file format
};

// The literals with switch codes are split after an escape such as \x06 because a hex escape takes
// in all hex digits that follow: "\x06b" would be the one character 0x6B.
TEST(SendToFile, TheFileHoldsTheRangeAsTheFormatSays) {
  // clang-format off
  const std::string tab_line = std::string("A\x06" "b\x05" "c~\td");
  // clang-format on
  const std::string long_line = std::string(200, 'a') + std::string(50, 'b');
  // Opening switches come out as < and closing ones as >. In the first case the ~ and the tab
  // between c and d together become 8 blanks. In the last, 10 blanks of margin and 200 a's leave
  // room for 45 of the 50 b's within 255 characters, and the line end is added after the cut, not
  // counted in it.
  const FileCase cases[] = {
      {"highlights, a page mark and a tab after a margin of 2",
       {tab_line},
       2,
       1,
       plain('W'),
       FILE_START + "\x20\x20\x41\x3C\x62\x3E\x63" + std::string(8, '\x20') + "\x64\x0D\x0A"},
      {"every highlight switch",
       {"\x03u\x04\x10i\x11\x06"
        "b\x05"},
       0,
       1,
       plain('W'),
       FILE_START + "<u><i><b>\r\n"},
      {"a form feed is a blank, box drawing stays",
       {"x\x0Cy", "\xDA\xC4\xBF\xB3"},
       0,
       1,
       plain('W'),
       FILE_START + "x y\r\n\xDA\xC4\xBF\xB3\r\n"},
      {"screen-only lines leave no trace",
       {"-C-hidden", "shown", "-C-"},
       3,
       1,
       plain('W'),
       FILE_START + "   shown\r\n"},
      {"only screen-only lines: four bytes", {"-C-one", "-C-two"}, 0, 1, plain('W'), FILE_START},
      {"a program line keeps its tag", {"[X: date] the date"}, 0, 1, plain('W'), FILE_START + "[X: date] the date\r\n"},
      {"an empty line", {"", "x"}, 1, 1, plain('W'), FILE_START + " \r\n x\r\n"},
      {"a long line is cut to 255 characters with its margin",
       {long_line},
       10,
       1,
       plain('W'),
       FILE_START + std::string(10, ' ') + std::string(200, 'a') + std::string(45, 'b') + "\r\n"},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir temp;
    // The names typed are relative, so the program has to run inside the temporary directory.
    // Declared after temp, this object is destroyed before it.
    WorkingDirectory in(temp.dir());
    started_viewer(book_of(c.lines, c.margin));
    set_view(c.top);
    send_with(keys_for(c.range, "out.txt"));
    EXPECT_EQ(read_file(temp.path("out.txt")), c.bytes);
    expect_key_help_bar();
  }
}

TEST(SendToFile, ScreenAndSectionRanges) {
  std::string last_page;
  for (int n = 90; n <= 100; ++n) last_page += "line " + std::to_string(n) + "\r\n";
  std::string section;
  for (int n = 31; n <= 60; ++n) section += "line " + std::to_string(n) + "\r\n";
  TempDir temp;
  WorkingDirectory in(temp.dir());
  started_viewer(three_part_book());
  set_view(90);
  send_with(keys_for(plain('C'), "screen.txt"));
  EXPECT_EQ(read_file(temp.path("screen.txt")), FILE_START + last_page) << "the blank rows add nothing";
  set_view(45);
  send_with(keys_for(plain(13), "section.txt"));
  EXPECT_EQ(read_file(temp.path("section.txt")), FILE_START + section);
}

struct OverwriteCase {
  const char* name;
  PcKey answer;
  bool overwritten;
};

TEST(SendToFile, AnExistingFileIsOverwrittenOnlyOnYesOrEnter) {
  const OverwriteCase cases[] = {
      {"Y", plain('y'), true}, {"Enter", plain(13), true}, {"N", plain('n'), false}, {"Esc", plain(27), false}};
  for (const OverwriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir temp;
    WorkingDirectory in(temp.dir());
    write_file(temp.path("old.txt"), "old content");
    started_viewer(book_of({"new"}));
    std::string row;
    // This is set up before the keys are pushed but fires after they run out, which is at the
    // overwrite question; c.answer then replies to it.
    when_waiting([&] { row = cells(25, 1, static_cast<int>(OVERWRITE_QUESTION.size())); }, {c.answer});
    push_keys(keys_for(plain('W'), "old.txt"));
    send_to_file();
    EXPECT_EQ(row, OVERWRITE_QUESTION);
    // The new file has 9 bytes and the old content 11, so writing over the old file without
    // truncating it would leave a visible tail.
    EXPECT_EQ(read_file(temp.path("old.txt")), c.overwritten ? FILE_START + "new\r\n" : "old content");
    EXPECT_FALSE(io_error_waiting());
    expect_key_help_bar();
    EXPECT_FALSE(cursor_visible());
  }
}

TEST(SendToFile, AnErrorLeftWaitingElsewhereCannotMakeAnExistingFileLookAbsent) {
  for (Word stale : {IO_FILE_NOT_FOUND, IO_PATH_NOT_FOUND, IO_ACCESS_DENIED}) {
    SCOPED_TRACE(stale);
    TempDir temp;
    WorkingDirectory in(temp.dir());
    write_file(temp.path("old.txt"), "old content");
    started_viewer(book_of({"new"}));
    // The code is set after start-up and directly before the command, so that the check for an
    // existing file is what meets it.
    set_io_result(stale);
    // If the stale code made the file look absent, no question would come and the old content
    // would be replaced.
    send_with(keys_for(plain('W'), "old.txt", {plain('N')}));
    EXPECT_EQ(read_file(temp.path("old.txt")), "old content");
  }
}

TEST(SendToFile, ANameThatCannotBeCreatedIsReportedAndNothingIsWritten) {
  TempDir temp;
  WorkingDirectory in(temp.dir());
  started_viewer(book_of({"text"}));
  // A directory exists, so the overwrite question comes first.
  std::vector<std::string> rows;
  // Called each time the keys run out: first at the overwrite question, then at the error message.
  // The number of rows stored so far tells which one it is.
  headless().on_script_exhausted = [&] {
    rows.push_back(trimmed_row(25));
    // Enter has to be ignored by the message. If it closed the message, the Esc behind it would be
    // left over and send_with would fail.
    push_keys(rows.size() == 1 ? std::vector<PcKey>{plain('Y')} : std::vector<PcKey>{plain(13), plain(27)});
  };
  std::filesystem::create_directory(temp.path("dir"));
  send_with(keys_for(plain('W'), "dir"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].substr(0, OVERWRITE_QUESTION.size()), OVERWRITE_QUESTION);
  EXPECT_EQ(rows[1].substr(0, 34), "  Cannot create dir.  Press Esc.  ");
  EXPECT_TRUE(std::filesystem::is_directory(temp.path("dir")));
  EXPECT_TRUE(std::filesystem::is_empty(temp.path("dir")));
  expect_key_help_bar();
  EXPECT_EQ(send_file_name, "dir") << "the name is offered again";
}

TEST(SendToFile, AnEmptyNameCannotBeCreated) {
  TempDir temp;
  WorkingDirectory in(temp.dir());
  started_viewer(book_of({"text"}));
  std::string row;
  when_waiting([&] { row = cells(25, 1, 31); }, {plain(27)});
  // No overwrite question may come for an empty name: the only key still to come is the Esc meant
  // for the message.
  send_with({plain('W'), plain(13)});
  EXPECT_EQ(row, "  Cannot create .  Press Esc.  ");
  EXPECT_TRUE(std::filesystem::is_empty(temp.dir()));
  EXPECT_EQ(headless().plain_output, "") << "nothing went to the standard output";
}

// Opening a FIFO for writing normally blocks until a reader opens it. There is none here, so a
// plain open would hang the test instead of failing it.
TEST(SendToFile, AFifoIsRefusedWithoutWaitingOnIt) {
  TempDir temp;
  WorkingDirectory in(temp.dir());
  ASSERT_TRUE(make_fifo(temp.path("fifo")));
  started_viewer(book_of({"text"}));
  std::vector<std::string> rows;
  headless().on_script_exhausted = [&] {
    rows.push_back(trimmed_row(25));
    push_keys({rows.size() == 1 ? plain('Y') : plain(27)});
  };
  send_with(keys_for(plain('W'), "fifo"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].substr(0, 35), "  Cannot create fifo.  Press Esc.  ");
}

struct FullCase {
  const char* name;
  int lines;  // lines of 60 characters: 17 or more fill the buffer of 1024
};

TEST(SendToFile, AFullDiskIsAWriteErrorWhetherTheBufferFilledOrNot) {
  // A line takes 62 bytes with its line end. With the four bytes at the start, 16 lines make 996
  // bytes and 17 make 1058, past the 1024 of the buffer. Three lines make 190, so nothing reaches
  // the device before the close; 40 lines make 2484, so the error comes during the writing.
  const FullCase cases[] = {{"a Send shorter than the buffer fails at the close", 3},
                            {"a long Send fails as the buffer goes out", 40}};
  for (const FullCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir temp;
    WorkingDirectory in(temp.dir());
    // The skip returns from the whole test, not just from this case.
    if (!make_full_device(temp.path("full-disk-node"))) GTEST_SKIP() << "no device nodes may be made here";
    started_viewer(book_of(std::vector<std::string>(c.lines, std::string(60, 'x'))));
    std::string row;
    when_waiting([&] { row = cells(25, 1, 80); }, {plain(27)});
    send_with(keys_for(plain('W'), "full-disk-node", {plain('Y')}));
    // The message covers the first 33 columns. The banner puts 23 characters before the name, so
    // what still shows begins with the name's eleventh character, here the N of NODE.
    EXPECT_EQ(row.substr(0, 33), "  File write error.  Press Esc.  ");
    // The banner stands behind the message, the name in upper case.
    EXPECT_EQ(row.substr(33, 5), "NODE ") << row;
    expect_key_help_bar();
  }
}

TEST(SendToFile, TheBannerShowsTheNameInUpperCaseAndTheNameTypedIsOfferedNext) {
  TempDir temp;
  WorkingDirectory in(temp.dir());
  if (!make_full_device(temp.path("Full-Device-Node"))) GTEST_SKIP() << "no device nodes may be made here";
  started_viewer(book_of({"x"}));
  std::string row;
  when_waiting([&] { row = cells(25, 1, 80); }, {plain(27)});
  // The device node exists, so Y answers the overwrite question.
  send_with(keys_for(plain('W'), "Full-Device-Node", {plain('Y')}));
  EXPECT_EQ(row.substr(0, 33), "  File write error.  Press Esc.  ");
  EXPECT_EQ(row.substr(33, 7), "E-NODE ");
  std::string prompt_row;
  when_waiting([&] { prompt_row = cells(25, 1, 59); }, {plain(27)});
  push_keys({plain('W')});
  send_to_file();
  // The question takes 22 columns, the name 16 and blanks the other 21 of the 59 read. The name is
  // offered as it was typed, not in the banner's capitals.
  EXPECT_EQ(prompt_row, " Filename to send to: Full-Device-Node" + std::string(21, ' '));
}

TEST(SendToFile, TheBannerIsWrittenOverTheKeyHelpBar) {
  TempDir temp;
  WorkingDirectory in(temp.dir());
  // The name has to be long: this banner is 40 characters, so 7 of them show beyond the 33 of the
  // message.
  if (!make_full_device(temp.path("a-long-name-full"))) GTEST_SKIP() << "no device nodes may be made here";
  started_viewer(book_of({"x"}));
  std::string row, attributes;
  when_waiting(
      [&] {
        row = cells(25, 1, 80);
        attributes = screen_attributes(25, 25);
      },
      {plain(27)});
  send_with(keys_for(plain('W'), "a-long-name-full", {plain('Y')}));
  std::string banner = " . . . sending text to A-LONG-NAME-FULL ";
  EXPECT_EQ(row.substr(33, banner.size() - 33), banner.substr(33));
  // screen_attributes gives two hex digits a cell, so offsets and lengths are doubled.
  EXPECT_EQ(attributes.substr(33 * 2, (banner.size() - 33) * 2),
            hex_cells(prompt_attr, static_cast<int>(banner.size()) - 33));
  // cells reads the screen after the command has ended, when the key help bar is back. Equal text
  // shows that the banner had left the bar alone to its right.
  EXPECT_EQ(row.substr(banner.size(), 4), cells(25, static_cast<int>(banner.size()) + 1, 4)) << "the bar behind it";
}

TEST(SendToFile, EscBetweenLinesDeletesThePartialFileAndOtherKeysAreLost) {
  TempDir temp;
  WorkingDirectory in(temp.dir());
  write_file(temp.path("old.txt"), "old content");
  started_viewer(book_of(std::vector<std::string>(50, "a line")));
  set_view(5);
  // The pattern covers the page first, so the text found in row 2 below must have been drawn again
  // by the command.
  fill_with_pattern();
  // The y answers the overwrite question, x is read between lines and dropped, and Esc then stops
  // the sending. Fifty lines leave enough gaps for both keys to be read.
  send_with(keys_for(plain('W'), "old.txt", {plain('y'), plain('x'), plain(27)}));
  EXPECT_FALSE(path_exists(temp.path("old.txt"))) << "neither the old nor the new content";
  EXPECT_EQ(trimmed_row(2), "a line") << "the page is drawn again";
  expect_key_help_bar();
}

TEST(SendToFile, EscWhileSendingToADeviceLeavesTheDevice) {
  TempDir temp;
  WorkingDirectory in(temp.dir());
  if (!make_null_device(temp.path("null"))) GTEST_SKIP() << "no device nodes may be made here";
  started_viewer(book_of(std::vector<std::string>(5, "a line")));
  send_with(keys_for(plain('W'), "null", {plain('Y'), plain(27)}));
  // Esc deletes a partial file on disk, but the same clean-up must not remove a device node.
  EXPECT_TRUE(path_exists(temp.path("null")));
  expect_key_help_bar();
}

TEST(SendToFile, AKeyOtherThanEscIsReadAndLost) {
  TempDir temp;
  WorkingDirectory in(temp.dir());
  started_viewer(book_of({"one", "two"}));
  // extended(27) has the code of Esc but is an extended key, so it must not stop the sending. Both
  // keys have to be read within two lines, or send_with finds one left.
  send_with(keys_for(plain('W'), "out.txt", {extended(27), plain('q')}));
  EXPECT_EQ(read_file(temp.path("out.txt")), FILE_START + "one\r\ntwo\r\n");
}

TEST(SendToFile, EscAtTheNameSendsNothingAndKeepsTheName) {
  TempDir temp;
  WorkingDirectory in(temp.dir());
  started_viewer(book_of({"one"}));
  send_with(keys_for(plain('W'), "first.txt"));
  // Esc comes after a new name was typed, so this checks that a name is stored when it is
  // confirmed and not while it is being typed.
  send_with(std::vector<PcKey>{plain('W')} + typed("other") + std::vector<PcKey>{plain(27)});
  EXPECT_EQ(send_file_name, "first.txt");
  // This Esc answers the range question, before a name is asked for.
  send_with({plain(27)});
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(temp.dir())) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"first.txt"});
}

struct OfferCase {
  Byte options;
  bool sends;
};

TEST(SendToFile, TSendsOnlyWhereTheBookOffersAFile) {
  // Options 2 and 3 send while 0 and 1 do not, so the bit of value 2 decides, whatever the bit of
  // value 1 says.
  const OfferCase cases[] = {{0, false}, {1, false}, {2, true}, {3, true}};
  for (const OfferCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.options));
    TempDir temp;
    WorkingDirectory in(temp.dir());
    BookBuilder builder;
    builder.set_output_options(c.options);
    builder.add_line("text");
    started_viewer(build_book(builder));
    push_keys({plain('t')});
    if (c.sends) push_keys(keys_for(plain('W'), "out.txt"));
    // The t goes through the viewer's key handling, not straight to send_to_file, because the
    // book's option decides what that key does. The one pass also takes in the questions that
    // follow it.
    viewer_key_pass();
    EXPECT_EQ(headless().keys_left(), 0u);
    EXPECT_EQ(path_exists(temp.path("out.txt")), c.sends);
  }
}

}  // namespace
