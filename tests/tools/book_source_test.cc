// The book source: every form a line can take, read back through the line
// access; the directives that fill the header.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/book/loaded_book.h"
#include "tools/book_source.h"
#include "viewer/book/book_data.h"

namespace {

struct FormCase {
  std::string source;    // one line of the source
  std::string expected;  // get_line_text with keep_controls
};

const std::string EIGHT(8, ' ');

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
  EXPECT_EQ(header_title(), "\x9a" "n\x8b" "code Title");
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
  } cases[] = {{"print file", 3}, {"file print", 3}, {"file", 2}, {"print", 1}, {"none", 0}};
  for (const auto& c : cases) {
    BookBuilder builder;
    ASSERT_TRUE(read_book_source(std::string("@output ") + c.words + "\nx\n", builder).empty()) << c.words;
    load_built_book(builder);
    EXPECT_EQ(header_output_options(), c.options) << c.words;
  }
}

}  // namespace
