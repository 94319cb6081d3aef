// The book in the simulated memory and the line access on it: which block
// holds a line, a line expanded into a string, the section of the top line,
// the end of a program tag, and the header's fields read (and, for the few
// the viewer changes, written) in place through far pointers.
#pragma once

#include "platform/far_pointer.h"
#include "platform/memory.h"
#include "platform/strings.h"
#include "platform/types.h"
#include "viewer/book/book_format.h"
#include "viewer/book/line_walker.h"

// Exactly the word codes 127..254.
extern const ByteSet word_code_set;
// Exactly the six highlight switches 3, 4, 5, 6, 16, 17.
extern const ByteSet control_byte_set;

// The book header.
extern FarPointer& book_header;
// The current text block: the one that holds the line looked up last.
extern FarPointer& text_block;
// The viewer's copy of the header's line count; every line test uses it.
extern Word& line_count;
// Whether the line walked last begins with RAW_LINE_MARK in a packed book.
extern bool& raw_line;
// The number of the line on the first text row; the viewer's navigation
// keeps it, the section routines read it.
extern Word& top_line;

// Puts every variable of the module back to its start value (nil pointers,
// no lines, top line 1).
void reset_book_module();

// Copies book data laid out as the authoring tool writes it (header, blocks
// 1 to 7, word table; BookData::SIZE bytes) to its places in memory.
void load_book_data(const Byte* data);
// Points the module at the book in memory: book_header, text_block (block 1)
// and line_count from the header, as the viewer's start-up does.
void attach_book();

// text_block := the block that holds line n; returns n.
Word select_text_block(Word n);
// The first byte of line n: selects its block and adds its offset.
FarPointer line_start(Word n);
// The bytes of a stored line in the simulated memory, from its first byte.
struct BookLineBytes {
  FarPointer start;
  Byte operator()(std::uint32_t i) const { return read_byte(start + i); }
};
using BookLineWalker = LineWalker<BookLineBytes>;
// A walk over line n (1..line_count) from its first byte: selects its block
// and sets raw_line. Defined below, inline: every drawn and expanded line
// begins with it.
BookLineWalker walk_book_line(Word n);
// text := line n expanded (word codes, tabs; control bytes kept only when
// keep_controls); empty when n > line_count. Sets raw_line.
void get_line_text(Word n, String& text, bool keep_controls);
// First and last line of the section that holds top_line.
Word section_first_line();
Word section_last_line();
// 0 when text is no program line, else the position of the "]" that closes
// its tag, or the length + 1 when none does (256 for a full line, hence a
// word).
Word exec_tag_end(const String& text);

// The characters of word-table entry e (0..127).
ShortString<WordTable::MAX_LENGTH> word_table_entry(int e);

// Header fields, read in place through book_header. Indexes are 1-based.
Byte header_block_count();
Byte header_margin();
Byte header_colour_scheme();
void set_header_colour_scheme(Byte scheme);
ShortString<TITLE_LENGTH> header_title();
Byte header_menu_heading_count();
ShortString<MENU_HEADING_LENGTH> header_menu_heading(int k);
Byte header_menu_style();
void set_header_menu_style(Byte style);
Byte header_section_title_count();
ShortString<SECTION_TITLE_LENGTH> header_section_title(int i);
// Writes the length byte and the characters; positions after them keep
// what they held.
void set_header_section_title(int i, const ShortString<SECTION_TITLE_LENGTH>& title);
Word header_block_last_line(int k);
Word header_line_count();
Word header_line_offset(Word n);
Byte header_section_count();
Word header_section_start(int i);
bool header_packed();
Byte header_info_line_count();
ShortString<INFO_LINE_LENGTH> header_info_line(int i);
Byte header_output_options();

// A line never reaches past the end of its block's area.
inline BookLineWalker walk_book_line(Word n) {
  const FarPointer start = line_start(n);
  const std::uint32_t available = start.offset < TEXT_BLOCK_SIZE ? TEXT_BLOCK_SIZE - start.offset : 0;
  BookLineWalker walk(BookLineBytes{start}, available, header_packed());
  raw_line = walk.raw_line();
  return walk;
}
