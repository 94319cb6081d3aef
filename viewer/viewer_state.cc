// The viewer's shared state and its start values.
#include "viewer/viewer_state.h"

#include "console/blink.h"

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

// The values the program starts with, before init_viewer sets them up.
void reset_viewer_state() {
  screen_rows = 25;
  display_class = DISPLAY_CLASS_EGA_VGA;
  lines_above = 0;
  horizontal_offset = 0;
  margin_text = {};
  text_attr = 0x07;
  highlight_attr = 0x0E;
  bar_attr = 0x70;
  draw_attr = 0x07;
  prompt_attr = 0x1F;
  hit_attr = 0x30;
  start_attr = 0x07;
  prompt_exit_key = 0;
  answer_key = 0;
  menu_selection = 1;
  menu_entry_width = 0;
  line_buffer = {};
  range_first = 1;
  range_last = 1;
}
