// The section menu. Colours and layout are worked out afresh at every
// opening; only the selection, the titles (cut once, if ever) and the
// header's menu style carry over from one opening to the next.
#include "viewer/section_menu.h"

#include <algorithm>

#include "console/blink.h"
#include "console/cursor.h"
#include "console/keyboard.h"
#include "console/text_helpers.h"
#include "console/video.h"
#include "console/windows.h"
#include "platform/console_runtime.h"
#include "platform/numbers.h"
#include "platform/runtime.h"
#include "viewer/book/book_data.h"
#include "viewer/book/book_format.h"
#include "viewer/screen.h"
#include "viewer/viewer_screen.h"
#include "viewer/viewer_state.h"

namespace {

constexpr Byte WHITE = 15;
constexpr Byte LIGHT_GREY = 7;
constexpr Byte YELLOW = 14;
constexpr Byte BLACK = 0;
constexpr Byte BLUE = 1;
constexpr Byte CYAN = 3;
constexpr Byte RED = 4;
constexpr Integer SINGLE_FRAME = 1;

// make_attribute, for the tables below.
constexpr Byte menu_attribute(Byte fg, Byte bg) { return static_cast<Byte>(bg << 4 | fg); }

constexpr Byte LIGHT_SHADE = 0xB0;
constexpr Byte MEDIUM_SHADE = 0xB1;
constexpr Byte DARK_SHADE = 0xB2;
constexpr Byte FULL_BLOCK = 0xDB;
constexpr Byte UPPER_HALF_BLOCK = 0xDF;
constexpr Byte LOWER_HALF_BLOCK = 0xDC;

// Menu colours by menu_style on a colour display. Style 0 is given the
// colours of style 1, as the styles above 3 are.
constexpr std::array<MenuColours, 4> COLOUR_MENU_STYLES{{
    {WHITE, BLUE, menu_attribute(BLACK, CYAN), WHITE},
    {WHITE, BLUE, menu_attribute(BLACK, CYAN), WHITE},
    {LIGHT_GREY, BLACK, menu_attribute(BLACK, CYAN), LIGHT_GREY},
    {WHITE, RED, menu_attribute(BLACK, LIGHT_GREY), WHITE},
}};
constexpr MenuColours MONO_MENU{WHITE, BLACK, menu_attribute(BLACK, LIGHT_GREY), LIGHT_GREY};

// How Left or Right moves the selection s in one column of a layout:
// s + c1_factor * c1 + e2_factor * e2, capped at n when capped.
struct SidewaysMove {
  int c1_factor;
  int e2_factor;
  bool capped;
};
struct SidewaysRule {
  Byte columns;
  Byte column;  // the column s lies in
  SidewaysMove left;
  SidewaysMove right;
};

// In two columns both keys go to the same row of the other column; in
// three they go to the column to the left or right, wrapping round.
constexpr std::array<SidewaysRule, 6> SIDEWAYS_RULES{{
    {1, 1, {0, 0, false}, {0, 0, false}},
    {2, 1, {1, 0, true}, {1, 0, true}},
    {2, 2, {-1, 0, false}, {-1, 0, false}},
    {3, 1, {0, 1, true}, {1, 0, false}},
    {3, 2, {-1, 0, false}, {-1, 1, true}},
    {3, 3, {1, -1, false}, {0, -1, false}},
}};

// The column (1..3) that title k lies in.
Byte entry_column_number(const MenuLayout& layout, Byte k) {
  if (layout.column_count == 1 || k <= layout.column1_count) return 1;
  if (layout.column_count == 2 || k <= layout.column2_last) return 2;
  return 3;
}

// The band's left end: light to dark shades, then a full block.
ShortString<20> band_left() {
  ShortString<20> text;
  for (int i = 0; i < 11; ++i) text.append(LIGHT_SHADE);
  for (int i = 0; i < 5; ++i) text.append(MEDIUM_SHADE);
  for (int i = 0; i < 3; ++i) text.append(DARK_SHADE);
  text.append(FULL_BLOCK);
  return text;
}

// The band's right end: a full block, then dark to light shades.
ShortString<19> band_right() {
  ShortString<19> text;
  text.append(FULL_BLOCK);
  for (int i = 0; i < 3; ++i) text.append(DARK_SHADE);
  for (int i = 0; i < 5; ++i) text.append(MEDIUM_SHADE);
  for (int i = 0; i < 10; ++i) text.append(LIGHT_SHADE);
  return text;
}

// One band row: both ends round 41 copies of middle.
String band_row(Byte middle) { return band_left() + fill_text(middle, MENU_BAND_GAP) + band_right(); }

// The rows of the heading band on a 25-row screen: its edges round the
// headings; none without headings.
Byte band_rows_of_header() {
  Byte headings = header_menu_heading_count();
  return headings == 0 ? Byte{0} : static_cast<Byte>(headings + 2);
}

// The heading band's first rows over the frame's top rows; none without headings.
void draw_heading_band(const MenuColours& colours, Byte rows_shown) {
  Byte headings = header_menu_heading_count();
  if (headings == 0 || rows_shown == 0) return;
  Byte attribute = make_attribute(colours.band_colour, colours.menu_bg);
  write_cells(1, 1, attribute, band_row(UPPER_HALF_BLOCK));
  for (int k = 1; k <= headings && k + 1 <= rows_shown; ++k) {
    write_cells(1, static_cast<Byte>(k + 1), attribute, band_row(' '));
    write_coloured_centred(1, 80, static_cast<Byte>(k + 1), YELLOW, colours.menu_bg, header_menu_heading(k));
  }
  if (headings + 2 <= rows_shown)
    write_cells(1, static_cast<Byte>(headings + 2), attribute, band_row(LOWER_HALF_BLOCK));
}

// The menu that cannot show its titles: the rows it needs on the last row,
// until Esc (back to the text) or Q; leaves answer_key.
void run_menu_without_room(const MenuColours& colours, Byte rows_needed) {
  console_attr = make_attribute(colours.menu_fg, colours.menu_bg);
  String message(MENU_NO_ROOM_START);
  message.append(integer_to_text(rows_needed, 0)).append(MENU_NO_ROOM_END);
  write_centred(1, 80, screen_rows, console_attr, message);
  do {
    answer_key = upper_case_char(read_key());
  } while (extended_key != 0 || (answer_key != KEY_ESCAPE && answer_key != 'Q'));
}

// The selected title, as the header holds it, in attribute: plain or highlighted.
void draw_menu_entry(const MenuLayout& layout, Byte attribute) {
  write_cells(menu_entry_column(layout, menu_selection), menu_entry_row(layout, menu_selection), attribute,
              header_section_title(menu_selection));
}

// The three-column limit: every title cut to 22 characters in the header.
void cut_titles_for_three_columns(Byte n) {
  for (int i = 1; i <= n; ++i) {
    ShortString<SECTION_TITLE_LENGTH> title = header_section_title(i);
    title.set_length(std::min<std::size_t>(title.length(), MENU_TITLE_MAX_3COL));
    set_header_section_title(i, title);
  }
  menu_entry_width = MENU_TITLE_MAX_3COL;
}

// The end of the menu by answer_key: Q ends the program, Esc and Enter
// leave prompt_exit_key.
void end_section_menu() {
  if (answer_key == 'Q') {
    leave_viewer_screen();
    halt_program(0);
  }
  prompt_exit_key = answer_key == KEY_ESCAPE ? KEY_ESCAPE : 0;
  cursor_off();
}

// Lays out, draws and runs one opening of the menu; leaves menu_selection
// and prompt_exit_key, or ends the program on Q.
void run_section_menu(const MenuColours& colours) {
  Byte n = header_section_title_count();
  MenuLayout layout = menu_layout(n, menu_entry_width);
  if (layout.column_count == 3 && menu_entry_width > MENU_TITLE_MAX_3COL) {
    cut_titles_for_three_columns(n);
    layout = menu_layout(n, menu_entry_width);
  }

  fit_menu_to_screen(layout, band_rows_of_header(), screen_rows);

  draw_frame(1, 1, 80, screen_rows, colours.menu_fg, colours.menu_bg, SINGLE_FRAME);
  if (layout.rows_needed != 0) {
    run_menu_without_room(colours, layout.rows_needed);
    end_section_menu();
    return;
  }
  draw_heading_band(colours, layout.band_rows);
  Byte plain_attr = make_attribute(colours.menu_fg, colours.menu_bg);
  Byte selected = menu_selection;
  for (menu_selection = 1; menu_selection <= n; ++menu_selection) draw_menu_entry(layout, plain_attr);
  menu_selection = selected;
  draw_menu_entry(layout, colours.menu_selected_attr);
  console_attr = plain_attr;
  write_centred(1, 80, screen_rows, console_attr, String(MENU_HELP_LINE));

  for (;;) {
    answer_key = upper_case_char(read_key());
    draw_menu_entry(layout, plain_attr);
    if (extended_key != 0) {
      Byte s = menu_selection;
      switch (answer_key) {
        case SCAN_UP: s = s == 1 ? n : static_cast<Byte>(s - 1); break;
        case SCAN_DOWN: s = s == n ? 1 : static_cast<Byte>(s + 1); break;
        case SCAN_HOME: s = 1; break;
        case SCAN_END: s = n; break;
        case SCAN_LEFT: s = menu_sideways(layout, n, s, false); break;
        case SCAN_RIGHT: s = menu_sideways(layout, n, s, true); break;
        default: break;
      }
      menu_selection = s;
    }
    draw_menu_entry(layout, colours.menu_selected_attr);
    if (extended_key == 0 && MENU_END_KEYS.contains(answer_key)) break;
  }
  end_section_menu();
}

}  // namespace

// Monochrome displays ignore menu_style.
MenuColours choose_menu_colours() {
  if (!is_colour_adapter()) return MONO_MENU;
  if (header_menu_style() > MENU_STYLE_LAST) set_header_menu_style(MENU_STYLE_FIRST);
  return COLOUR_MENU_STYLES[header_menu_style()];
}

// The titles are centred about row 14 of a 25-row screen, whatever its height.
MenuLayout menu_layout(Byte n, Byte w) {
  MenuLayout layout;
  int half_width = w / 2;
  if (n <= MENU_ONE_COLUMN_MAX) {
    layout.column_count = 1;
    layout.column1_count = n;
    layout.column_x = {static_cast<Byte>(41 - half_width), 0, 0};
    int top = 14 - n / 2;
    if (n < 9) --top;
    if (n == 16) ++top;
    layout.top_row = static_cast<Byte>(top);
  } else if (n <= MENU_TWO_COLUMN_MAX) {
    // Column 1 holds the larger half.
    int c1 = n / 2;
    if (n - c1 > c1) ++c1;
    layout.column_count = 2;
    layout.column1_count = static_cast<Byte>(c1);
    layout.column_x = {static_cast<Byte>(21 - half_width), static_cast<Byte>(61 - half_width), 0};
    layout.top_row = static_cast<Byte>(14 - c1 / 2 + (n > 30 ? 1 : 0));
  } else {
    int c1 = n / 3 + (n % 3 != 0 ? 1 : 0);
    int rest = n - c1;
    int e2 = c1 + rest / 2 + (rest % 2 != 0 ? 1 : 0);
    layout.column_count = 3;
    layout.column1_count = static_cast<Byte>(c1);
    layout.column2_last = static_cast<Byte>(e2);
    layout.column_x = {static_cast<Byte>(17 - half_width), static_cast<Byte>(41 - half_width),
                       static_cast<Byte>(65 - half_width)};
    layout.top_row = static_cast<Byte>(14 - c1 / 2);
  }
  return layout;
}

// Moved by the rows missing below 25, bounded by the band's bottom; then as
// far as the last title needs, up to row 2, the band giving up its rows.
void fit_menu_to_screen(MenuLayout& layout, Byte band_rows, Byte rows) {
  const int first = layout.top_row + 1;
  const int last = layout.top_row + layout.column1_count;  // column 1 is the longest
  const int missing = std::max(LAYOUT_ROWS - rows, 0);
  const int below_band = std::max<int>(band_rows, 1) + 1;
  int shift = std::min(missing, std::max(first - below_band, 0));
  shift = std::max(shift, last - (rows - 1));
  layout.band_rows = band_rows;
  layout.rows_needed = 0;
  if (shift > first - 2) {
    // Row 1 is the frame's or band's edge and the last row the help line's.
    layout.rows_needed = static_cast<Byte>(layout.column1_count + 2);
    return;
  }
  layout.top_row = static_cast<Byte>(layout.top_row - shift);
  layout.band_rows = static_cast<Byte>(std::min(int{band_rows}, first - shift - 1));
}

// The start column of title k's column.
Byte menu_entry_column(const MenuLayout& layout, Byte k) { return layout.column_x[entry_column_number(layout, k) - 1]; }

// The j-th title of a column on top_row + j.
Byte menu_entry_row(const MenuLayout& layout, Byte k) {
  switch (entry_column_number(layout, k)) {
    case 1: return static_cast<Byte>(layout.top_row + k);
    case 2: return static_cast<Byte>(layout.top_row + k - layout.column1_count);
    default: return static_cast<Byte>(layout.top_row + k - layout.column2_last);
  }
}

// By the rule for the layout's columns and the column s lies in.
Byte menu_sideways(const MenuLayout& layout, Byte n, Byte s, bool right) {
  Byte column = entry_column_number(layout, s);
  for (const SidewaysRule& rule : SIDEWAYS_RULES) {
    if (rule.columns != layout.column_count || rule.column != column) continue;
    const SidewaysMove& move = right ? rule.right : rule.left;
    int target = s + move.c1_factor * layout.column1_count + move.e2_factor * layout.column2_last;
    if (move.capped && target > n) target = n;
    return static_cast<Byte>(target);
  }
  return s;
}

// Trailing blanks go first, so a title of blanks ends empty.
void pad_menu_entries() {
  Byte n = header_section_title_count();
  Byte longest = 0;
  for (int i = 1; i <= n; ++i) {
    ShortString<SECTION_TITLE_LENGTH> title = header_section_title(i);
    while (!title.empty() && title[title.length()] == ' ') title.set_length(title.length() - 1u);
    set_header_section_title(i, title);
    longest = std::max(longest, title.length());
  }
  menu_entry_width = longest;
  for (int i = 1; i <= n; ++i) {
    ShortString<SECTION_TITLE_LENGTH> title = header_section_title(i);
    title.append(fill_text(' ', static_cast<Byte>(longest - title.length())));
    set_header_section_title(i, title);
  }
}

// The viewer screen replaces the menu after Enter and after Esc alike.
void section_menu() {
  disable_blink(display_class);
  MenuColours colours = choose_menu_colours();
  fill_screen_area(1, 1, 80, screen_rows, colours.menu_fg, colours.menu_bg, ' ');
  run_section_menu(colours);
  if (prompt_exit_key != KEY_ESCAPE) {
    set_top_line(header_section_start(menu_selection));
  }
  draw_status_bars();
  draw_text_page();
}
