// Printing: the printer's status, the questions and their defaults, the
// page-length dialogue, and the printed bytes (compared with bytes put
// together here from the printer format): page-length commands, headers,
// page ends and breaks, highlights, line drawing, the fill, Esc and the
// pauses; and that no I/O error is left waiting for a later command.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/front_end.h"
#include "platform/printer.h"
#include "platform/profile.h"
#include "platform/runtime.h"
#include "platform/text_io.h"
#include "platform/video_bios.h"
#include "tests/support/pc_test.h"
#include "tests/support/temp_dir.h"
#include "tests/support/viewer_fixture.h"
#include "viewer/command_loop.h"
#include "viewer/print.h"
#include "viewer/viewer_state.h"

namespace {

// Each printed line ends with these two bytes, so tests that step back or trim by line ends count
// two bytes for each.
const std::string CRLF = "\r\n";
const std::string FF = "\f";
// The text is 73 characters long with the offered E at column 72, which is where the test of this
// question expects the cursor.
const std::string TYPE_QUESTION = " <H>ewlett Packard laser compatible or <E>pson dot matrix compatible ? E ";

std::string times(int count, const std::string& text) {
  std::string result;
  for (int i = 0; i < count; ++i) result += text;
  return result;
}

// The six header lines of a page: the number right-aligned in 73 columns,
// the full stop, a line end, five empty lines.
std::string header(int page) {
  // The blanks shrink as the number grows, so the full stop stays in column 74: page 2 gets 72
  // blanks and page 10 gets 71.
  std::string number = std::to_string(page);
  return std::string(73 - number.size(), ' ') + number + "." + CRLF + times(5, CRLF);
}

// The length goes out as decimal digits, so 66 takes two bytes here, while the Epson command
// carries it as one byte with that value.
std::string laser_length_command(int length) { return "\x1B&l" + std::to_string(length) + "P"; }
// clang-format off
std::string epson_length_command(int length) { return std::string("\x1B" "C") + static_cast<char>(length); }
// clang-format on

// What a print of text lines looks like, put together from the format:
// the command, then pages of length - 12 lines with a page end before the
// next line, and the last page filled with line ends to length - 6.
std::string pages_of(bool laser, int length, const std::vector<std::string>& lines) {
  std::string out = laser ? laser_length_command(length) : epson_length_command(length);
  int page = 1, on_page = 0;
  out += header(page);
  for (const std::string& line : lines) {
    // The page end waits for a further line, so a text that exactly fills its page gets only the
    // fill. At length 66 a page holds 54 lines: 54 lines make one page, and the 55th brings the
    // page end and the second header.
    if (on_page == length - 12) {
      // A laser page is completed with line ends, 6 header lines + (length - 12) text lines + 6 =
      // length, whereas the Epson gets a single form feed.
      out += laser ? times(6, CRLF) : FF;
      out += header(++page);
      on_page = 0;
    }
    out += line + CRLF;
    ++on_page;
  }
  // The header's six lines are already out, so only the rest is filled: 55 lines at 66 leave one
  // line on page 2 and 66 - 6 - 1 = 59 line ends.
  return out + times(length - 6 - on_page, CRLF);
}

// The left list is taken by value and extended, so key lists can be chained in one expression
// without changing the caller's lists.
std::vector<PcKey> operator+(std::vector<PcKey> a, const std::vector<PcKey>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The answers of one print, in the order the questions come.
struct Answers {
  // The defaults let keys_of({}) stand for a plain Epson print at length 66, without pauses and
  // with the line drawing characters unchanged.
  PcKey type = plain('E');
  PcKey range = plain('W');
  std::string length;  // empty: Enter keeps 66
  PcKey pause = plain('N');
  PcKey line_drawing = plain('N');
};

std::vector<PcKey> keys_of(const Answers& a) {
  // The Enter after the typed length belongs to the length prompt alone; the other questions take
  // one key each. With an empty length that Enter accepts the offered 66.
  return std::vector<PcKey>{a.type, a.range} + typed(a.length.c_str()) +
         std::vector<PcKey>{plain(13), a.pause, a.line_drawing};
}

// The viewer on the book with a printer target in a private directory.
struct PrintSetup {
  // Must stay declared before paper, whose initialiser calls temp.path, because members are
  // initialised in the order of their declaration.
  TempDir temp;
  std::string paper = temp.path("paper");

  explicit PrintSetup(const std::vector<Byte>& book) {
    started_viewer(book);
    // The current profile is copied and only its printer changed, so the other machine settings
    // stay as they were once the viewer has started.
    MachineProfile profile = machine_profile();
    profile.printer = paper;
    set_machine_profile(profile);
  }
  std::string printed() const { return read_file(paper); }
};

// P with these keys; every key is used and no error is left waiting.
void print_with(const std::vector<PcKey>& keys) {
  push_keys(keys);
  print_text();
  // A leftover key would mean that a question was not asked or that the print ended before it
  // looked at all the keys meant for it.
  EXPECT_EQ(headless().keys_left(), 0u);
  EXPECT_FALSE(io_error_waiting()) << "an I/O error was left for a later command";
}

std::vector<std::string> numbered_lines(int count) {
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) lines.push_back("line " + std::to_string(n));
  return lines;
}

// A book of these lines (as the line access gives them), stored unpacked;
// a section starts at section_line when it is above 0.
std::vector<Byte> book_of(const std::vector<std::string>& lines, int margin = 0, int section_line = 0) {
  BookBuilder builder;
  builder.set_title("Print");
  builder.set_margin(margin);
  builder.set_packing(Packing::never);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (static_cast<int>(i) + 1 == section_line) builder.start_section("Section");
    builder.add_line(lines[i]);
  }
  return build_book(builder);
}

// Looks at both ends of row 25 and at the colours of all 80 columns, so a question or banner left
// on the row would show.
void expect_key_help_bar() {
  EXPECT_EQ(cells(25, 1, 4), " L: ");
  EXPECT_EQ(cells(25, 73, 8), " <Q>uit ");
  EXPECT_EQ(attribute_map(25), std::string(80, 'B'));
}

// The line counts lie around the page capacity of length - 12: 1 line at 13, 54 at 66 and 187 at
// 199.
struct PageCase {
  bool laser;
  int length;
  int lines;
};

TEST(PrintPages, PagesOfBothPrintersAtEachLength) {
  const PageCase cases[] = {
      {true, 66, 54}, {true, 66, 55},   {false, 66, 54},  {false, 66, 55},   {true, 13, 1},    {true, 13, 3},
      {false, 13, 3}, {true, 199, 187}, {true, 199, 188}, {false, 199, 188}, {false, 66, 109},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.laser ? "laser" : "Epson") << ", length " << c.length << ", " << c.lines
                                    << " lines");
    std::vector<std::string> lines = numbered_lines(c.lines);
    PrintSetup setup(book_of(lines));
    Answers answers;
    // Small letters are used here and capitals in other tests, so both forms of the answer are
    // covered.
    answers.type = plain(c.laser ? 'h' : 'e');
    answers.length = c.length == 66 ? "" : std::to_string(c.length);
    print_with(keys_of(answers));
    EXPECT_EQ(setup.printed(), pages_of(c.laser, c.length, lines));
    // Rounds up to whole pages: 54 lines at 66 give 53 / 54 + 1 = 1, 55 give 2, and 109 give 108 /
    // 54 + 1 = 3.
    EXPECT_EQ(page_number, (c.lines - 1) / (c.length - 12) + 1);
    expect_key_help_bar();
  }
}

TEST(PrintPages, TheExamplesOfASecondPage) {
  // 55 lines on a laser printer at 66: page 2's header line is 72 blanks,
  // the digit 2 and a full stop, and 59 empty lines end the print.
  PrintSetup setup(book_of(numbered_lines(55)));
  print_with(keys_of({plain('H'), plain('W'), "", plain('N'), plain('N')}));
  std::string printed = setup.printed();
  std::string page_two = std::string(72, ' ') + "2." + CRLF;
  std::size_t at = printed.find(page_two);
  ASSERT_NE(at, std::string::npos);
  // Twelve bytes back are the six line ends of page 1's end. The substring has no length, so it
  // runs to the end of the print and checks the fill as well.
  EXPECT_EQ(printed.substr(at - 12), times(6, CRLF) + page_two + times(5, CRLF) + "line 55" + CRLF + times(59, CRLF));
  // The command's bytes are spelled out instead of taken from laser_length_command, so a mistake
  // in that helper cannot hide here.
  EXPECT_EQ(printed.substr(0, 6), "\x1B\x26\x6C\x36\x36\x50");
}

// One book and the exact bytes expected for it. The margin is in blanks, and section_line 0 means
// a book without sections.
struct LineCase {
  const char* name;
  bool laser;
  bool alternative;
  int margin;
  int section_line;
  std::vector<std::string> lines;
  std::string body;  // what follows the command and page 1's header, fill included (length 66)
};

// Each body ends with 60 line ends less the lines printed on its last page, which shows what
// counts as a line: the hidden lines do not, an empty line with its margin does. The Epson case
// appends its closing zero byte separately, since a string made from a plain literal would end
// before it.
TEST(PrintLines, BytesOfTheLineAsThePrinterGetsThem) {
  // clang-format off
  const LineCase cases[] = {
      {"laser highlights", true, false, 0, 0, {"\x06" "b\x05\x10i\x11\x03u\x04"}, 
       "\x1B(s5B" "b" "\x1B(s0B" "\x1B(s1S" "i" "\x1B(s0S" "\x1B&dD" "u" "\x1B&d@" + CRLF + times(59, CRLF)},
      {"Epson highlights", false, false, 0, 0, {"\x06" "b\x05\x10i\x11\x03u\x04"},
       std::string("\x1B" "E" "b" "\x1B" "F" "\x1B" "4" "i" "\x1B" "5" "\x1B-\x01" "u" "\x1B-", 16) +
           std::string(1, '\0') + CRLF + times(59, CRLF)},
      {"box drawing unchanged", false, false, 0, 0, {"\xC4\xCD\xB3\xBA\xDA\xC5\xC2\xD1\xCC\xC3\xB4\xB9"},
       "\xC4\xCD\xB3\xBA\xDA\xC5\xC2\xD1\xCC\xC3\xB4\xB9" + CRLF + times(59, CRLF)},
      {"box drawing as plain characters", false, true, 0, 0,
       {"\xC4\xCD\xB3\xBA\xDA\xBF\xC0\xD9\xC9\xBB\xC8\xBC\xC5\xCE\xC2\xD1\xCC\xC3\xB4\xB9\xCA\xCB\xB5"},
       "--||++++++++++\xC2\xD1++++\xCA\xCB\xB5" + CRLF + times(59, CRLF)},
      {"the margin before each line", false, false, 3, 0, {"a", ""}, "   a" + CRLF + "   " + CRLF + times(58, CRLF)},
      {"a program line whole", false, false, 0, 0, {"[X: date] the date"},
       "[X: date] the date" + CRLF + times(59, CRLF)},
      {"screen-only lines neither printed nor counted", false, false, 2, 0, {"-C-hidden", "a", "-C-"},
       "  a" + CRLF + times(59, CRLF)},
      {"a page mark in the middle of a line breaks the page", true, false, 0, 0, {"a", "b~c"},
       "a" + CRLF + "b" + FF + header(2) + "c" + CRLF + times(59, CRLF)},
      {"a page mark right after a header prints nothing", true, false, 0, 0, {"~a", "b"},
       "a" + CRLF + "b" + CRLF + times(58, CRLF)},
      {"a page mark in the line before the first section breaks nothing", true, false, 0, 3, {"a", "b~c", "d"},
       "a" + CRLF + "bc" + CRLF + "d" + CRLF + times(57, CRLF)},
      {"a form feed right after a header gives a page of only its header", false, false, 0, 0, {"\fa"},
       FF + header(2) + "a" + CRLF + times(59, CRLF)},
      {"the margin and a page mark leave an empty first line", false, false, 2, 0, {"a", "~"},
       "  a" + CRLF + "  " + FF + header(2) + CRLF + times(59, CRLF)},
  };
  // clang-format on
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    PrintSetup setup(book_of(c.lines, c.margin, c.section_line));
    print_with(keys_of({plain(c.laser ? 'H' : 'E'), plain('W'), "", plain('N'), plain(c.alternative ? 'Y' : 'N')}));
    std::string start = (c.laser ? laser_length_command(66) : epson_length_command(66)) + header(1);
    EXPECT_EQ(setup.printed(), start + c.body);
  }
}

// The limit covers margin and text together: 10 blanks + 250 characters make 260, so 245
// characters remain and the last five are lost.
TEST(PrintLines, ALineOfMoreThan255CharactersWithItsMarginIsCut) {
  PrintSetup setup(book_of({std::string(250, 'x')}, 10));
  print_with(keys_of({}));
  EXPECT_EQ(setup.printed(), pages_of(false, 66, {std::string(10, ' ') + std::string(245, 'x')}));
}

// The page end is decided before the next line is known to be hidden, so the two hidden lines
// after a full page still open page 2, which then holds no text.
TEST(PrintLines, OnlyScreenOnlyLinesLeftOnAFullPageStillGetAPageEndAndAHeader) {
  std::vector<std::string> lines = numbered_lines(54);
  lines.push_back("-C-a");
  lines.push_back("-C-b");
  PrintSetup setup(book_of(lines));
  print_with(keys_of({}));
  std::string expected = pages_of(false, 66, numbered_lines(54));
  // pages_of closes the full page with 66 - 6 - 54 = 6 line ends of fill. They are taken off
  // because a form feed follows here instead.
  expected.resize(expected.size() - 6 * CRLF.size());
  // No line was counted on page 2, so its fill is the full 66 - 6 = 60 line ends.
  EXPECT_EQ(setup.printed(), expected + FF + header(2) + times(60, CRLF));
}

TEST(PrintStop, EscBetweenLinesStopsWithoutAPageEndOrFillAndOtherKeysAreLost) {
  PrintSetup setup(book_of(numbered_lines(10)));
  print_with(keys_of({}) + std::vector<PcKey>{plain('x'), extended(0x48), plain(27)});
  EXPECT_EQ(setup.printed(), epson_length_command(66) + header(1) + "line 1" + CRLF + "line 2" + CRLF);
  expect_key_help_bar();
}

TEST(PrintStop, AnExtendedKeyWithScanCode27AlsoStops) {
  PrintSetup setup(book_of(numbered_lines(10)));
  print_with(keys_of({}) + std::vector<PcKey>{extended(27)});
  EXPECT_EQ(setup.printed(), epson_length_command(66) + header(1));
}

TEST(PrintStop, NoAtTheContinueQuestionStopsAtAPageEnd) {
  for (bool laser : {true, false}) {
    SCOPED_TRACE(laser ? "laser" : "Epson");
    PrintSetup setup(book_of(numbered_lines(3)));
    std::string question_row;
    // The row has to be read while the question stands, since the key-help bar is back once
    // print_text returns. The answer n is supplied only then.
    when_waiting([&] { question_row = cells(25, 1, 35); }, {plain('n')});
    push_keys(keys_of({plain(laser ? 'H' : 'E'), plain('W'), "13", plain('Y'), plain('N')}));
    print_text();
    EXPECT_EQ(question_row, " Continue with next page ? (Y/N) Y ");
    std::string command = laser ? laser_length_command(13) : epson_length_command(13);
    EXPECT_EQ(setup.printed(), command + header(1) + "line 1" + CRLF + (laser ? times(6, CRLF) : FF));
    EXPECT_FALSE(continue_printing);
    EXPECT_FALSE(io_error_waiting());
    expect_key_help_bar();
  }
}

// The break splits "b~c": b and the form feed are out when the question comes, and N drops the
// rest of the line, page 2's header and the line after it.
TEST(PrintStop, NoAtTheContinueQuestionStopsAtAPageBreakInsideALine) {
  PrintSetup setup(book_of({"a", "b~c", "d"}));
  when_waiting([] {}, {plain('N')});
  push_keys(keys_of({plain('E'), plain('W'), "", plain('Y'), plain('N')}));
  print_text();
  EXPECT_EQ(setup.printed(), epson_length_command(66) + header(1) + "a" + CRLF + "b" + FF);
}

TEST(PrintStop, YesAtTheContinueQuestionGoesOnAndTheNextPrintOffersTheLastAnswer) {
  PrintSetup setup(book_of(numbered_lines(3)));
  std::vector<std::string> rows;
  headless().on_script_exhausted = [&] {
    rows.push_back(cells(25, 1, 35));
    push_keys({rows.size() == 1 ? plain(13) : plain('N')});
  };
  push_keys(keys_of({plain('E'), plain('W'), "13", plain('Y'), plain('N')}));
  print_text();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(setup.printed(),
            epson_length_command(13) + header(1) + "line 1" + CRLF + FF + header(2) + "line 2" + CRLF + FF);
  // The next print with pauses offers N at its first page end.
  std::string offered;
  // Enter takes the offer, which is now N from the print before, so this print stops at its first
  // page end.
  when_waiting([&] { offered = cells(25, 1, 35); }, {plain(13)});
  push_keys(keys_of({plain('E'), plain('W'), "13", plain('Y'), plain('N')}));
  print_text();
  EXPECT_EQ(offered, " Continue with next page ? (Y/N) N ");
}

TEST(PrintQuestions, PrinterNotReadyRingsTheBellAndAsksNothing) {
  started_viewer(book_of({"x"}));
  render_screen();  // the bell rings on a screen the reader sees
  TempDir temp;
  // An empty target and a directory both count as a printer that is not ready.
  for (const std::string& target : {std::string(), temp.dir()}) {
    SCOPED_TRACE(target);
    MachineProfile profile = machine_profile();
    profile.printer = target;
    set_machine_profile(profile);
    int bells = headless().bell_count;
    std::string row;
    when_waiting([&] { row = cells(25, 1, 34); }, {plain(27)});
    // E and Enter are swallowed while the message stands. The row is read only after both are
    // gone, so the message outlasts them and ends with Esc.
    push_keys({plain('E'), plain(13)});
    print_text();
    EXPECT_EQ(headless().bell_count, bells + 1);
    EXPECT_EQ(row, "  Printer not ready.  Press Esc.  ");
    EXPECT_EQ(headless().keys_left(), 0u);
    expect_key_help_bar();
  }
  EXPECT_TRUE(std::filesystem::is_empty(temp.dir())) << "nothing was printed";
}

TEST(PrintQuestions, ThePrinterTypeQuestionOffersEAndEscEndsTheCommand) {
  PrintSetup setup(book_of({"x"}));
  // The second round is offered E although the first was answered H, so the offer does not follow
  // the last answer. Its Esc leaves laser_printer as the first round set it.
  for (PcKey first : {plain('H'), plain(27)}) {
    std::string row;
    Byte cursor_x = 0;
    std::vector<PcKey> keys{first};
    if (first.character != 27) keys = keys + std::vector<PcKey>{plain('W'), plain(13), plain('N'), plain('N')};
    when_waiting(
        [&] {
          row = cells(25, 1, 80);
          cursor_x = video_state().cursor_column[0];
        },
        keys);
    print_text();
    EXPECT_EQ(row.substr(0, TYPE_QUESTION.size()), TYPE_QUESTION);
    EXPECT_EQ(row.substr(73), "<Q>uit ") << "the row is not blanked first: the bar's last seven columns";
    // The cursor column counts from 0 and the screen columns from 1. Column 72 holds the offered
    // E.
    EXPECT_EQ(cursor_x + 1, 72);
    EXPECT_EQ(headless().keys_left(), 0u);
  }
  EXPECT_EQ(setup.printed(), pages_of(true, 66, {"x"})) << "only the first print printed";
  EXPECT_TRUE(laser_printer);
}

TEST(PrintQuestions, DefaultsOfTheYesNoQuestions) {
  PrintSetup setup(book_of({"x"}));
  // The first print's line drawing is answered Y, every other question Enter.
  std::vector<std::string> seen;
  headless().on_script_exhausted = [&] {
    seen.push_back(cells(25, 1, 80));
    // Each print waits twice, at the pause question and then at the line drawing question, so the
    // odd waits are pause questions and the second wait is the first line drawing question.
    push_keys({seen.size() % 2 == 1 ? plain(13) : seen.size() == 2 ? plain('Y') : plain(13)});
  };
  push_keys({plain('E'), plain('W'), plain(13)});
  print_text();
  push_keys({plain('E'), plain('W'), plain(13)});
  print_text();
  ASSERT_EQ(seen.size(), 4u);
  const std::string pause = " Pause after each page ? (Y/N) ";
  const std::string line_drawing = " Use alternative line drawing characters ? (Y/N) ";
  EXPECT_EQ(seen[0].substr(0, pause.size() + 2), pause + "N ");
  const int rest = static_cast<int>(pause.size()) + 2;
  // The question and its answer take 33 columns. Columns 34 to 80 are compared with the same
  // columns after both prints, when the key-help bar is whole again.
  EXPECT_EQ(seen[0].substr(pause.size() + 2), cells(25, rest + 1, 80 - rest))
      << "the rest of the row keeps the key-help bar";
  EXPECT_EQ(seen[1].substr(0, line_drawing.size() + 2), line_drawing + "N ");
  EXPECT_EQ(seen[2].substr(0, pause.size() + 2), pause + "N ") << "the pause question always offers N";
  EXPECT_EQ(seen[3].substr(0, line_drawing.size() + 2), line_drawing + "Y ") << "the last answer";
  EXPECT_TRUE(alternative_line_chars);
}

struct LengthCase {
  const char* typed;
  bool accepted;
  const char* offered_next;  // the prompt's text after a refused answer
  int length;                // page_length once accepted
};

// The lengths 12 and 200 lie just outside the accepted 13 to 199. 65549 and -65470 would become 13
// and 66 if cut to 16 bits first, so they are refused only when the whole number is checked.
TEST(PrintQuestions, ThePageLengthIsCheckedBeforeItIsNarrowed) {
  const LengthCase cases[] = {
      {"abc", false, "66", 0}, {"", false, "66", 0},         {"12", false, "12", 0},         {"200", false, "200", 0},
      {"-5", false, "-5", 0},  {"65549", false, "65549", 0}, {"-65470", false, "-65470", 0}, {"13", true, "", 13},
      {"199", true, "", 199},  {"000000660", true, "", 66},  // only the first 8 characters count
  };
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(c.typed);
    PrintSetup setup(book_of({"x"}));
    std::vector<std::string> rows;
    headless().on_script_exhausted = [&] {
      rows.push_back(cells(25, 1, 40));
      if (rows.size() == 1) {
        // An empty answer: a key that edits the field away, then Enter.
        if (*c.typed == '\0')
          push_keys({plain(8), plain(8), plain(13)});
        else
          push_keys(typed(c.typed) + std::vector<PcKey>{plain(13)});
        // After an accepted length the two N answer the pause and line drawing questions. After a
        // refused one a further W is needed before the length prompt stands again.
        push_keys(c.accepted ? std::vector<PcKey>{plain('N'), plain('N')} : std::vector<PcKey>{plain('W')});
      } else if (!c.accepted && rows.size() == 2) {
        push_keys({plain(27)});
      } else {
        // An accepted length must not lead to a second wait, nor a refused one to a third; the
        // exception ends such a run instead of leaving it without keys.
        throw ScriptExhausted{};
      }
    };
    push_keys({plain('E'), plain('W')});
    print_text();
    EXPECT_EQ(rows[0].substr(0, 25), " Printing page length: 66");
    if (c.accepted) {
      EXPECT_EQ(page_length, c.length);
      EXPECT_EQ(setup.printed().substr(0, 3), epson_length_command(c.length));
    } else {
      ASSERT_EQ(rows.size(), 2u);
      // The prompt text takes 23 columns, so the eight-column field starts at index 23.
      std::string field = rows[1].substr(23, 8);
      // Trailing blanks are cut off. For a field of blanks only, find_last_not_of gives npos, and
      // adding 1 wraps to 0, which leaves an empty string.
      EXPECT_EQ(field.substr(0, field.find_last_not_of(' ') + 1), c.offered_next);
      EXPECT_EQ(setup.printed(), "") << "Esc at the second prompt prints nothing";
    }
  }
}

// The first print uses 13, so an offer that kept the last length would show up in the second
// prompt.
TEST(PrintQuestions, ThePageLengthPromptOffers66AtEveryPrint) {
  PrintSetup setup(book_of({"x"}));
  print_with(keys_of({plain('E'), plain('W'), "13", plain('N'), plain('N')}));
  std::string row;
  when_waiting([&] { row = cells(25, 1, 26); }, {plain(27)});
  push_keys({plain('E'), plain('W')});
  print_text();
  EXPECT_EQ(row, " Printing page length: 66 ");
}

TEST(PrintQuestions, ThePrintingBannerIsYellowOnBlue) {
  started_viewer(book_of({"x"}));
  show_printing_banner();
  EXPECT_EQ(cells(25, 1, 34), "  PRINTING (press Esc to cancel)  ");
  // The attributes are compared as two hex digits a cell, so the banner's 34 cells take 68
  // characters.
  EXPECT_EQ(screen_attributes(25, 25).substr(0, 68), hex_cells(0x1E, 34));
  EXPECT_EQ(attribute_map(25).substr(34), std::string(46, 'B')) << "the rest of the row stays";
}

TEST(PrintErrors, FailedWritesAreDroppedAndTheNextPrintStartsWithItsCommand) {
  PrintSetup setup(book_of(numbered_lines(3)));
  if (!make_full_device(setup.temp.path("full"))) GTEST_SKIP() << "no device nodes may be made here";
  MachineProfile profile = machine_profile();
  profile.printer = setup.temp.path("full");
  set_machine_profile(profile);
  // The questions are still asked although the writes will fail, and print_with checks that the
  // failed writes leave no error waiting.
  print_with(keys_of({}));
  // The paper runs out no more: a new target behind the same port.
  profile.printer = setup.paper;
  set_machine_profile(profile);
  reset_printer();
  init_printer_module();
  print_with(keys_of({}));
  // The paper holds exactly one whole print, so nothing of the failed one was carried over to the
  // new target.
  EXPECT_EQ(setup.printed(), pages_of(false, 66, numbered_lines(3)));
}

TEST(PrintErrors, AnErrorLeftWaitingElsewhereCannotSwallowThePageLengthCommand) {
  PrintSetup setup(book_of(numbered_lines(2)));
  // The error is set before the print starts; the print has to clear it and still send its first
  // bytes.
  set_io_result(IO_PATH_NOT_FOUND);
  print_with(keys_of({}));
  EXPECT_EQ(setup.printed(), pages_of(false, 66, numbered_lines(2)));
}

struct OfferCase {
  Byte options;
  bool prints;
};

TEST(PrintQuestions, POnlyWhereTheBookOffersPrinting) {
  // Only the lowest bit decides: 1 and 3 offer printing, 0 and 2 do not.
  const OfferCase cases[] = {{0, false}, {1, true}, {2, false}, {3, true}};
  for (const OfferCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.options));
    BookBuilder builder;
    builder.set_output_options(c.options);
    builder.add_line("x");
    PrintSetup setup(build_book(builder));
    push_keys({plain('p')});
    // The answers are pushed only when questions will come; otherwise they would stay in the queue
    // and fail the check for leftover keys.
    if (c.prints) push_keys(keys_of({}));
    viewer_key_pass();
    EXPECT_EQ(headless().keys_left(), 0u);
    // PrintSetup only names the paper file, so its existence shows that a print took place.
    EXPECT_EQ(path_exists(setup.paper), c.prints);
  }
}

}  // namespace
