// PC attributes to terminal colours and attributes.
#include "platform/host/terminal_style.h"

#include <array>

namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, light
// grey) to the terminal's (black, red, green, yellow, blue, magenta, cyan,
// white).
constexpr std::array<int, 8> TERMINAL_COLOUR_OF_PC = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int BRIGHT = 8;

// How light each PC colour looks, roughly, for terminals without colours.
constexpr std::array<int, 16> LIGHTNESS_OF_PC = {0, 2, 5, 6, 3, 4, 5, 9, 4, 6, 10, 11, 8, 9, 12, 13};
constexpr std::uint8_t BLINK_BIT = 0x80;

// The monochrome adapter's attributes: underline for foreground 1 on black,
// reverse for black on light grey, nothing shown for black on black.
TerminalStyle monochrome_style(std::uint8_t attribute, bool blink) {
  TerminalStyle style;
  int foreground = attribute & 0x07;
  int background = (attribute >> 4) & 0x07;
  if (foreground == 0 && background == 0) {
    style.invisible = true;
    return style;
  }
  style.bold = (attribute & 0x08) != 0;
  style.blink = blink && (attribute & BLINK_BIT) != 0;
  if (foreground == 0 && background == 7) {
    style.reverse = true;
  } else if (foreground == 1 && background == 0) {
    style.underline = true;
  }
  return style;
}

}  // namespace

// Dark colours through the table, bright ones 8 above.
int terminal_colour_of(int pc_colour) { return TERMINAL_COLOUR_OF_PC[pc_colour & 7] + (pc_colour & BRIGHT); }

// Colours as far as the terminal has them, attributes for the rest.
TerminalStyle style_for_attribute(std::uint8_t attribute, const AttributeMode& mode) {
  if (mode.monochrome) return monochrome_style(attribute, mode.blink);
  TerminalStyle style;
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x0F;
  if (mode.blink) {
    style.blink = (background & BRIGHT) != 0;
    background &= 7;
  }
  if (mode.colours <= 0) {
    // No colours: brightness as bold, and reverse video where the
    // background is the lighter of the two (dark text on a light bar), so
    // light text on a dark page stays plain.
    style.bold = (foreground & BRIGHT) != 0;
    style.reverse = LIGHTNESS_OF_PC[background] > LIGHTNESS_OF_PC[foreground];
    return style;
  }
  if (mode.colours < 16) {
    style.bold = (foreground & BRIGHT) != 0;
    const bool bright_background = (background & BRIGHT) != 0;
    foreground &= 7;
    background &= 7;  // a bright background drops to its dark colour...
    // ...unless the text would vanish into it (black on dark grey, the
    // bars of several schemes): then the text stands on light grey, or on
    // black where it is light grey itself.
    if (bright_background && background == foreground) background = foreground == 7 ? 0 : 7;
  }
  style.foreground = terminal_colour_of(foreground);
  style.background = terminal_colour_of(background);
  return style;
}
