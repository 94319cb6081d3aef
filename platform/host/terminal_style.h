// How a PC text attribute looks on a terminal: the colours in the
// terminal's numbering and the attributes (bold, blink, underline,
// reverse) that stand in for what the terminal's colours cannot show.
#pragma once

#include <cstdint>

// Display modes of one picture.
struct AttributeMode {
  bool monochrome = false;  // monochrome adapter attributes (BIOS mode 7)
  bool blink = true;        // attribute bit 7 blinks rather than brightens the background
  int colours = 16;         // colours the terminal has (0: none)
};

struct TerminalStyle {
  int foreground = -1;  // terminal colour number; -1: the terminal's default
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool underline = false;
  bool reverse = false;
  bool invisible = false;  // shown as a blank
  constexpr bool operator==(const TerminalStyle&) const = default;
};

// The terminal colour of PC colour c (0..15; curses numbers red 1 and blue 4).
int terminal_colour_of(int pc_colour);
TerminalStyle style_for_attribute(std::uint8_t attribute, const AttributeMode& mode);
