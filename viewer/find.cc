// Find and Repeat. Both commands scan a range of lines forward, one line
// at a time, for the upper-cased text; the scan shows its progress on the
// last row and looks for Esc only on every 80th line, so that the real
// arithmetic and the keyboard cost nothing on the other lines.
#include "viewer/find.h"

#include <algorithm>
#include <string_view>

#include "console/keyboard.h"
#include "console/text_helpers.h"
#include "console/video.h"
#include "console/windows.h"
#include "platform/console_runtime.h"
#include "platform/numbers.h"
#include "viewer/book/book_data.h"
#include "viewer/book/book_format.h"
#include "viewer/prompts.h"
#include "viewer/screen.h"
#include "viewer/viewer_state.h"

namespace {

struct FindState {
  ShortString<FIND_TEXT_LENGTH> find_text;
  ShortString<FIND_TEXT_LENGTH> find_text_upper;
  bool search_global = true;
  Word next_search_line = 1;
  Word search_line = 0;
  bool repeat_search = false;
  bool enter_repeats_search = false;
};
FindState state;

constexpr std::string_view FIND_PROMPT = "Text to find: ";
constexpr std::string_view SCOPE_QUESTION = " <G>lobal or <L>ocal search? ";
constexpr std::string_view PROGRESS_FIELD = " Searching (    ) ";
constexpr Byte PROGRESS_COLUMN = 13;
constexpr Byte SCREEN_COLUMNS = 80;
constexpr Byte MESSAGE_FG = 14;  // yellow
constexpr Byte MESSAGE_BG = 0;   // on black

}  // namespace

ShortString<FIND_TEXT_LENGTH>& find_text = state.find_text;
ShortString<FIND_TEXT_LENGTH>& find_text_upper = state.find_text_upper;
bool& search_global = state.search_global;
Word& next_search_line = state.next_search_line;
Word& search_line = state.search_line;
bool& repeat_search = state.repeat_search;
bool& enter_repeats_search = state.enter_repeats_search;

namespace {

// Asks for the text and the range of a Find; false when either question
// was cancelled. A cancelled text prompt changes nothing else; a cancelled
// range question still leaves the new text and range for a Repeat.
bool ask_find_text_and_range() {
  prompt_exit_key = 0;
  find_text = prompt_for_text(String(FIND_PROMPT), String(find_text));
  enter_repeats_search = prompt_exit_key != KEY_ESCAPE;
  if (!enter_repeats_search) return false;
  find_text_upper = upper_case_text(String(find_text));

  BottomRowQuestion question;
  question.text = SCOPE_QUESTION;
  question.setting = search_global ? "G " : "L ";
  question.accepted = {KEY_ENTER, KEY_ESCAPE, 'G', 'L'};
  question.enter_means = search_global ? 'G' : 'L';
  Byte answer = ask_bottom_row_question(question);
  if (answer == KEY_ESCAPE)
    prompt_exit_key = KEY_ESCAPE;
  else
    search_global = answer == 'G';
  end_bottom_row_question();

  if (search_global) {
    range_first = 1;
    range_last = line_count;
  } else {
    range_first = section_first_line();
    range_last = section_last_line();
  }
  return prompt_exit_key != KEY_ESCAPE;
}

// The row the hit line goes to: row 12, or the last text row on a screen
// too short to have a row 12 among its text rows.
int hit_row() { return std::max(2, std::min<int>(SEARCH_HIT_ROW, screen_rows - 1)); }

// The found characters of line_buffer at pos, recoloured in hit_attr where
// the page shows them on the row. hidden is how many leading characters
// the page hides (the "-C-" prefix or the program tag). A page mark takes
// no column, so each one before a character moves it one column left; a
// cell that shows something else (an edge mark, or blanks where a word
// reaches in from the left) is left alone.
void mark_hit(int pos, int hidden, Byte row) {
  const int margin = header_margin();
  const int end = pos + find_text.length();
  int page_marks = 0;
  for (int q = hidden + 1; q < end && q <= line_buffer.length(); ++q) {
    const Byte found = line_buffer[static_cast<std::size_t>(q)];
    if (found == PAGE_MARK) {
      ++page_marks;
      continue;
    }
    if (q < pos) continue;
    const int col = margin + q - hidden - page_marks - horizontal_offset;
    if (col < 1 || col > SCREEN_COLUMNS) continue;
    const Byte shown = char_on_screen(static_cast<Byte>(col), row);
    if (shown != (found == FORM_FEED ? Byte{' '} : found)) continue;
    write_cells(static_cast<Byte>(col), row, hit_attr, char_to_string(shown));
  }
}

// The hit on line n at pos: the view moves so that n stands on the hit
// row (or on its own row near the start of the book), the found
// characters are marked, and a Repeat goes on from the next line.
void show_hit(Word n, int pos) {
  const int hidden = static_cast<int>(hidden_prefix_length(line_buffer.view()));
  next_search_line = static_cast<Word>(n + 1);
  const int target = hit_row();
  int row = n + 1;
  if (n >= target - 1) {
    set_top_line(static_cast<Word>(n - (target - 2)));
    row = target;
  } else {
    set_top_line(1);
  }
  search_line = static_cast<Word>(row);
  draw_text_page();
  // A screen without text rows has nowhere to show the mark.
  if (row <= screen_rows - 1) mark_hit(pos, hidden, static_cast<Byte>(row));
  draw_status_bars();
}

}  // namespace

// Find asks first; Repeat goes on from the line after the last hit over
// the range as it stands. Only a hit moves the view and next_search_line.
void search_book() {
  int start = 0;
  if (repeat_search) {
    prompt_exit_key = 0;
    start = next_search_line;
  } else {
    if (!ask_find_text_and_range()) return;
    start = range_first;
  }

  write_cells(1, screen_rows, prompt_attr, String(PROGRESS_FIELD));
  int line = start;
  int pos = 0;
  while (pos == 0 && line <= range_last) {
    search_line = static_cast<Word>(line);
    // A Repeat does not poll on the line it starts from.
    if (line % SEARCH_POLL_LINES == 0 && !(repeat_search && line == start)) {
      if (console_key_pressed()) {
        Byte key = read_key();
        if (extended_key == 0 && key == KEY_ESCAPE) {
          draw_status_bars();
          draw_text_page();
          return;
        }
      }
      show_search_progress(line);
    }
    get_line_text(search_line, line_buffer, false);
    pos = search_substring(find_text_upper, upper_case_text(line_buffer));
    ++line;
  }
  if (pos > 0) {
    show_hit(static_cast<Word>(line - 1), pos);
    return;
  }
  clear_bottom_row();
  show_search_failed();
  // Keys pressed meanwhile stay for the command loop.
  console_delay(SEARCH_FAIL_DELAY);
  draw_status_bars();
}

// A line outside the range (a Repeat from before a range that an output
// command moved) shows no figure, so the division is never by an empty range.
void show_search_progress(int line) {
  if (line < range_first || line > range_last) return;
  // Multiplied before the division, so that an exact half stays exact and rounds up.
  Real hundredfold = real_multiply(real_from_integer(line - range_first), 100.0);
  Real percent = real_divide(hundredfold, real_from_integer(range_last - range_first + 1));
  String field = number_to_text(static_cast<Word>(real_round(percent)), 3);
  field.append("%");
  write_cells(PROGRESS_COLUMN, screen_rows, prompt_attr, field);
}

// One message for each kind of search.
void show_search_failed() {
  std::string_view message;
  if (repeat_search)
    message = search_global ? "- Repeat (global) search unsuccessful -" : "- Repeat (local) search unsuccessful -";
  else
    message = search_global ? "- Global search unsuccessful -" : "- Local search unsuccessful -";
  write_coloured_centred(1, SCREEN_COLUMNS, screen_rows, MESSAGE_FG, MESSAGE_BG, String(message));
}

// The start values: no text to find, a global search, Repeat from line 1.
void reset_find_module() { state = {}; }
