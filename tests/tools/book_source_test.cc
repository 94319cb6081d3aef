// The book source: every form a line can take, read back through the line
// access; the directives that fill the header.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/loaded_book.h"
#include "tools/book_source.h"
#include "viewer/book/book_data.h"
#include "viewer/book/book_format.h"

namespace {

struct FormCase {
  std::string source;    // one line of the source
  std::string expected;  // get_line_text with keep_controls
};

const std::string EIGHT(8, ' ');

// clang-format off
const FormCase FORMS[] = {
    {"plain words of the text", "plain words of the text"},
    {"", ""},
    {"<b>bold</b> <u>under</u> <i>italic</i>", "\x06" "bold\x05 \x03under\x04 \x10italic\x11"},
    {"a\tb", "a" + EIGHT + "b"},
    {"a\\tb\\t", "a" + EIGHT + "b" + EIGHT},
    {"page\\fbreak\\p", "page\x0c" "break\x7e"},
    {"\\p", "\x7e"},
    {"-C-shown on the screen only", "-C-shown on the screen only"},
    {"[X: date] shows the date", "[X: date] shows the date"},
    {"-C-[X: date] not a program line", "-C-[X: date] not a program line"},
    {"┌──┬──┐ │ ╔═╗ ░▒▓█", "\xda\xc4\xc4\xc2\xc4\xc4\xbf \xb3 \xc9\xcd\xbb \xb0\xb1\xb2\xdb"},
    {"café naïve ½ £", "caf\x82 na\x8bve \xab \x9c"},
    {"\\x01 first byte one", "\x01 first byte one"},
    {"\\x01", "\x01"},
    {"odd bytes \\x00\\x0a\\x7f\\xfe\\xff", std::string("odd bytes \x00\x0a\x7f\xfe\xff", 15)},
    {"\\x03\\x04\\x05\\x06\\x10\\x11 by number", "\x03\x04\x05\x06\x10\x11 by number"},
    {"\\\\ \\< \\@ \\ end", "\\ < @  end"},
    {"\\@ at the start", "@ at the start"},
    {"<b <x> </ b> <B>", "<b <x> </ b> <B>"},
    {"\\<b>not bold", "<b>not bold"},
    {std::string(300, 'w'), std::string(255, 'w')},
    {std::string(40, '\t'), std::string(255, ' ')},
    {"[X:", "[X:"},
    {"[X: no closing bracket and the the the", "[X: no closing bracket and the the the"},
};
// clang-format on

// The text repeated count times.
std::string repeat(const std::string& text, std::size_t count) {
  std::string all;
  for (std::size_t k = 0; k < count; ++k) all += text;
  return all;
}

// A source of the given lines, each repeated so that packing pays.
std::string source_of(const std::string& head, int copies) {
  std::string source = head;
  for (int copy = 0; copy < copies; ++copy)
    for (const FormCase& c : FORMS) source += c.source + "\n";
  return source;
}

TEST(BookSource, EveryFormReadsBackAsTheSourceDefines) {
  for (const char* packing : {"auto", "on", "off"}) {
    SCOPED_TRACE(packing);
    BookBuilder builder;
    const std::vector<BookProblem> problems =
        read_book_source(source_of(std::string("@packing ") + packing + "\n", 3), builder);
    ASSERT_TRUE(problems.empty()) << problems[0].source_line << ": " << problems[0].message;
    load_built_book(builder);
    EXPECT_EQ(header_packed(), std::string(packing) != "off");
    const Word per_copy = static_cast<Word>(std::size(FORMS));
    ASSERT_EQ(line_count, 3 * per_copy);
    for (Word n = 1; n <= line_count; ++n) {
      const FormCase& c = FORMS[(n - 1) % per_copy];
      ASSERT_EQ(line_text(n), c.expected) << "source: " << c.source;
    }
  }
}

TEST(BookSource, DirectivesFillTheHeader) {
  const std::string source =
      "@# a comment line\n"
      "@title  Ünïcode Title  \n"
      "@margin 3\n"
      "@colours 18\n"
      "@menu-style 3\n"
      "@output print\n"
      "@heading First heading\n"
      "@heading \\ indented\n"
      "@info Info line with <b> kept as it is\n"
      "@info padded   \\ \n"
      "@info ends in a backslash \\\\ \n"
      "@section Introduction\n"
      "line 1\n"
      "@section Second part\n"
      "line 2\n"
      "line 3\n"
      "@section\n"
      "line 4\r\n";
  BookBuilder builder;
  ASSERT_TRUE(read_book_source(source, builder).empty());
  load_built_book(builder);
  // clang-format off
  EXPECT_EQ(header_title(), "\x9a" "n\x8b" "code Title");
  // clang-format on
  EXPECT_EQ(header_margin(), 3);
  EXPECT_EQ(header_colour_scheme(), 18);
  EXPECT_EQ(header_menu_style(), 3);
  EXPECT_EQ(header_output_options(), OUTPUT_PRINT_ONLY);
  EXPECT_EQ(header_menu_heading_count(), 2);
  EXPECT_EQ(header_menu_heading(1), "First heading");
  EXPECT_EQ(header_menu_heading(2), " indented");
  EXPECT_EQ(header_info_line(1), "Info line with <b> kept as it is");
  EXPECT_EQ(header_info_line(2), "padded    ");
  EXPECT_EQ(header_info_line(3), "ends in a backslash \\");
  EXPECT_EQ(header_section_title_count(), 2);
  EXPECT_EQ(header_section_title(2), "Second part");
  EXPECT_EQ(header_section_count(), 3);
  EXPECT_EQ(header_section_start(3), 4);
  EXPECT_EQ(line_count, 4);
  EXPECT_EQ(line_text(4), "line 4");
}

TEST(BookSource, OutputOptionWords) {
  const struct {
    const char* words;
    Byte options;
  } cases[] = {{"print file", 3}, {"file print", 3},  {"file", 2},          {"print", 1},
               {"none", 0},       {"print\tfile", 3}, {"file\t \tprint", 3}};
  for (const auto& c : cases) {
    BookBuilder builder;
    ASSERT_TRUE(read_book_source(std::string("@output ") + c.words + "\nx\n", builder).empty()) << c.words;
    load_built_book(builder);
    EXPECT_EQ(header_output_options(), c.options) << c.words;
  }
}

// A header text is shown byte for byte: a '~' there is a plain character.
TEST(BookSource, HeaderTextsKeepTheirCharacters) {
  const std::string source =
      "@title\tHome ~ away\t\n"
      "@heading ~/books\n"
      "@info a ~ b\n"
      "@info the byte \\x09 by number\n"
      "@margin 0080\n"
      "@colours 00018\n"
      "@section ~1\n"
      "one\n"
      "@section two\n"
      "two\n";
  BookBuilder builder;
  const std::vector<BookProblem> problems = read_book_source(source, builder);
  ASSERT_TRUE(problems.empty()) << problems[0].source_line << ": " << problems[0].message;
  load_built_book(builder);
  EXPECT_EQ(header_title(), "Home ~ away");
  EXPECT_EQ(header_menu_heading(1), "~/books");
  EXPECT_EQ(header_info_line(1), "a ~ b");
  EXPECT_EQ(header_info_line(2), "the byte \x09 by number");
  EXPECT_EQ(header_margin(), 80);
  EXPECT_EQ(header_colour_scheme(), 18);
  EXPECT_EQ(header_section_title(1), "~1");
}

struct RefusalCase {
  std::string source;
  std::uint32_t line;   // the source line the first problem names
  std::string message;  // a part of its message
};

// clang-format off
const RefusalCase REFUSALS[] = {
    // Raw control characters in a line of the book.
    {"a\x03" "b", 1, "control character 03h in the text: write a mark or an escape instead"},
    {"fine\n<b>x</b>\x11", 2, "control character 11h in the text"},
    {"page\x0c" "break", 1, "control character 0Ch in the text"},
    {std::string("nul\0byte", 8), 1, "control character 00h in the text"},
    {std::string("U\0T\0F\0", 6), 1, "control character 00h in the text"},  // UTF-16 without a mark
    {"\x1b[1mbold", 1, "control character 1Bh in the text"},
    {"end of file\x1a", 1, "control character 1Ah in the text"},
    {"del\x7f", 1, "control character 7Fh in the text"},
    // ... and in a directive's value.
    {"@title a\x05" "b", 1, "control character 05h in @title: write \\x05 if that byte is meant"},
    {"x\n@info \x7f", 2, "control character 7Fh in @info"},
    // Tabs, form feeds and page marks have no meaning in a header text.
    {"@title a\\tb", 1, "a tab (or \\t, \\f, \\p) has no meaning in @title"},
    {"@title a\tb", 1, "has no meaning in @title"},
    {"@title a\\pb\\fc", 1, "has no meaning in @title"},
    {"@heading H\\tI", 1, "has no meaning in @heading"},
    {"@info page\\f", 1, "has no meaning in @info"},
    {"x\n@section S1 \\t x", 2, "has no meaning in @section"},
    // A directive needs a name; only @# is a comment.
    {"@ title X", 1, "a directive needs a name right after @"},
    {"x\n@\n", 2, "a directive needs a name right after @"},
    {"x\n@\ttitle X\n", 2, "a directive needs a name right after @"},
    // Numbers of any length get the range they break.
    {"@margin 99999\nx", 1, "the margin must be 0 to 80"},
    {"@margin 00081\nx", 1, "the margin must be 0 to 80"},
    {"@colours 123456789012345\nx", 1, "the colour scheme must be 0 to 18"},
    {"@margin -1\nx", 1, "@margin needs a whole number"},
    // An unknown escape names the character after the backslash readably.
    {"caf\\\xc3\xa9", 1, "unknown escape \\\xc3\xa9"},
    {"a\\\tb", 1, "unknown escape \\ followed by U+0009"},
    {"a\\\xc2\x85", 1, "unknown escape \\ followed by U+0085"},
    {"a\\\xff", 1, "the line is not valid UTF-8"},
    {"@output print\tnone\nx", 1, "@output takes print, file, print file, or none"},
};
// clang-format on

// Reads a source fed in pieces of the given size.
std::vector<BookProblem> read_in_pieces(std::string_view source, std::size_t piece, BookBuilder& builder) {
  BookSourceReader reader(builder);
  for (std::size_t at = 0; at < source.size(); at += piece)
    if (!reader.feed(source.substr(at, piece))) break;
  return reader.finish();
}

// The first problem of a source: from reading it (whole, or in pieces of
// the given size) or, when it reads well, from building it.
BookProblem first_problem_of(const std::string& source, std::size_t piece = 0) {
  BookBuilder builder;
  std::vector<BookProblem> problems =
      piece == 0 ? read_book_source(source, builder) : read_in_pieces(source, piece, builder);
  if (problems.empty()) {
    std::vector<Byte> data;
    problems = builder.build(data);
  }
  return problems.empty() ? BookProblem{0, "no problem"} : problems[0];
}

TEST(BookSource, RefusalsNameTheLineAndTheFault) {
  for (const RefusalCase& c : REFUSALS) {
    SCOPED_TRACE(c.source);
    const BookProblem problem = first_problem_of(c.source);
    EXPECT_EQ(problem.source_line, c.line);
    EXPECT_NE(problem.message.find(c.message), std::string::npos) << problem.message;
  }
}

// The longest line that packing could still fit in a block: six characters to a word code.
constexpr std::size_t LONGEST_PACKABLE_LINE = MAX_STORED_LINE * WordTable::MAX_LENGTH;

// Where the pieces end must not matter: inside a mark, an escape, a UTF-8
// character, a CR LF or the byte order mark.
TEST(BookSource, ReadInPiecesAsAWhole) {
  const std::string source = "\xEF\xBB\xBF@title T\xc3\xaftle\r\n@# note\r\n@info \\ padded\r\n" +
                             source_of("@packing on\n", 2) + "\\x41\\\\</b>\r\nlast line, no line end\r";
  BookBuilder whole;
  ASSERT_TRUE(read_book_source(source, whole).empty());
  std::vector<Byte> expected;
  ASSERT_TRUE(whole.build(expected).empty());
  for (std::size_t piece : {1, 2, 3, 4, 5, 7, 4096}) {
    SCOPED_TRACE(piece);
    BookBuilder builder;
    const std::vector<BookProblem> problems = read_in_pieces(source, piece, builder);
    ASSERT_TRUE(problems.empty()) << problems[0].source_line << ": " << problems[0].message;
    std::vector<Byte> data;
    ASSERT_TRUE(builder.build(data).empty());
    EXPECT_TRUE(data == expected);
  }
  for (const RefusalCase& c : REFUSALS) {
    SCOPED_TRACE(c.source);
    const BookProblem problem = first_problem_of(c.source, 1);
    EXPECT_EQ(problem.source_line, c.line);
    EXPECT_NE(problem.message.find(c.message), std::string::npos) << problem.message;
  }
  // A lone byte order mark, or one with a line end, is no line or one empty line.
  for (const auto& [text, lines] : {std::pair<std::string, std::size_t>{"\xEF\xBB\xBF", 0}, {"\xEF\xBB\xBF\n", 1}}) {
    BookBuilder builder;
    EXPECT_TRUE(read_in_pieces(text, 1, builder).empty());
    EXPECT_EQ(builder.line_count(), lines);
  }
}

// Packed six characters to a word code, a line of six times a block's
// bytes still fits; one character more can never fit.
TEST(BookSource, ALongLineIsTakenAsLongAsPackingCanFitIt) {
  const std::size_t most = LONGEST_PACKABLE_LINE;
  BookBuilder builder;
  ASSERT_TRUE(read_book_source("@packing on\n" + std::string(most, 'x') + "\n", builder).empty());
  std::vector<Byte> data;
  const std::vector<BookProblem> problems = builder.build(data);
  EXPECT_TRUE(problems.empty()) << problems[0].message;

  BookBuilder too_long;
  BookSourceReader reader(too_long);
  EXPECT_TRUE(reader.feed("@packing on\n" + std::string(most, 'x')));
  // The last few bytes wait for what follows them (an escape may go on).
  EXPECT_FALSE(reader.feed("xxxxx"));
  EXPECT_FALSE(reader.feed("more text that is never read\n"));
  EXPECT_TRUE(reader.stopped());
  const std::vector<BookProblem> refused = reader.finish();
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].source_line, 2u);
  EXPECT_EQ(refused[0].message, "the line is longer than a text block holds (64,511 bytes)");
}

// A comment is passed over unkept, however long; a directive is not.
TEST(BookSource, ACommentOfAnyLengthIsPassedOver) {
  BookBuilder builder;
  EXPECT_TRUE(read_in_pieces("@#" + std::string(10 * LONGEST_PACKABLE_LINE, 'c') + "\nx\n", 65536, builder).empty());
  EXPECT_EQ(builder.line_count(), 1u);
}

// Past a limit that no later text can mend, the rest of a source is not read.
TEST(BookSource, ReadingStopsAtALimitNoTextCanMend) {
  std::string full;
  for (int k = 0; k < 10; ++k) full += std::string(300000, 'x') + "\n";
  std::string bad_lines;
  for (int k = 0; k < 1200; ++k) bad_lines += "bad \xff\n";
  const struct {
    std::string source;
    std::size_t problems;
    std::uint32_t line;   // of the last problem
    std::string message;  // of the last problem
  } cases[] = {
      {"@title " + std::string(MAX_STORED_LINE, ' ') + "x\n", 1, 1, "the directive line is longer than 64,511 bytes"},
      {"a\n" + full, 1, 11, "the seven text blocks are full"},
      {repeat("@heading h\n", 4), 1, 4, "more than 3 menu headings"},
      {repeat("@info i\n", 11), 1, 11, "more than 10 info lines"},
      {repeat("@section\nx\n", 141), 1, 281, "more than 140 sections"},
      {repeat("x\n", MAX_LINES + 1), 1, MAX_LINES + 1, "more than 16,800 lines"},
      {"bad \xff\n" + repeat("@heading h\n", 4), 2, 5, "more than 3 menu headings"},
      {bad_lines, 1000, 1000, "the line is not valid UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    BookBuilder builder;
    BookSourceReader reader(builder);
    EXPECT_FALSE(reader.feed(c.source + "x\n"));
    EXPECT_TRUE(reader.stopped());
    const std::vector<BookProblem> problems = reader.finish();
    ASSERT_EQ(problems.size(), c.problems);
    EXPECT_EQ(problems.back().source_line, c.line);
    EXPECT_EQ(problems.back().message, c.message);
  }
}

}  // namespace
