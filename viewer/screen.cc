// Line drawing, the text page and the bars. Everything goes straight into
// video memory through write_cells, item by item; a move by one line lets
// the console move the other text rows and draws only the new line.
#include "viewer/screen.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "console/cursor.h"
#include "console/text_helpers.h"
#include "console/video.h"
#include "platform/console_runtime.h"
#include "platform/numbers.h"
#include "viewer/book/book_data.h"
#include "viewer/book/book_format.h"
#include "viewer/book/line_walker.h"
#include "viewer/viewer_state.h"

namespace {

constexpr int SCREEN_COLUMNS = 80;
constexpr Byte BLANK = ' ';

constexpr std::string_view MENU_HINT = " <I>nfo, <M>enu ";
constexpr std::string_view INFO_HINT = "         <I>nfo ";
constexpr std::string_view KEY_HELP_START = " L: ";
constexpr std::string_view KEY_HELP_MIDDLE = "PgUp/Dn,Hm,End, <F>ind, <R>epeat, ";
constexpr std::string_view KEY_HELP_END = " <Q>uit ";
constexpr Byte OUTPUT_CHOICE_WIDTH = 19;

// The key-help bar's output choice, by output_options 0..3.
constexpr std::array<std::string_view, 4> OUTPUT_CHOICES{"", "<P>rint, ", "<T>o file,", "<P>rint, <T>o file,"};

// count blanks from column x of the row in attribute; nothing for 0.
void write_blanks(int x, Byte row, Byte attribute, int count) {
  if (count <= 0) return;
  write_cells(static_cast<Byte>(x), row, attribute, fill_text(BLANK, static_cast<Byte>(count)));
}

// Columns the item at the walk's position takes on the screen.
int item_width(const BookLineWalker& walk) {
  switch (walk.item()) {
    case LineItem::tab: return TAB_WIDTH;
    case LineItem::word_code: return word_table_entry(walk.byte() - WORD_CODE_FIRST).length();
    case LineItem::control:
    case LineItem::page_mark: return 0;
    default: return 1;
  }
}

// The line's walk from its first shown byte: the raw mark and the prefix
// ("-C-", or a program tag up to its "]") are passed over; a tag without
// its "]" runs to the line end.
BookLineWalker begin_line_walk(Word n) {
  BookLineWalker walk = walk_book_line(n);
  walk.skip_hidden_prefix();
  return walk;
}

// A highlight switch changes the attribute of what follows.
void switch_draw_attr(Byte control) {
  bool on = control == CTRL_UNDERLINE_ON || control == CTRL_BOLD_ON || control == CTRL_ITALIC_ON;
  draw_attr = on ? highlight_attr : text_attr;
}

}  // namespace

// The row gets the margin, the visible items, the marks and blanks up to
// column 80. Columns are counted in an int: a line of many tabs moves the
// column on far past what a 16-bit count could hold.
void draw_line(Word n, Byte row) {
  draw_attr = text_attr;
  if (n > line_count) {
    write_blanks(1, row, text_attr, SCREEN_COLUMNS);
    return;
  }
  BookLineWalker walk = begin_line_walk(n);
  const int h = horizontal_offset;
  int col = 0;
  bool shifted_past_end = false;
  if (h > 0) {
    // Items whose first column lies at or left of virtual column h + 1 are
    // skipped; their highlight switches still count, so a highlight that
    // begins left of the shift stays on.
    int sum = header_margin();
    while (!walk.at_end() && sum <= h) {
      if (walk.item() == LineItem::control) switch_draw_attr(walk.byte());
      sum += item_width(walk);
      walk.next();
    }
    if (walk.at_end()) {
      shifted_past_end = true;
      col = 1;
    } else {
      col = sum - h + 1;
      // A margin wider than the row must not blank the row below.
      write_blanks(1, row, text_attr, std::min(col - 1, SCREEN_COLUMNS));
    }
  }
  if (!shifted_past_end) {
    bool word_goes_on = false;  // the item that ended the drawing has more characters
    write_cells(1, row, text_attr, margin_text);
    if (h == 0) col = header_margin() + 1;
    while (!walk.at_end()) {
      const Byte b = walk.byte();
      const LineItem item = walk.item();
      if (item == LineItem::control) {
        switch_draw_attr(b);
      } else if (item == LineItem::tab) {
        if (col <= SCREEN_COLUMNS) write_blanks(col, row, draw_attr, std::min(col + 7, SCREEN_COLUMNS) - col + 1);
        col += TAB_WIDTH;
      } else if (item == LineItem::word_code) {
        ShortString<WordTable::MAX_LENGTH> word = word_table_entry(b - WORD_CODE_FIRST);
        const int length = word.length();
        if (col + length - 1 <= SCREEN_COLUMNS) {
          write_cells(static_cast<Byte>(col), row, draw_attr, String(word.view()));
          col += length;
        } else {
          // Past column 80 a word counts as the characters it stands for, so
          // a packed line ends exactly as the same line unpacked: the part
          // that fits, then its first hidden character ends the drawing, with
          // the mark when anything of the line follows that character.
          const int fits = std::max(0, SCREEN_COLUMNS - col + 1);
          if (fits > 0) write_cells(static_cast<Byte>(col), row, draw_attr, String(word.view().substr(0, fits)));
          col += fits;
          word_goes_on = fits + 1 < length;
          walk.next();
          break;
        }
      } else if (col > SCREEN_COLUMNS) {
        walk.next();
        break;
      } else if (item != LineItem::page_mark) {
        write_cells(static_cast<Byte>(col), row, draw_attr, char_to_string(item == LineItem::form_feed ? BLANK : b));
        ++col;
      }
      walk.next();
    }
    if (col > SCREEN_COLUMNS && (word_goes_on || !walk.at_end()))
      write_cells(SCREEN_COLUMNS, row, draw_attr, char_to_string(RIGHT_MARK));
  }
  col = std::min(col, SCREEN_COLUMNS + 1);
  write_blanks(col, row, draw_attr, SCREEN_COLUMNS - col + 1);
  if (h > 0) write_cells(1, row, draw_attr, char_to_string(LEFT_MARK));
}

// Every text row from the line after lines_above on.
void draw_text_page() {
  for (int row = 2; row <= screen_rows - 1; ++row)
    draw_line(static_cast<Word>(lines_above + row - 1), static_cast<Byte>(row));
}

// The console moves the rows inside a window of the text rows only.
void scroll_text_window(bool down) {
  use_text_attr();
  console_window(1, 2, 80, static_cast<Byte>(screen_rows - 1));
  cursor_goto(1, 1);
  if (down)
    console_insert_line();
  else
    console_delete_line();
  console_window(1, 1, 80, screen_rows);
}

// Padded to 19 characters; other values offer nothing.
String output_choice_text(Byte output_options) {
  String text(output_options < OUTPUT_CHOICES.size() ? OUTPUT_CHOICES[output_options] : "");
  text.append(fill_text(BLANK, static_cast<Byte>(OUTPUT_CHOICE_WIDTH - text.length())));
  return text;
}

// The title bar, then the key-help bar, each 80 characters in bar_attr.
void draw_status_bars() {
  ShortString<TITLE_LENGTH> title = header_title();
  String title_bar(title);
  title_bar.append(fill_text(BLANK, static_cast<Byte>(TITLE_BAR_TITLE_END - title.length())));
  title_bar.append(header_section_title_count() > 0 ? MENU_HINT : INFO_HINT);
  write_cells(1, 1, bar_attr, title_bar);

  String key_help(KEY_HELP_START);
  key_help.append(fill_text(BLANK, 10));
  key_help.append(UP_ARROW).append("/").append(DOWN_ARROW).append(", ");
  key_help.append(KEY_HELP_MIDDLE);
  key_help.append(output_choice_text(header_output_options()));
  key_help.append(KEY_HELP_END);
  write_centred(1, 80, screen_rows, bar_attr, key_help);
  draw_position_fields();
}

// The percentage uses the runtime's reals and rounds halves up. With no
// text rows the last line shown is the one above them.
void draw_position_fields() {
  Word last = static_cast<Word>(lines_above + std::max(screen_rows - 2, 0));
  if (last > line_count) last = line_count;
  // Multiplied before the division, so an exact half such as 23 of 40 lines
  // stays exact (57.5, not 57.4999...) and rounds up.
  Real hundredfold = real_multiply(real_from_integer(last), 100.0);
  Word percent = static_cast<Word>(real_round(real_divide(hundredfold, real_from_integer(line_count))));
  String fields = number_to_text(last, 5) + number_to_text(percent, 4);
  fields.append("%");
  write_cells(POSITION_FIELD_COLUMN, screen_rows, bar_attr, fields);

  Byte titles = header_section_title_count();
  // On a screen of one row that row is the key-help bar's.
  if (titles == 0 || screen_rows < 2) return;
  // A top line before the first section start shows title 1.
  int current = titles;
  for (int i = 1; i < titles; ++i) {
    if (header_section_start(i + 1) > top_line) {
      current = i;
      break;
    }
  }
  String section = char_to_string(SECTION_SIGN);
  section.append("-").append(header_section_title(current));
  write_centred(SECTION_FIELD_LEFT, SECTION_FIELD_RIGHT, 1, bar_attr, section);
}

// Writes with direct video, then places the cursor behind the text.
void write_at_cursor(const String& text) {
  Byte x = cursor_column();
  Byte y = cursor_row();
  write_cells(x, y, console_attr, text);
  cursor_goto(static_cast<Byte>(x + text.length()), y);
}

// A text as long as the span or longer starts at left.
void write_centred(Byte left, Byte right, Byte row, Byte attribute, const String& text) {
  int span = right - left + 1;
  int column = text.length() >= span ? left : left + (span - text.length()) / 2;
  write_cells(static_cast<Byte>(column), row, attribute, text);
}

// Blanks in the book text's attribute.
void clear_bottom_row() { write_blanks(1, screen_rows, text_attr, SCREEN_COLUMNS); }

// Unsigned; a longer number comes out in full.
String number_to_text(Word value, Integer width) { return integer_to_text(value, width); }

// Console output and blanking in the book text's colours.
void use_text_attr() { console_attr = text_attr; }
