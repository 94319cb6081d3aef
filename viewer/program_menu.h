// Program lines and the program menu: a line whose text begins with "[X:"
// names a program and its parameters. The X command runs the one program
// line on the screen at once, or lets the reader pick one of several with
// a selection bar; the display goes to DOS while the program runs, and the
// outcome is reported before the viewer comes back.
#pragma once

#include "platform/strings.h"
#include "platform/types.h"

// Longest parameter list a program line can pass.
constexpr Byte EXEC_PARAMETERS_LENGTH = 80;
using ExecParameters = ShortString<EXEC_PARAMETERS_LENGTH>;

// The menu's help line on the last row, the whole 80 columns.
constexpr const char* PROGRAM_MENU_HELP =
    " Select program to execute with arrow keys, Press Enter or X to execute, or Esc ";

// From a program line: line becomes the upper-cased program name, parameters
// the rest of the tag after the first blank without its leading blanks.
// False when those parameters do not fit; parameters then stay empty.
bool split_exec_tag(String& line, ExecParameters& parameters);
// The X command.
void program_menu();
// Runs the program of a program line and reports the outcome; line holds
// the program name afterwards.
void run_tagged_program(String& line);
