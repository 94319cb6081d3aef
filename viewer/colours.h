// The nineteen colour schemes, the command-line colour parameter and the
// attribute of the bottom-row prompts.
#pragma once

#include <array>

#include "platform/types.h"

// The three attributes of one colour scheme.
struct ColourScheme {
  Byte text;       // book text
  Byte highlight;  // text between the highlight switches
  Byte bar;        // title and key-help bars
};

// Schemes 0..18 (COLOUR_SCHEME_MAX). Bit 7 is a bright background: the
// viewer switches blinking off on a colour display.
constexpr std::array<ColourScheme, 19> COLOUR_SCHEMES{{
    {0x07, 0x0E, 0x70}, {0x07, 0x0C, 0x80}, {0x07, 0x0C, 0x40}, {0x07, 0x0E, 0x80}, {0x07, 0x0F, 0x1E},
    {0x0F, 0x0E, 0x4F}, {0x02, 0x03, 0x80}, {0x0E, 0x0F, 0x1F}, {0x03, 0x0F, 0x90}, {0x03, 0x0F, 0x30},
    {0x1F, 0x1E, 0x90}, {0x1F, 0x1E, 0x70}, {0x1F, 0x1E, 0x30}, {0x1E, 0x1F, 0x70}, {0x1A, 0x1F, 0x90},
    {0x9F, 0x9E, 0x70}, {0x5E, 0x5F, 0x40}, {0x8F, 0x8E, 0x70}, {0x6E, 0x6F, 0x40},
}};

// Prompts in bright white on black, or on blue.
constexpr Byte PROMPT_ATTR_BLACK = 0x0F;
constexpr Byte PROMPT_ATTR_BLUE = 0x1F;
// A search hit on a colour and on a monochrome display.
constexpr Byte HIT_ATTR_COLOUR = 0x30;
constexpr Byte HIT_ATTR_MONO = 0x70;
// Characters of the colour parameter that are read.
constexpr Byte COLOUR_PARAMETER_LENGTH = 6;

// text_attr, highlight_attr and bar_attr from the table; above 18 takes 18.
void set_colour_scheme(Byte scheme);
// prompt_attr by the header's own colour_scheme: on black for 4 and 7.
void choose_prompt_attr();
// The start scheme (the book's on a colour display, 0 on a monochrome one),
// then a single command-line parameter 0..18 over it. Any other single
// parameter writes "Valid colours 0..18" after the command line and ends
// the program with exit code 0, the display given back first.
void apply_start_colour_scheme();
