// The section menu: the book's section titles in one, two or three columns
// under an optional heading band, from which the reader jumps to the start
// of a section; and the start-up step that gives all titles one width.
#pragma once

#include <array>
#include <string_view>

#include "console/keyboard.h"
#include "platform/strings.h"
#include "platform/types.h"

// Up to 16 titles give one column, 17 to 32 two, 33 and more three.
constexpr Byte MENU_ONE_COLUMN_MAX = 16;
constexpr Byte MENU_TWO_COLUMN_MAX = 32;
// The longest title in a three-column menu.
constexpr Byte MENU_TITLE_MAX_3COL = 22;
// The characters between the two ends of a band row: 20 + 41 + 19 = 80.
constexpr Byte MENU_BAND_GAP = 41;
// Plain keys that end the menu: Enter, Esc, Q.
constexpr ByteSet MENU_END_KEYS{KEY_ENTER, KEY_ESCAPE, 'Q'};
constexpr std::string_view MENU_HELP_LINE = " Select with arrow keys, Enter to accept, Esc to cancel, Q to quit ";
// On a screen too short for every title: " The menu needs N rows: ... ".
constexpr std::string_view MENU_NO_ROOM_START = " The menu needs ";
constexpr std::string_view MENU_NO_ROOM_END = " rows: Esc for the text, Q to quit ";

// The colours of one opening of the menu.
struct MenuColours {
  Byte menu_fg;             // frame, entries and help line
  Byte menu_bg;             // the whole menu's background
  Byte menu_selected_attr;  // the selected entry
  Byte band_colour;         // foreground of the heading band
};

// Where the titles stand in one opening of the menu.
struct MenuLayout {
  Byte column_count = 1;
  Byte column1_count = 0;          // c1: titles in column 1 of two or three columns
  Byte column2_last = 0;           // e2: the last title of column 2 of three columns
  std::array<Byte, 3> column_x{};  // first screen column of the titles of each column
  Byte top_row = 0;                // the j-th title of a column stands on top_row + j
  Byte band_rows = 0;              // rows of the heading band shown from row 1 (0: none)
  Byte rows_needed = 0;            // 0 when every title is on the screen, else the rows it takes
};

// The menu's colours for the display and the header's menu_style (a style
// above 3 on a colour display is rewritten as 1 in the header).
MenuColours choose_menu_colours();
// The layout for n titles (1..56) of width w.
MenuLayout menu_layout(Byte n, Byte w);
// The layout of a 25-row screen fitted to one of rows rows, under a band of
// band_rows rows: on fewer rows the titles move up by the rows missing, as
// far as the band's bottom, and into the band's rows where they must (the
// band keeps the rows above the first title); where they cannot all stand
// between row 2 and the last row, rows_needed says how many rows it takes.
void fit_menu_to_screen(MenuLayout& layout, Byte band_rows, Byte rows);
// Screen column and row of title k.
Byte menu_entry_column(const MenuLayout& layout, Byte k);
Byte menu_entry_row(const MenuLayout& layout, Byte k);
// The selection after Left (right false) or Right from title s of n.
Byte menu_sideways(const MenuLayout& layout, Byte n, Byte s, bool right);

// Trims every section title in the header and pads it to the longest;
// menu_entry_width := that length.
void pad_menu_entries();
// Runs the menu; after Enter the view shows the chosen section from its
// first line, after Esc the view is unchanged; Q ends the program.
void section_menu();
