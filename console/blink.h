// The blink switch: whether attribute bit 7 makes a character blink or
// selects a bright background, set for the kind of display found.
#pragma once

#include "platform/types.h"

// Kinds of display the viewer tells apart; any other value switches nothing.
constexpr Byte DISPLAY_CLASS_MONO = 1;
constexpr Byte DISPLAY_CLASS_CGA = 2;
constexpr Byte DISPLAY_CLASS_EGA_VGA = 3;

// From now on attribute bit 7 is a bright background.
void disable_blink(Byte display_class);
// From now on attribute bit 7 makes the character blink.
void enable_blink(Byte display_class);
