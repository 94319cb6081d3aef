// The Info box: the book's information lines in a framed pop-up window
// over the text, until one key; the screen and cursor come back as they were.
#pragma once

// The box's rectangle: columns 8..72, rows 6..20; line i on row 7 + i,
// centred between columns 10 and 70.
constexpr int INFO_BOX_LEFT = 8;
constexpr int INFO_BOX_TOP = 6;
constexpr int INFO_BOX_RIGHT = 72;
constexpr int INFO_BOX_BOTTOM = 20;
constexpr int INFO_TEXT_LEFT = 10;
constexpr int INFO_TEXT_RIGHT = 70;

// The I command.
void show_info_box();
