// The Info box: the book's information lines in a framed pop-up window
// over the text, until one key; the screen and cursor come back as they were.
#pragma once

#include <string_view>

// The box's rectangle: columns 8..72, rows 6..20; line i on row 7 + i,
// centred between columns 10 and 70.
constexpr int INFO_BOX_LEFT = 8;
constexpr int INFO_BOX_TOP = 6;
constexpr int INFO_BOX_RIGHT = 72;
constexpr int INFO_BOX_BOTTOM = 20;
constexpr int INFO_TEXT_LEFT = 10;
constexpr int INFO_TEXT_RIGHT = 70;

// The box's rows on a 25-row screen.
constexpr int INFO_BOX_ROWS = INFO_BOX_BOTTOM - INFO_BOX_TOP + 1;
// Where the box cannot stand whole, this stands on the last row instead.
constexpr std::string_view INFO_NO_ROOM_MESSAGE = " The Info box needs 15 rows: any key to go back ";
static_assert(INFO_BOX_ROWS == 15, "the message names the box's rows");

// The box's top row on a screen of rows rows: moved up by the rows missing
// below 25, up to row 1; 0 where the screen has fewer rows than the box.
int info_box_top(int rows);
// The I command.
void show_info_box();
