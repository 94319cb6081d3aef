// The book's byte format: the header record and its field offsets, the text
// blocks, the word table, the meaning of every byte of a line and the two
// line prefixes. Constants only; the viewer's line access, the authoring
// tool and the tests all take the format from here, and read a line's bytes
// through the one walker of viewer/book/line_walker.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/image.h"
#include "platform/types.h"

// Bytes of a line.
constexpr Byte RAW_LINE_MARK = 1;  // first byte of a packed book's line: no word codes in it
constexpr Byte CTRL_UNDERLINE_ON = 3;
constexpr Byte CTRL_UNDERLINE_OFF = 4;
constexpr Byte CTRL_BOLD_OFF = 5;
constexpr Byte CTRL_BOLD_ON = 6;
constexpr Byte CTRL_ITALIC_ON = 16;
constexpr Byte CTRL_ITALIC_OFF = 17;
constexpr Byte TAB_CHAR = 9;
constexpr Byte FORM_FEED = 12;
constexpr Byte LINE_END = 13;
constexpr Byte PAGE_MARK = 126;
constexpr Byte WORD_CODE_FIRST = 127;
constexpr Byte WORD_CODE_LAST = 254;
constexpr Byte TAB_WIDTH = 8;

// Line prefixes, tested on a line's first bytes (after a raw mark).
constexpr std::string_view SCREEN_ONLY_PREFIX = "-C-";
constexpr std::string_view EXEC_TAG_PREFIX = "[X:";
constexpr Byte EXEC_TAG_CLOSE = ']';

// Limits of the book.
constexpr Word MAX_LINES = 16800;
constexpr Byte MAX_SECTION_TITLES = 56;
constexpr Byte MAX_SECTION_STARTS = 140;
constexpr Byte MAX_INFO_LINES = 10;
constexpr Byte MAX_MENU_HEADINGS = 3;
constexpr Byte TITLE_LENGTH = 30;
constexpr Byte MENU_HEADING_LENGTH = 40;
constexpr Byte SECTION_TITLE_LENGTH = 40;
constexpr Byte INFO_LINE_LENGTH = 58;
constexpr Byte MAX_MARGIN = 80;
constexpr Byte COLOUR_SCHEME_MAX = 18;
constexpr Byte MENU_STYLE_FIRST = 1;
constexpr Byte MENU_STYLE_LAST = 3;

// Values of the header's output_options.
constexpr Byte OUTPUT_PRINT_ONLY = 1;
constexpr Byte OUTPUT_FILE_ONLY = 2;
constexpr Byte OUTPUT_PRINT_AND_FILE = 3;

// What fills every unused byte of the header.
constexpr Byte HEADER_FILLER = 0x49;

// The book header record: field offsets from its first byte.
namespace BookHeader {
constexpr std::uint32_t SIZE = 36946;
constexpr Word BLOCK_COUNT = 0x0000;
constexpr Word MARGIN = 0x0001;
constexpr Word COLOUR_SCHEME = 0x0002;
constexpr Word TITLE = 0x0003;
constexpr Word MENU_HEADING_COUNT = 0x0022;
constexpr Word MENU_HEADINGS = 0x0023;
constexpr Word MENU_STYLE = 0x009E;
constexpr Word SECTION_TITLE_COUNT = 0x009F;
constexpr Word SECTION_TITLES = 0x00A0;
constexpr Word BLOCK_LAST_LINE = 0x0998;
constexpr Word LINE_COUNT = 0x09A6;
constexpr Word LINE_OFFSETS = 0x09A8;
constexpr Word SECTION_COUNT = 0x8CE8;
constexpr Word SECTION_STARTS = 0x8CE9;
constexpr Word PACKED = 0x8E01;
constexpr Word INFO_LINE_COUNT = 0x8E02;
constexpr Word INFO_LINES = 0x8E03;
constexpr Word OUTPUT_OPTIONS = 0x9051;

// Offsets of the k-th (1-based) entry of the header's tables.
constexpr Word menu_heading(int k) { return static_cast<Word>(MENU_HEADINGS + (MENU_HEADING_LENGTH + 1) * (k - 1)); }
constexpr Word section_title(int i) { return static_cast<Word>(SECTION_TITLES + (SECTION_TITLE_LENGTH + 1) * (i - 1)); }
constexpr Word block_last_line(int k) { return static_cast<Word>(BLOCK_LAST_LINE + 2 * (k - 1)); }
constexpr Word line_offset(int n) { return static_cast<Word>(LINE_OFFSETS + 2 * (n - 1)); }
constexpr Word section_start(int i) { return static_cast<Word>(SECTION_STARTS + 2 * (i - 1)); }
constexpr Word info_line(int i) { return static_cast<Word>(INFO_LINES + (INFO_LINE_LENGTH + 1) * (i - 1)); }
}  // namespace BookHeader

static_assert(BookHeader::TITLE + TITLE_LENGTH + 1 == BookHeader::MENU_HEADING_COUNT);
static_assert(BookHeader::menu_heading(MAX_MENU_HEADINGS + 1) == BookHeader::MENU_STYLE);
static_assert(BookHeader::section_title(MAX_SECTION_TITLES + 1) == BookHeader::BLOCK_LAST_LINE);
static_assert(BookHeader::block_last_line(TEXT_BLOCK_AREAS + 1) == BookHeader::LINE_COUNT);
static_assert(BookHeader::line_offset(MAX_LINES + 1) == BookHeader::SECTION_COUNT);
static_assert(BookHeader::section_start(MAX_SECTION_STARTS + 1) == BookHeader::PACKED);
static_assert(BookHeader::info_line(MAX_INFO_LINES + 1) == BookHeader::OUTPUT_OPTIONS);
static_assert(BookHeader::OUTPUT_OPTIONS + 1u == BookHeader::SIZE);
static_assert(BookHeader::SIZE == BOOK_HEADER_BYTES);

// The text blocks: whole lines, each ended by LINE_END.
namespace TextBlock {
constexpr std::uint32_t SIZE = 64512;
}  // namespace TextBlock
constexpr int TEXT_BLOCK_COUNT = 7;
constexpr std::uint32_t TEXT_BLOCK_SIZE = TextBlock::SIZE;
static_assert(TEXT_BLOCK_COUNT == TEXT_BLOCK_AREAS && TEXT_BLOCK_SIZE == TEXT_BLOCK_BYTES);

// The word table: entry e (0..127) for word code e + 127, a length byte
// (2..6), the characters, then zero bytes up to 7.
namespace WordTable {
constexpr int ENTRY_COUNT = 128;
constexpr int ENTRY_SIZE = 7;
constexpr std::uint32_t SIZE = ENTRY_COUNT * ENTRY_SIZE;
constexpr Byte MIN_LENGTH = 2;
constexpr Byte MAX_LENGTH = 6;
constexpr Word entry(int e) { return static_cast<Word>(ENTRY_SIZE * e); }
}  // namespace WordTable
static_assert(WordTable::ENTRY_COUNT == WORD_CODE_LAST - WORD_CODE_FIRST + 1);

// Book data as the authoring tool writes it and the loader takes it: the
// header, blocks 1 to 7, the word table, one after another.
namespace BookData {
constexpr std::uint32_t HEADER = 0;
constexpr std::uint32_t block(int k) { return BookHeader::SIZE + static_cast<std::uint32_t>(k - 1) * TEXT_BLOCK_SIZE; }
constexpr std::uint32_t WORD_TABLE = block(TEXT_BLOCK_COUNT + 1);
constexpr std::uint32_t SIZE = WORD_TABLE + WordTable::SIZE;
}  // namespace BookData
static_assert(BookData::SIZE == 489426);

// The program's book area: a signature, the book data, an end marker. The
// authoring tool finds the area by the two markers to write a new book
// into a finished viewer; the assembly file that lays out the area spells
// the same bytes.
constexpr std::string_view BOOK_AREA_SIGNATURE = "BOOKVIEW-BOOK-A1";
constexpr std::string_view BOOK_AREA_END_MARKER = "BOOKVIEW-BOOK-Z1";
static_assert(BOOK_AREA_SIGNATURE.size() == 16 && BOOK_AREA_END_MARKER.size() == 16);

// Where each part of the book lies in the simulated memory.
constexpr FarPointer BOOK_HEADER_ADDRESS{BOOK_HEADER_SEGMENT, 0};
constexpr FarPointer text_block_address(int k) { return {text_block_segment(k), 0}; }

// Whether a byte switches the highlight on or off.
constexpr bool is_control_byte(Byte b) {
  return b == CTRL_UNDERLINE_ON || b == CTRL_UNDERLINE_OFF || b == CTRL_BOLD_OFF || b == CTRL_BOLD_ON ||
         b == CTRL_ITALIC_ON || b == CTRL_ITALIC_OFF;
}
constexpr bool is_word_code(Byte b) { return b >= WORD_CODE_FIRST && b <= WORD_CODE_LAST; }

// Bytes that a word-table entry may hold: characters that take exactly one
// column on the screen and mean nothing to any reader of a line, so that a
// packed line looks the same walked raw or expanded. "]" is left out since
// the screen looks for it in the raw bytes to end a program tag.
constexpr bool is_word_character(Byte b) { return b >= 32 && b < PAGE_MARK && b != EXEC_TAG_CLOSE; }
