// The viewer's shared state and its start values.
#include "viewer/viewer_state.h"

#include "console/blink.h"
#include "viewer/book/book_data.h"

namespace {

// Every shared variable with the value the program starts with, before
// init_viewer sets them up.
struct ViewerState {
  Byte screen_rows = 25;
  Byte display_class = DISPLAY_CLASS_EGA_VGA;
  Word lines_above = 0;
  Byte horizontal_offset = 0;
  ShortString<MARGIN_TEXT_LENGTH> margin_text;

  Byte text_attr = 0x07;
  Byte highlight_attr = 0x0E;
  Byte bar_attr = 0x70;
  Byte draw_attr = 0x07;
  Byte prompt_attr = 0x1F;
  Byte hit_attr = 0x30;
  Byte start_attr = 0x07;

  Byte prompt_exit_key = 0;
  Byte answer_key = 0;
  Byte menu_selection = 1;
  Byte menu_entry_width = 0;

  String line_buffer;
  Word range_first = 1;
  Word range_last = 1;
};

ViewerState state;

}  // namespace

Byte& screen_rows = state.screen_rows;
Byte& display_class = state.display_class;
Word& lines_above = state.lines_above;
Byte& horizontal_offset = state.horizontal_offset;
ShortString<MARGIN_TEXT_LENGTH>& margin_text = state.margin_text;

Byte& text_attr = state.text_attr;
Byte& highlight_attr = state.highlight_attr;
Byte& bar_attr = state.bar_attr;
Byte& draw_attr = state.draw_attr;
Byte& prompt_attr = state.prompt_attr;
Byte& hit_attr = state.hit_attr;
Byte& start_attr = state.start_attr;

Byte& prompt_exit_key = state.prompt_exit_key;
Byte& answer_key = state.answer_key;
Byte& menu_selection = state.menu_selection;
Byte& menu_entry_width = state.menu_entry_width;

String& line_buffer = state.line_buffer;
Word& range_first = state.range_first;
Word& range_last = state.range_last;

// A fresh record: the start values are written once, above.
void reset_viewer_state() { state = {}; }

// The one place that moves the view, so lines_above never drifts from it.
void set_top_line(Word line) {
  top_line = line;
  lines_above = static_cast<Word>(line - 1);
}
