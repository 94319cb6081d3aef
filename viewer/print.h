// Printing the book, a section or the screen on a Hewlett-Packard laser or
// an Epson dot-matrix printer, in numbered pages with the highlights as
// printer codes.
#pragma once

#include "platform/strings.h"
#include "platform/types.h"

constexpr Integer PAGE_LENGTH_DEFAULT = 66;
constexpr Integer PAGE_LENGTH_MIN = 13;
constexpr Integer PAGE_LENGTH_MAX = 199;
// The number line and five empty lines.
constexpr Word PAGE_HEADER_LINES = 6;
// Line ends that end a laser printer's page; so a page holds
// page_length - 12 text lines.
constexpr Word PAGE_FOOTER_LINES = 6;
// The page number is right-aligned in this many columns, its full stop behind.
constexpr Integer PAGE_NUMBER_WIDTH = 73;
// Characters of a page-length answer that count.
constexpr Byte PAGE_LENGTH_ANSWER_LENGTH = 8;
// Characters of one printer code.
constexpr Byte PRINTER_CODE_LENGTH = 7;

using PrinterCode = ShortString<PRINTER_CODE_LENGTH>;

// The codes of one printer type.
struct PrinterCodes {
  PrinterCode bold_on;
  PrinterCode bold_off;
  PrinterCode italic_on;
  PrinterCode italic_off;
  PrinterCode underline_on;
  PrinterCode underline_off;
  PrinterCode page_length_code;
};

// The two code tables.
extern const PrinterCodes LASER_PRINTER_CODES;
extern const PrinterCodes EPSON_PRINTER_CODES;

// The codes of the current print, set at every Print.
extern PrinterCodes& printer_codes;
// Hewlett-Packard laser codes (true) or Epson dot-matrix codes.
extern bool& laser_printer;
// Printer lines per page.
extern Integer& page_length;
// The page being printed.
extern Word& page_number;
// Box-drawing bytes printed as "-", "|" and "+"; the next default.
extern bool& alternative_line_chars;
// The last answer to "Continue with next page"; the next default.
extern bool& continue_printing;

// The P command.
void print_text();
// Whether the first parallel printer reports itself ready (INT 17h).
bool printer_ready();
// page_length back to 66 and printer_codes from laser_printer's table.
void set_printer_codes();
// A Yes/No question on the last row with flag as its default; Y or N sets
// the flag, Enter keeps it. It cannot be cancelled.
void ask_yes_no(const String& text, bool& flag);
// The printing banner on the last row, yellow on blue; the rest of the row stays.
void show_printing_banner();
// The page-length command of the current codes for page_length.
ShortString<PAGE_LENGTH_ANSWER_LENGTH> page_length_command();

void reset_print_module();
