// The command loop and the navigation steps. Both key tables are data:
// the code after upper-casing and the routine that carries it out.
#include "viewer/command_loop.h"

#include <algorithm>
#include <array>

#include "console/cursor.h"
#include "console/keyboard.h"
#include "console/video.h"
#include "platform/console_runtime.h"
#include "platform/runtime.h"
#include "viewer/book/book_data.h"
#include "viewer/book/book_format.h"
#include "viewer/colours.h"
#include "viewer/find.h"
#include "viewer/info_box.h"
#include "viewer/print.h"
#include "viewer/program_menu.h"
#include "viewer/prompts.h"
#include "viewer/screen.h"
#include "viewer/section_menu.h"
#include "viewer/send_file.h"
#include "viewer/viewer_screen.h"
#include "viewer/viewer_state.h"

namespace {

// The loop's state and its start value.
struct CommandLoopState {
  Byte command_key = 0;
};

CommandLoopState state;

}  // namespace

Byte& command_key = state.command_key;

namespace {

constexpr Byte SCAN_F10 = 0x44;
constexpr Byte SCAN_SHIFT_TAB = 0x0F;
constexpr Byte SCAN_CTRL_RIGHT_UPPER = 0x54;  // Ctrl+Right 74h; also Shift+F1
constexpr Byte SCAN_PAGE_DOWN = 0x51;
constexpr Byte SCAN_PAGE_UP = 0x49;
constexpr Byte SCAN_CTRL_PAGE_UP = 0x84;
constexpr Byte SCAN_CTRL_PAGE_DOWN_UPPER = 0x56;  // Ctrl+PgDn 76h; also Shift+F3
constexpr Byte SCAN_ALT_C = 0x2E;
constexpr Byte KEY_TAB = 9;
constexpr Byte KEY_SPACE = ' ';

struct KeyCommand {
  Byte code;
  void (*action)();
};

// The R command: a repeated search, when there is a text to find.
void repeat_find() {
  if (find_text.empty()) return;
  repeat_search = true;
  search_book();
  repeat_search = false;
}

// The T command, where the header offers sending to a file.
void send_when_offered() {
  Byte options = header_output_options();
  if (options == OUTPUT_FILE_ONLY || options == OUTPUT_PRINT_AND_FILE) send_to_file();
}

// The P command, where the header offers printing.
void print_when_offered() {
  Byte options = header_output_options();
  if (options == OUTPUT_PRINT_ONLY || options == OUTPUT_PRINT_AND_FILE) print_text();
}

// M and F10: the menu, in a book of two or more section titles.
void menu_when_offered() {
  if (header_section_title_count() > 1) section_menu();
}

// Esc: the menu in a book of sections, the Quit prompt otherwise.
void menu_or_quit() {
  if (header_section_title_count() > 1)
    section_menu();
  else
    quit_prompt();
}

// Q: nothing to do here; the loop ends once the pass is over.
void end_loop_after_pass() {}

constexpr std::array<KeyCommand, 14> EXTENDED_KEYS{{
    {SCAN_UP, scroll_up_one},
    {SCAN_DOWN, scroll_down_one},
    {SCAN_LEFT, shift_left_one},
    {SCAN_RIGHT, shift_right_one},
    {SCAN_DELETE, shift_left_eight},
    {SCAN_SHIFT_TAB, shift_left_eight},
    {SCAN_CTRL_RIGHT_UPPER, shift_right_eight},
    {SCAN_PAGE_DOWN, page_down},
    {SCAN_PAGE_UP, page_up},
    {SCAN_HOME, go_to_first_line},
    {SCAN_CTRL_PAGE_UP, go_to_first_line},
    {SCAN_END, go_to_end},
    {SCAN_CTRL_PAGE_DOWN_UPPER, go_to_end},
    {SCAN_ALT_C, next_colour_scheme},
}};

constexpr std::array<KeyCommand, 11> PLAIN_KEYS{{
    {'I', show_info_box},
    {'F', search_book},
    {'R', repeat_find},
    {'T', send_when_offered},
    {'P', print_when_offered},
    {'M', menu_when_offered},
    {'X', program_menu},
    {KEY_SPACE, scroll_down_one},
    {KEY_TAB, shift_right_eight},
    {KEY_ESCAPE, menu_or_quit},
    {'Q', end_loop_after_pass},
}};

template <std::size_t N>
void dispatch(const std::array<KeyCommand, N>& table, Byte code) {
  for (const KeyCommand& command : table) {
    if (command.code == code) {
      command.action();
      return;
    }
  }
}

// The number of text rows (none on a screen of one or two rows, where
// nothing moves) and the page step: one less, so that the last line of a
// page is the first of the next. A single text row still pages forward, by
// one line.
int text_rows() { return std::max(screen_rows - 2, 0); }
int page_step() { return std::max(text_rows() - 1, 1); }
// Whether the book's last line is on a text row or above them.
bool last_line_shown() { return lines_above + text_rows() >= line_count; }

}  // namespace

// Scan codes are upper-cased too, so 61h..7Ah reach the commands of 41h..5Ah.
bool viewer_key_pass() {
  command_key = upper_case_char(read_key());
  if (extended_key != 0 && command_key == SCAN_F10) {
    // F10 is M, and leaves the Enter-repeats state as it was.
    extended_key = 0;
    command_key = 'M';
  } else if (enter_repeats_search) {
    enter_repeats_search = extended_key == 0 && command_key == KEY_ENTER;
    if (enter_repeats_search) command_key = 'R';
  }
  if (extended_key != 0)
    dispatch(EXTENDED_KEYS, command_key);
  else
    dispatch(PLAIN_KEYS, command_key);
  draw_position_fields();
  return !(extended_key == 0 && command_key == 'Q');
}

// Passes until a plain Q.
void viewer_key_loop() {
  while (viewer_key_pass()) {
  }
}

// The text rows move down one row and the new top line is drawn.
void scroll_up_one() {
  if (lines_above == 0 || text_rows() == 0) return;
  scroll_text_window(true);
  set_top_line(static_cast<Word>(top_line - 1));
  draw_line(top_line, 2);
}

// Only while the book's last line lies below the shown lines.
void scroll_down_one() {
  if (text_rows() == 0 || last_line_shown()) return;
  scroll_text_window(false);
  set_top_line(static_cast<Word>(top_line + 1));
  draw_line(static_cast<Word>(lines_above + text_rows()), static_cast<Byte>(screen_rows - 1));
}

// One column back, while the text is shifted.
void shift_left_one() {
  if (horizontal_offset == 0) return;
  --horizontal_offset;
  draw_text_page();
}

// One column on, while the offset is at most 185.
void shift_right_one() {
  if (horizontal_offset > HSCROLL_LIMIT) return;
  ++horizontal_offset;
  draw_text_page();
}

// Redraws also when the offset was 0 already.
void shift_left_eight() {
  horizontal_offset = horizontal_offset > SHIFT_STEP - 1 ? static_cast<Byte>(horizontal_offset - SHIFT_STEP) : 0;
  draw_text_page();
}

// Eight columns on, while the offset is at most 185.
void shift_right_eight() {
  if (horizontal_offset > HSCROLL_LIMIT) return;
  horizontal_offset = static_cast<Byte>(horizontal_offset + SHIFT_STEP);
  draw_text_page();
}

// A page on, unless the book's last line is already shown.
void page_down() {
  if (text_rows() == 0 || last_line_shown()) return;
  set_top_line(static_cast<Word>(top_line + page_step()));
  draw_text_page();
}

// A page back, never above line 1.
void page_up() {
  if (lines_above == 0 || text_rows() == 0) return;
  set_top_line(static_cast<Word>(top_line < text_rows() ? 1 : top_line - page_step()));
  draw_text_page();
}

// Redraws also when line 1 is on top already.
void go_to_first_line() {
  set_top_line(1);
  draw_text_page();
}

// The book's last line on the last text row.
void go_to_end() {
  if (text_rows() == 0 || text_rows() >= line_count) return;
  set_top_line(static_cast<Word>(line_count - (text_rows() - 1)));
  draw_text_page();
}

// Steps the header's own scheme, in memory only; a monochrome display
// keeps its scheme.
void next_colour_scheme() {
  if (!is_colour_adapter()) return;
  Byte scheme = header_colour_scheme();
  set_header_colour_scheme(scheme >= COLOUR_SCHEME_MAX ? 0 : static_cast<Byte>(scheme + 1));
  set_colour_scheme(header_colour_scheme());
  choose_prompt_attr();
  draw_status_bars();
  draw_text_page();
}

// The answer keys are upper-cased but not tested for extended_key.
void quit_prompt() {
  BottomRowQuestion question;
  question.text = "  Quit? (Y/N) Y  ";
  question.accepted = {KEY_ENTER, KEY_ESCAPE, 'N', 'Y'};
  question.enter_means = 'Y';
  question.attribute = make_attribute(7, 0);
  question.cursor_back = 3;
  question.plain_only = false;
  command_key = ask_bottom_row_question(question);
  if (command_key == 'Y') {
    leave_viewer_screen();
    halt_program(0);
  }
  draw_status_bars();
}

// A fresh record.
void reset_command_loop() { state = {}; }
