// Test support: a fresh simulated PC behind the scripted front end, and
// the text screen read back from video memory as text and attributes, so
// that drawing is checked against whole golden screens.
#pragma once

#include <string>

#include "platform/profile.h"
#include "platform/types.h"
#include "tests/support/headless_front_end.h"

// Resets the whole machine with this profile; returns its scripted front end.
HeadlessFrontEnd& fresh_pc(const MachineProfile& profile = {});
HeadlessFrontEnd& fresh_pc(Adapter adapter, Byte rows = 25);

// The front end installed by the last fresh_pc.
HeadlessFrontEnd& headless();

// The characters of rows first..last (1-based) of the active text page, each
// row as UTF-8 (code page 437 glyphs) ended by '\n'. last 0: the last row.
std::string screen_text(Byte first = 1, Byte last = 0);
// One row's characters, UTF-8.
std::string screen_row(Byte row);
// As screen_text, with the blanks at the end of each row left off.
std::string trimmed_screen(Byte first, Byte last);
// The attributes of rows first..last, two hex digits a cell, rows ended by '\n'.
std::string screen_attributes(Byte first = 1, Byte last = 0);
// Attribute and character of one cell (1-based column and row).
Byte cell_attribute(Byte column, Byte row);
Byte cell_character(Byte column, Byte row);
