// The viewer's command loop: one key at a time turned into a command, the
// navigation steps (line, page, Home, End, sideways shift, colour cycling,
// Quit) carried out here and the other commands handed to their modules.
#pragma once

#include "platform/types.h"

// A shift to the right is made only while the offset is at most this.
constexpr Byte HSCROLL_LIMIT = 185;
// Steps of the sideways shift by Tab, Shift+Tab and their like.
constexpr Byte SHIFT_STEP = 8;

// The key being dispatched, upper-cased, with F10 and Enter mapped.
extern Byte& command_key;

// Reads and carries out keys until a plain Q.
void viewer_key_loop();
// One pass of the loop: one key read and dispatched, the position fields
// rewritten; false once the key was a plain Q.
bool viewer_key_pass();

// The navigation steps, by the keys' tables.
void scroll_up_one();
void scroll_down_one();
void shift_left_one();
void shift_right_one();
void shift_left_eight();
void shift_right_eight();
void page_down();
void page_up();
void go_to_first_line();
void go_to_end();
void next_colour_scheme();
// Plain Esc with at most one section title: "Quit? (Y/N)". Yes ends the program.
void quit_prompt();

void reset_command_loop();
