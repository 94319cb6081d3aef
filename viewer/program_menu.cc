// The program menu and the run of a program line. The menu is a nested
// state of the command loop: the view does not move in it, and every way
// out of it ends with the bars and the text page drawn again.
#include "viewer/program_menu.h"

#include "console/cursor.h"
#include "console/keyboard.h"
#include "console/text_helpers.h"
#include "console/video.h"
#include "console/windows.h"
#include "launcher/run_program.h"
#include "platform/console_runtime.h"
#include "platform/text_io.h"
#include "viewer/book/book_data.h"
#include "viewer/book/book_format.h"
#include "viewer/screen.h"
#include "viewer/viewer_screen.h"
#include "viewer/viewer_state.h"

namespace {

constexpr Byte BLANK = ' ';
constexpr Byte KEY_X = 'X';
constexpr Byte HELP_ATTR_COLOUR = 0x4E;  // yellow on red
constexpr Byte HELP_ATTR_MONO = 0x70;
constexpr Byte BAR_ATTR_COLOUR = 0x30;  // black on cyan
constexpr Byte BAR_ATTR_MONO = 0x70;
constexpr Byte MESSAGE_FG = 14;  // yellow on black
constexpr Byte MESSAGE_BG = 0;
constexpr Byte MESSAGE_ROW = 10;

// The menu's locals, shared by its inner steps.
struct ProgramMenu {
  // Program lines on the screen; set to 1 when the reader makes the choice.
  Word count = 0;
  // The line under the bar.
  Word line = 0;
  // The help line's attribute, then the bar's.
  Byte attribute = 0;
};

// The number of the last line the screen shows (it may lie past the book).
Word last_shown_line() { return static_cast<Word>(lines_above + screen_rows - 2); }

// Line n, expanded with its control bytes, begins with the program tag.
bool is_program_line(Word n) {
  String text;
  get_line_text(n, text, true);
  return search_substring(String(EXEC_TAG_PREFIX), text) == 1;
}

// One step of the line in its direction, wrapping within the shown lines.
void step_program_cursor(Word& line, bool down) {
  if (down)
    line = line == last_shown_line() ? top_line : static_cast<Word>(line + 1);
  else
    line = line == top_line ? last_shown_line() : static_cast<Word>(line - 1);
}

// The bar to the next program line in the given direction; the line it
// leaves is drawn again without it.
void move_program_bar(ProgramMenu& menu, bool down) {
  if (menu.line > lines_above) draw_line(menu.line, static_cast<Byte>(menu.line - lines_above + 1));
  do {
    step_program_cursor(menu.line, down);
  } while (!is_program_line(menu.line));
  menu.attribute = is_colour_adapter() ? BAR_ATTR_COLOUR : BAR_ATTR_MONO;
  Byte row = static_cast<Byte>(menu.line - lines_above + 1);
  for (Byte column = 1; column <= 80; ++column)
    write_cells(column, row, menu.attribute, char_to_string(char_on_screen(column, row)));
}

// Keys until Enter, Esc or X (extended or not); arrows move the bar. The
// keys are upper-cased first, so some function keys act as arrows.
void choose_program_line(ProgramMenu& menu) {
  menu.attribute = is_colour_adapter() ? HELP_ATTR_COLOUR : HELP_ATTR_MONO;
  write_cells(1, screen_rows, menu.attribute, PROGRAM_MENU_HELP);
  menu.line = static_cast<Word>(top_line - 1);
  move_program_bar(menu, true);
  Byte key = 0;
  do {
    key = upper_case_char(read_key());
    if (extended_key != 0) {
      if (key == SCAN_UP || key == SCAN_LEFT) move_program_bar(menu, false);
      if (key == SCAN_DOWN || key == SCAN_RIGHT) move_program_bar(menu, true);
    } else if (key == KEY_ENTER || key == KEY_X) {
      menu.count = 1;
    }
  } while (key != KEY_ENTER && key != KEY_ESCAPE && key != KEY_X);
}

// The screen behind a failure: blank, then the lines centred in yellow.
void show_failure(Word result, const String& name) {
  fill_screen_area(1, 1, 80, screen_rows, 7, 0, BLANK);
  if (result == EXEC_NOT_FOUND) {
    write_coloured_centred(1, 80, MESSAGE_ROW, MESSAGE_FG, MESSAGE_BG, name + " not found.  " + "Press any key.");
  } else if (result == EXEC_NO_MEMORY) {
    constexpr const char* LINES[] = {"Not enough memory to run program.", "Consider increasing the availability of",
                                     "either EMS memory or disk space on current drive.", "Press any key."};
    Byte row = MESSAGE_ROW;
    for (const char* text : LINES) write_coloured_centred(1, 80, row++, MESSAGE_FG, MESSAGE_BG, text);
  } else {
    write_coloured_centred(1, 80, MESSAGE_ROW, MESSAGE_FG, MESSAGE_BG,
                           "Cannot execute " + name + "   " + "Press any key.");
  }
}

}  // namespace

// The tag text runs from the first non-blank after the prefix to the first
// "]" after it, or to the end of the line.
bool split_exec_tag(String& line, ExecParameters& parameters) {
  parameters = {};
  const int length = line.length();
  int start = static_cast<int>(EXEC_TAG_PREFIX.size()) + 1;
  while (start <= length && line[start] == BLANK) ++start;
  int end = start;
  while (end <= length && line[end] != EXEC_TAG_CLOSE) ++end;
  String tag = string_copy(line, start, end - start);
  bool fits = true;
  Byte blank = string_pos(" ", tag);
  if (blank != 0) {
    int rest = blank + 1;
    while (rest <= tag.length() && tag[rest] == BLANK) ++rest;
    String tail = string_copy(tag, rest, tag.length() - rest + 1);
    // A cut parameter list could ask the program for something else.
    fits = tail.length() <= EXEC_PARAMETERS_LENGTH;
    if (fits) parameters = ExecParameters(tail.view());
    tag = string_copy(tag, 1, blank - 1);
  }
  line = upper_case_text(tag);
  return fits;
}

// Nothing, one program line run at once, or the reader's choice of several.
void program_menu() {
  ProgramMenu menu;
  for (Word n = top_line; n <= last_shown_line(); ++n)
    if (is_program_line(n)) ++menu.count;
  if (menu.count == 1) {
    menu.line = top_line;
    while (!is_program_line(menu.line)) ++menu.line;
  } else if (menu.count > 1) {
    choose_program_line(menu);
  }
  if (menu.count == 1) {
    get_line_text(menu.line, line_buffer, true);
    run_tagged_program(line_buffer);
  }
  draw_status_bars();
  draw_text_page();
}

// DOS's screen from "Executing NAME" until the key after the outcome; the
// viewer's screen is set up again once, whatever the outcome.
void run_tagged_program(String& line) {
  ExecParameters parameters;
  bool fits = split_exec_tag(line, parameters);
  leave_viewer_screen();
  text_write_string(console_output, "Executing ");
  text_write_string(console_output, line);
  text_write_line_end(console_output);
  text_write_end(console_output);
  Word result = EXEC_TOO_LONG;
  if (fits) {
    run_external_program(line, String(parameters));
    result = exec_result;
  }
  if (result == EXEC_RAN) {
    cursor_off();
    write_centred(1, 80, static_cast<Byte>((console_window_max >> 8) + 1), make_attribute(MESSAGE_FG, MESSAGE_BG),
                  "Press any key to return to text viewer");
    answer_key = read_key();
    enter_viewer_screen();
  } else {
    enter_viewer_screen();
    show_failure(result, line);
    answer_key = read_key();
  }
}
