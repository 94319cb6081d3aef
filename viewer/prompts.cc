// Bottom-row prompts, messages and questions.
#include "viewer/prompts.h"

#include <algorithm>
#include <string_view>

#include "console/cursor.h"
#include "console/keyboard.h"
#include "console/video.h"
#include "platform/console_runtime.h"
#include "viewer/screen.h"
#include "viewer/viewer_state.h"

namespace {

constexpr std::string_view MESSAGE_END = ".  Press Esc.  ";
constexpr Byte SCREEN_COLUMNS = 80;

}  // namespace

// The prompt behind one blank in column 1, the field right behind it.
String prompt_for_text(const String& prompt, const String& initial) {
  console_attr = prompt_attr;
  String shown(" ");
  shown.append(prompt);
  String text = initial;
  prompt_and_edit(1, screen_rows, PROMPT_FIELD_WIDTH, shown, text, prompt_exit_key);
  cursor_off();
  cursor_goto(1, 1);
  use_text_attr();
  draw_status_bars();
  return text;
}

// The row is not cleared first: what stands behind the line stays.
void show_message_wait_esc(const String& message) {
  String line("  ");
  line.append(message.view().substr(0, SCREEN_COLUMNS));
  line.append(MESSAGE_END);
  line.set_length(std::min<std::size_t>(line.length(), SCREEN_COLUMNS));
  write_cells(1, screen_rows, prompt_attr, line);
  for (;;) {
    Byte key = read_key();
    if (extended_key == 0 && key == KEY_ESCAPE) break;
  }
  draw_status_bars();
}

// Keys outside the set are read and dropped; Enter stands for the default.
Byte ask_bottom_row_question(const BottomRowQuestion& question) {
  console_attr = question.attribute != 0 ? question.attribute : prompt_attr;
  cursor_goto(1, screen_rows);
  write_at_cursor(question.text);
  if (!question.setting.empty()) write_at_cursor(question.setting);
  cursor_goto(static_cast<Byte>(cursor_column() - question.cursor_back), cursor_row());
  cursor_on();
  Byte key = 0;
  for (;;) {
    key = upper_case_char(read_key());
    if ((extended_key == 0 || !question.plain_only) && question.accepted.contains(key)) break;
  }
  cursor_off();
  return key == KEY_ENTER ? question.enter_means : key;
}

// The book text's attribute and both bars back.
void end_bottom_row_question() {
  use_text_attr();
  draw_status_bars();
}
