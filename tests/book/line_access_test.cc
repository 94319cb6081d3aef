// Line access on books in the simulated memory: blocks, expansion, the
// section of the top line, program tags and the header fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory.h"
#include "tests/support/loaded_book.h"
#include "viewer/book/book_data.h"
#include "viewer/book/line_walker.h"

namespace {

using namespace std::string_literals;

// Lines of 999 bytes: 64 of them fill a block (64 × 1,000 bytes).
std::string long_line(int n) {
  // The number stands at the front because line_text returns at most 255 characters, and the lines
  // must differ within them.
  std::string text = "L" + std::to_string(n) + ":";
  // Pads to 999 characters; the line end makes it 1,000 bytes. A 65th such line would need 65,000
  // bytes, more than the 64,512 of a block.
  text.resize(999, 'a');
  return text;
}

// Checks the first and last line of several blocks, where a comparison off by one would choose the
// neighbouring block.
TEST(BlockSelection, LinesFallIntoTheirBlocksAtTheBoundaries) {
  BookBuilder builder;
  builder.set_packing(Packing::never);
  const int lines = 64 * 6 + 10;  // six full blocks and some of block 7
  for (int n = 1; n <= lines; ++n) builder.add_line(long_line(n));
  load_built_book(builder);
  ASSERT_EQ(header_block_count(), 7);
  for (int k = 1; k <= 6; ++k) ASSERT_EQ(header_block_last_line(k), 64 * k);
  EXPECT_EQ(header_block_last_line(7), lines);

  struct Case {
    Word line;
    int block;
    Word offset;
  };
  const Case cases[] = {
      {1, 1, 0},       {64, 1, 63000},  {65, 2, 0},  {128, 2, 63000}, {129, 3, 0},
      {320, 5, 63000}, {384, 6, 63000}, {385, 7, 0}, {394, 7, 9000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The call returns the line number it was given and, as its lasting effect, points text_block
    // at the block of that line.
    EXPECT_EQ(select_text_block(c.line), c.line);
    EXPECT_EQ(text_block, text_block_address(c.block));
    EXPECT_EQ(header_line_offset(c.line), c.offset);
    // The stored line has 999 characters, but the text returned is cut at 255.
    EXPECT_EQ(line_text(c.line), long_line(c.line).substr(0, 255));
    EXPECT_EQ(text_block, text_block_address(c.block));  // the walk leaves its block current
  }
}

// Covers a book with fewer than seven blocks: 64 lines in block 1 and 6 in block 2.
TEST(BlockSelection, LinesAboveTheSixthBlocksLastLineAreInBlockSeven) {
  BookBuilder builder;
  builder.set_packing(Packing::never);
  for (int n = 1; n <= 70; ++n) builder.add_line(long_line(n));
  load_built_book(builder);
  EXPECT_EQ(header_block_count(), 2);
  for (int k = 2; k <= 7; ++k) EXPECT_EQ(header_block_last_line(k), 70);
  select_text_block(70);
  EXPECT_EQ(text_block, text_block_address(2));
  // A line number past the book's end goes to block 7 and expands to nothing.
  select_text_block(71);
  EXPECT_EQ(text_block, text_block_address(7));
  EXPECT_EQ(line_text(71), "");
}

// A packed book whose lines are stored exactly as the cases give them.
class LineExpansion : public ::testing::Test {
 public:
  // The entries take the codes 7Fh "th", 80h "e ", 81h "quick" and 82h "abcdef". add_stored_line
  // keeps the bytes as they are, so a case can hold codes and raw marks that add_line would encode
  // in its own way.
  void load(const std::vector<std::string>& stored, Packing packing) {
    BookBuilder builder;
    builder.set_packing(packing);
    builder.set_word_table({"th", "e ", "quick", "abcdef"});
    for (const std::string& s : stored) builder.add_stored_line(s);
    load_built_book(builder);
  }
};

// One stored line with its expected text in both kinds of book, since the same bytes mean
// different things in each.
struct ExpansionCase {
  std::string stored;
  // When false, the highlight switches (bytes 3 to 6, 16 and 17) are left out of the text;
  // prefixes and the form feed with its "~" stay.
  bool keep_controls;
  std::string packed;    // expansion in a packed book
  std::string unpacked;  // the same bytes in an unpacked book
  bool raw;              // raw_line after the walk in the packed book
};

// A tab becomes eight spaces at whatever column it stands; it does not fill up to a tab stop.
const std::string EIGHT = "        ";

// Used for the length limit: 50 times "abcdef" is 300 characters, of which 254 fit after the
// leading "x".
std::string repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// clang-format off
const ExpansionCase EXPANSION_CASES[] = {
    {"", true, "", "", false},
    {"plain text", true, "plain text", "plain text", false},
    {"\x7f\x80quick", true, "the quick", "\x7f\x80quick", false},
    {"\x81\x82", false, "quickabcdef", "\x81\x82", false},
    {"\x01\x7f\x80\xfe", true, "\x7f\x80\xfe", "\x01\x7f\x80\xfe", true},
    {"\x01", true, "", "\x01", true},
    {"a\x01" "b\x7f", true, "a\x01" "bth", "a\x01" "b\x7f", false},
    {"\xff\x7f", true, "\xff" "th", "\xff\x7f", false},
    {"\x03u\x04\x06" "b\x05\x10i\x11", true, "\x03u\x04\x06" "b\x05\x10i\x11", "\x03u\x04\x06" "b\x05\x10i\x11", false},
    {"\x03u\x04\x06" "b\x05\x10i\x11", false, "ubi", "ubi", false},
    {"-C-\x0c~\x03x", false, "-C-\x0c~x", "-C-\x0c~x", false},
    {"[X: date]\x0c~", false, "[X: date]\x0c~", "[X: date]\x0c~", false},
    {"\t", true, EIGHT, EIGHT, false},
    {"abc\tde\t", true, "abc" + EIGHT + "de" + EIGHT, "abc" + EIGHT + "de" + EIGHT, false},
    {"\x01\t\x7f", true, EIGHT + "\x7f", "\x01" + EIGHT + "\x7f", true},
    {std::string(300, 'x'), true, std::string(255, 'x'), std::string(255, 'x'), false},
    {std::string(40, '\t'), true, std::string(255, ' '), std::string(255, ' '), false},
    {"x" + std::string(50, '\x82'), true, "x" + repeated("abcdef", 50).substr(0, 254), "x" + std::string(50, '\x82'),
     false},
};
// clang-format on

// The cases in one book: packed, or the same bytes unpacked.
void expect_expansions(LineExpansion& fixture, Packing packing) {
  std::vector<std::string> stored;
  // Keeps the order of the table, so case i is line i + 1 of the book.
  for (const ExpansionCase& c : EXPANSION_CASES) stored.push_back(c.stored);
  fixture.load(stored, packing);
  const bool packed = packing == Packing::always;
  ASSERT_EQ(header_packed(), packed);
  for (std::size_t i = 0; i < std::size(EXPANSION_CASES); ++i) {
    const ExpansionCase& c = EXPANSION_CASES[i];
    SCOPED_TRACE(i);
    // For 7Fh 80h "quick" the packed book gives "th", "e " and "quick", so "the quick"; the
    // unpacked book returns the two bytes unchanged. A word or tab that crosses character 255 is
    // cut there.
    EXPECT_EQ(line_text(static_cast<Word>(i + 1), c.keep_controls), packed ? c.packed : c.unpacked);
    // line_text sets raw_line as it walks the line, so it is read before the next line is
    // expanded. In an unpacked book a leading byte 1 is plain text and the flag stays false.
    EXPECT_EQ(raw_line, packed && c.raw);
  }
}

TEST_F(LineExpansion, PackedBook) { expect_expansions(*this, Packing::always); }
// Word codes and the raw mark have no meaning here, but tabs still expand and highlight switches
// are still dropped on request.
TEST_F(LineExpansion, UnpackedBookKeepsEveryByte) { expect_expansions(*this, Packing::never); }

TEST_F(LineExpansion, LinePastTheEndIsEmpty) {
  load({"one", "two"}, Packing::always);
  // Starts with text in it, to show that the call empties the string and does not merely leave it
  // alone.
  String text("left over");
  get_line_text(3, text, true);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(line_text(2), "two");
}

TEST_F(LineExpansion, ReadsTheSimulatedMemoryEveryTime) {
  // clang-format off
  load({"first line", "\x7f" "e second"}, Packing::always);
  // clang-format on
  EXPECT_EQ(line_text(2), "the second");
  write_byte(line_start(1), 'F');
  write_byte(line_start(1) + 4, LINE_END);
  EXPECT_EQ(line_text(1), "Firs");
  // A word-table entry rewritten in the data segment shows at once.
  write_byte(WORD_TABLE_ADDRESS + 1, 'T');
  EXPECT_EQ(line_text(2), "The second");
  EXPECT_EQ(word_table_entry(0), "Th");
}

// A book of 100 lines with sections starting at the given lines.
void load_sections(const std::vector<int>& starts) {
  BookBuilder builder;
  std::size_t next = 0;
  for (int n = 1; n <= 100; ++n) {
    // The starts must be in ascending order and within 1 to 100: one that is never reached would
    // also hold back those after it.
    if (next < starts.size() && starts[next] == n) {
      // The section is opened before its first line is added, so it starts at line n.
      builder.start_untitled_section();
      ++next;
    }
    builder.add_line("line " + std::to_string(n));
  }
  load_built_book(builder);
}

TEST(SectionOfTopLine, FirstAndLastLine) {
  struct Case {
    std::vector<int> starts;
    Word top;
    Word first;
    Word last;
  };
  const Case cases[] = {
      {{}, 1, 1, 100},
      {{}, 57, 1, 100},
      {{10}, 1, 10, 100},
      {{10}, 10, 10, 100},
      {{10}, 100, 10, 100},
      {{1, 50}, 1, 1, 49},
      {{1, 50}, 49, 1, 49},
      {{1, 50}, 50, 50, 100},
      {{10, 40, 70}, 5, 10, 39},
      {{10, 40, 70}, 10, 10, 39},
      {{10, 40, 70}, 39, 10, 39},
      {{10, 40, 70}, 40, 40, 69},
      {{10, 40, 70}, 69, 40, 69},
      {{10, 40, 70}, 70, 70, 100},
      {{10, 40, 70}, 100, 70, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.starts.size() << " sections, top line " << c.top);
    load_sections(c.starts);
    ASSERT_EQ(header_section_count(), c.starts.size());
    // Both functions take the top line from this module variable, not as an argument.
    top_line = c.top;
    EXPECT_EQ(section_first_line(), c.first);
    EXPECT_EQ(section_last_line(), c.last);
  }
}

// One letter an item: c character, t tab, w word code, h highlight switch,
// p page mark, f form feed.
char item_letter(LineItem item) {
  switch (item) {
    case LineItem::tab: return 't';
    case LineItem::word_code: return 'w';
    case LineItem::control: return 'h';
    case LineItem::page_mark: return 'p';
    case LineItem::form_feed: return 'f';
    // Plain characters come here, as does a byte of the word-code range in a raw line or an
    // unpacked book.
    default: return 'c';
  }
}

// Walks byte strings held outside the simulated memory, which shows that the walker needs no more
// than a way to read byte i, a bound and the packed flag.
TEST(LineWalker, RawMarkPrefixesItemsAndTheLineEnd) {
  struct Case {
    std::string bytes;  // as stored; the walk may read all of them
    bool packed;
    bool raw;
    LinePrefix prefix;
    std::uint32_t shown_from;  // where the screen's part begins
    const char* items;         // from there to the end
  };
  const Case cases[] = {
      {"ab\r", true, false, LinePrefix::none, 0, "cc"},
      {"\x01\x80x\r", true, true, LinePrefix::none, 1, "cc"},  // raw: 80h stands for itself
      {"\x01\x80x\r", false, false, LinePrefix::none, 0, "ccc"},
      {"\x80\x03\t\x0c~\x04\x05\x06\x10\x11\xfe\xff\r", true, false, LinePrefix::none, 0, "whtfphhhhhwc"},
      {"-C-ab\r", true, false, LinePrefix::screen_only, 3, "cc"},
      {"\x01-C-ab\r", true, true, LinePrefix::screen_only, 4, "cc"},
      {"-C-[X:a]\r", true, false, LinePrefix::screen_only, 3, "ccccc"},
      {"[X: date]r\r", true, false, LinePrefix::program_tag, 9, "c"},
      {"[X: date\r", true, false, LinePrefix::program_tag, 8, ""},  // no "]": the tag runs to the end
      {"-C\r-x\r", true, false, LinePrefix::none, 0, "cc"},         // the line end stops a prefix
      {"[X\r:]\r", true, false, LinePrefix::none, 0, "cc"},
      {"abc", true, false, LinePrefix::none, 0, "ccc"},  // no line end: the walk stops at the bound
      {"[X:ab", true, false, LinePrefix::program_tag, 5, ""},
      {"-C", true, false, LinePrefix::none, 0, "cc"},
      {"\x01", true, true, LinePrefix::none, 1, ""},
      {"", true, false, LinePrefix::none, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes) + (c.packed ? " packed" : " unpacked"));
    const std::string bytes = c.bytes;
    // at() throws beyond the string's end, so a walker that reads past its bound fails the test.
    auto walk = walk_stored_line([&bytes](std::uint32_t i) { return static_cast<Byte>(bytes.at(i)); },
                                 static_cast<std::uint32_t>(bytes.size()), c.packed);
    EXPECT_EQ(walk.raw_line(), c.raw);
    // The prefix is known before anything is skipped. One prefix is recognised at most: in
    // "-C-[X:a]" the tag after "-C-" counts as five plain characters.
    EXPECT_EQ(walk.prefix(), c.prefix);
    EXPECT_EQ(walk.skip_hidden_prefix(), c.prefix);
    // The position counts stored bytes, the raw mark included: "-C-ab" is shown from 3, the same
    // line behind a raw mark from 4.
    EXPECT_EQ(walk.position(), c.shown_from);
    std::string items;
    for (; !walk.at_end(); walk.next()) items += item_letter(walk.item());
    EXPECT_EQ(items, c.items);
    // Holds for strings without a line end too: at the bound the walker reports one, so callers
    // need no second end test.
    EXPECT_EQ(walk.byte(), LINE_END);
  }
}

TEST(ExecTagEnd, PositionOfTheClosingBracket) {
  struct Case {
    const char* text;
    // The 1-based position of the first "]", or the length + 1 for a tag left open, or 0 when the
    // text does not begin with "[X:". Thus "[X: date]" and "[X: date" both give 9.
    Word end;
  };
  const Case cases[] = {
      {"", 0},
      {"[X", 0},
      {"[X:", 4},
      {"[X:]", 4},
      {"[X: date]", 9},
      {"[X: date", 9},
      {"[X:a]b]", 5},
      {"x[X:]", 0},
      {"[x: date]", 0},
      {"-C-[X: date]", 0},
      {"[X:   ]  rest", 7},
      {"[X:a\rb]", 7},  // a text is read to its length: byte 13 ends no tag
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(exec_tag_end(String(c.text)), c.end);
  }
  String full("[X:");
  while (full.length() < 255) full.append(Byte{'a'});
  // This value does not fit in a Byte, so the result has to be a Word.
  EXPECT_EQ(exec_tag_end(full), 256);  // a full line without "]": its length + 1
}

TEST(ByteSets, HoldExactlyTheirValues) {
  // Counts in an int, because a Byte would wrap from 255 to 0 and the loop would not end.
  for (int b = 0; b < 256; ++b) {
    const Byte v = static_cast<Byte>(b);
    // 255 is outside the set and stays an ordinary character even in a packed line.
    EXPECT_EQ(set_contains(word_code_set, v), b >= 127 && b <= 254) << b;
    EXPECT_EQ(set_contains(control_byte_set, v), b == 3 || b == 4 || b == 5 || b == 6 || b == 16 || b == 17) << b;
  }
}

TEST(HeaderFields, ReadAndWrittenInPlace) {
  BookBuilder builder;
  builder.set_title("A Title");
  builder.set_margin(4);
  builder.set_colour_scheme(7);
  builder.set_menu_style(2);
  builder.set_output_options(OUTPUT_FILE_ONLY);
  builder.add_menu_heading("Heading one");
  builder.add_menu_heading("Heading two");
  builder.add_info_line("Info one");
  builder.start_section("First");
  builder.add_line("a");
  builder.start_section("Second");
  builder.add_line("b");
  builder.add_line("c");
  // This section has no title, so the book has three sections but two titles. The untitled one
  // comes last, which keeps title n with section n.
  builder.start_untitled_section();
  builder.add_line("d");
  load_built_book(builder);

  EXPECT_EQ(book_header, BOOK_HEADER_ADDRESS);
  EXPECT_EQ(text_block, text_block_address(1));
  EXPECT_EQ(line_count, 4);
  EXPECT_EQ(header_line_count(), 4);
  EXPECT_EQ(header_title(), "A Title");
  EXPECT_EQ(header_margin(), 4);
  EXPECT_EQ(header_colour_scheme(), 7);
  EXPECT_EQ(header_menu_style(), 2);
  EXPECT_EQ(header_output_options(), OUTPUT_FILE_ONLY);
  EXPECT_EQ(header_menu_heading_count(), 2);
  EXPECT_EQ(header_menu_heading(2), "Heading two");
  EXPECT_EQ(header_info_line_count(), 1);
  EXPECT_EQ(header_info_line(1), "Info one");
  EXPECT_EQ(header_section_title_count(), 2);
  EXPECT_EQ(header_section_title(1), "First");
  EXPECT_EQ(header_section_title(2), "Second");
  EXPECT_EQ(header_section_count(), 3);
  EXPECT_EQ(header_section_start(1), 1);
  EXPECT_EQ(header_section_start(2), 2);
  EXPECT_EQ(header_section_start(3), 4);

  set_header_colour_scheme(12);
  set_header_menu_style(1);
  // Only the length and three characters are rewritten. The fourth character of "Second" remains
  // in place, beyond the new length.
  set_header_section_title(2, "Sec");
  EXPECT_EQ(header_colour_scheme(), 12);
  EXPECT_EQ(header_menu_style(), 1);
  EXPECT_EQ(header_section_title(2), "Sec");
  EXPECT_EQ(read_byte(BOOK_HEADER_ADDRESS + BookHeader::section_title(2) + 4), 'o');  // the old characters stay
  EXPECT_EQ(header_section_title(1), "First");
}

TEST(ModuleState, ResetGivesTheStartValues) {
  BookBuilder builder;
  builder.add_stored_line("\x01x");
  // Set after the line was added, and still in force, since the packing is applied when the book
  // is built.
  builder.set_packing(Packing::always);
  load_built_book(builder);
  top_line = 9;
  // Expanding the raw line sets raw_line to true. With top_line at 9 and a book loaded, the
  // checked variables are off their start values, so the reset has something to undo.
  line_text(1);
  reset_book_module();
  EXPECT_EQ(book_header, NIL_POINTER);
  EXPECT_EQ(text_block, NIL_POINTER);
  EXPECT_EQ(line_count, 0);
  EXPECT_FALSE(raw_line);
  EXPECT_EQ(top_line, 1);
}

}  // namespace
