// The viewer's screen: one book line drawn on a text row with the margin,
// the sideways shift, highlights, word codes, tabs and the continuation
// marks; the whole text page; the text rows moved by one line; the title
// and key-help bars with their position fields; and the small output
// routines the bottom-row prompts share.
#pragma once

#include "platform/strings.h"
#include "platform/types.h"

// At column 80 when the line goes on to the right.
constexpr Byte RIGHT_MARK = 0xAF;
// At column 1 of every text row that shows a line while the text is shifted.
constexpr Byte LEFT_MARK = 0xAE;
// Marks in the bars.
constexpr Byte UP_ARROW = 0x18;
constexpr Byte DOWN_ARROW = 0x19;
constexpr Byte SECTION_SIGN = 0x15;
// The title runs up to this column; the hint stands behind it.
constexpr Byte TITLE_BAR_TITLE_END = 64;
// The section title is centred between these columns of the title bar.
constexpr Byte SECTION_FIELD_LEFT = 23;
constexpr Byte SECTION_FIELD_RIGHT = 64;
// The line number and percentage start in this column of the key-help bar.
constexpr Byte POSITION_FIELD_COLUMN = 4;
// The section menu and the Info box are laid out for a screen of this many
// rows; on fewer they move up by the rows missing.
constexpr int LAYOUT_ROWS = 25;

// Draws line n (1 or more) over columns 1..80 of the row.
void draw_line(Word n, Byte row);
// Draws the lines of the view on every text row.
void draw_text_page();
// Moves the text rows one row down (down) or up; the freed row is blank.
void scroll_text_window(bool down);
// Both bars whole, then the position fields.
void draw_status_bars();
// The last shown line's number and percentage, and the current section's title.
void draw_position_fields();
// text at the cursor in console_attr; the cursor moves behind it.
void write_at_cursor(const String& text);
// text centred between columns left and right of the row; never cut.
void write_centred(Byte left, Byte right, Byte row, Byte attribute, const String& text);
// 80 blanks in text_attr on the last row.
void clear_bottom_row();
// The decimal digits of value right-aligned in width characters.
String number_to_text(Word value, Integer width);
// console_attr := text_attr.
void use_text_attr();

// The key-help bar's output choice for the header's output_options.
String output_choice_text(Byte output_options);
