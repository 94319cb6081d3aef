// The book in the simulated memory and the line access on it.
#include "viewer/book/book_data.h"

#include "platform/memory.h"
#include "viewer/book/line_expansion.h"

const ByteSet word_code_set = ByteSet::range(WORD_CODE_FIRST, WORD_CODE_LAST);
const ByteSet control_byte_set = {CTRL_UNDERLINE_ON, CTRL_UNDERLINE_OFF, CTRL_BOLD_OFF,
                                  CTRL_BOLD_ON,      CTRL_ITALIC_ON,     CTRL_ITALIC_OFF};

namespace {

// The module's state and its start values: no book yet, top line 1.
struct BookState {
  FarPointer book_header = NIL_POINTER;
  FarPointer text_block = NIL_POINTER;
  Word line_count = 0;
  bool raw_line = false;
  Word top_line = 1;
};

BookState state;

}  // namespace

FarPointer& book_header = state.book_header;
FarPointer& text_block = state.text_block;
Word& line_count = state.line_count;
bool& raw_line = state.raw_line;
Word& top_line = state.top_line;

namespace {

// A string field of the header: length byte, then up to N characters.
template <std::size_t N>
ShortString<N> read_string(FarPointer address) {
  ShortString<N> text;
  const Byte length = read_byte(address);
  for (Word i = 1; i <= length && i <= N; ++i) text.append(read_byte(address + i));
  return text;
}

}  // namespace

// A fresh record.
void reset_book_module() { state = {}; }

// Header, blocks and word table each go to their own place.
void load_book_data(const Byte* data) {
  copy_to_memory(BOOK_HEADER_ADDRESS, data + BookData::HEADER, BookHeader::SIZE);
  for (int k = 1; k <= TEXT_BLOCK_COUNT; ++k)
    copy_to_memory(text_block_address(k), data + BookData::block(k), TEXT_BLOCK_SIZE);
  copy_to_memory(WORD_TABLE_ADDRESS, data + BookData::WORD_TABLE, WordTable::SIZE);
}

// What the viewer's start-up sets before any line is read.
void attach_book() {
  book_header = BOOK_HEADER_ADDRESS;
  text_block = text_block_address(1);
  line_count = header_line_count();
}

// At most six comparisons choose the block.
Word select_text_block(Word n) {
  int k = 1;
  while (k < TEXT_BLOCK_COUNT && n > header_block_last_line(k)) ++k;
  text_block = text_block_address(k);
  return n;
}

// The block's segment with the line's offset.
FarPointer line_start(Word n) {
  select_text_block(n);
  return {text_block.segment, header_line_offset(n)};
}

// The walk stops at LINE_END, at the end of the block area, or once the
// text holds 255 characters.
void get_line_text(Word n, String& text, bool keep_controls) {
  text.set_length(0);
  if (n > line_count) return;
  expand_line(
      walk_book_line(n), [](Word i) { return read_byte(WORD_TABLE_ADDRESS + i); }, keep_controls, text);
}

// The lines before the first section start count as its section.
Word section_first_line() {
  const Byte m = header_section_count();
  if (m == 0) return 1;
  const Word t = top_line;
  if (t < header_section_start(1)) return header_section_start(1);
  for (int i = 1; i < m; ++i)
    if (header_section_start(i) <= t && t < header_section_start(i + 1)) return header_section_start(i);
  return header_section_start(m);
}

// One before the next section's start, or the book's last line.
Word section_last_line() {
  const Byte m = header_section_count();
  if (m == 0) return line_count;
  const Word t = top_line;
  if (t < header_section_start(1)) return m > 1 ? static_cast<Word>(header_section_start(2) - 1) : line_count;
  for (int i = 1; i < m; ++i)
    if (t < header_section_start(i + 1)) return static_cast<Word>(header_section_start(i + 1) - 1);
  return line_count;
}

// The tag walk tests the prefix itself: a line that does not start with it
// has no tag.
Word exec_tag_end(const String& text) { return static_cast<Word>(program_tag_end(text.data(), text.length())); }

// Entry e of the word table in the data segment.
ShortString<WordTable::MAX_LENGTH> word_table_entry(int e) {
  return read_string<WordTable::MAX_LENGTH>(WORD_TABLE_ADDRESS + WordTable::entry(e));
}

// Header fields.
Byte header_block_count() { return read_byte(book_header + BookHeader::BLOCK_COUNT); }
Byte header_margin() { return read_byte(book_header + BookHeader::MARGIN); }
Byte header_colour_scheme() { return read_byte(book_header + BookHeader::COLOUR_SCHEME); }
void set_header_colour_scheme(Byte scheme) { write_byte(book_header + BookHeader::COLOUR_SCHEME, scheme); }
ShortString<TITLE_LENGTH> header_title() { return read_string<TITLE_LENGTH>(book_header + BookHeader::TITLE); }
Byte header_menu_heading_count() { return read_byte(book_header + BookHeader::MENU_HEADING_COUNT); }
ShortString<MENU_HEADING_LENGTH> header_menu_heading(int k) {
  return read_string<MENU_HEADING_LENGTH>(book_header + BookHeader::menu_heading(k));
}
Byte header_menu_style() { return read_byte(book_header + BookHeader::MENU_STYLE); }
void set_header_menu_style(Byte style) { write_byte(book_header + BookHeader::MENU_STYLE, style); }
Byte header_section_title_count() { return read_byte(book_header + BookHeader::SECTION_TITLE_COUNT); }
ShortString<SECTION_TITLE_LENGTH> header_section_title(int i) {
  return read_string<SECTION_TITLE_LENGTH>(book_header + BookHeader::section_title(i));
}
void set_header_section_title(int i, const ShortString<SECTION_TITLE_LENGTH>& title) {
  const FarPointer address = book_header + BookHeader::section_title(i);
  write_byte(address, title.length());
  for (Word c = 1; c <= title.length(); ++c) write_byte(address + c, title[c]);
}
Word header_block_last_line(int k) { return read_word(book_header + BookHeader::block_last_line(k)); }
Word header_line_count() { return read_word(book_header + BookHeader::LINE_COUNT); }
Word header_line_offset(Word n) { return read_word(book_header + BookHeader::line_offset(n)); }
Byte header_section_count() { return read_byte(book_header + BookHeader::SECTION_COUNT); }
Word header_section_start(int i) { return read_word(book_header + BookHeader::section_start(i)); }
bool header_packed() { return read_byte(book_header + BookHeader::PACKED) != 0; }
Byte header_info_line_count() { return read_byte(book_header + BookHeader::INFO_LINE_COUNT); }
ShortString<INFO_LINE_LENGTH> header_info_line(int i) {
  return read_string<INFO_LINE_LENGTH>(book_header + BookHeader::info_line(i));
}
Byte header_output_options() { return read_byte(book_header + BookHeader::OUTPUT_OPTIONS); }
