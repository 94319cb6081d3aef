// Start-up and shut-down of the viewer.
#include "viewer/startup.h"

#include <algorithm>

#include "console/blink.h"
#include "console/cursor.h"
#include "console/text_helpers.h"
#include "console/video.h"
#include "console/windows.h"
#include "platform/console_runtime.h"
#include "viewer/book/book_data.h"
#include "viewer/colours.h"
#include "viewer/command_loop.h"
#include "viewer/find.h"
#include "viewer/screen.h"
#include "viewer/section_menu.h"
#include "viewer/send_file.h"
#include "viewer/viewer_state.h"

namespace {

constexpr Byte LAST_TEXT_MODE = 7;
constexpr Word COLOUR_TEXT_MODE = 3;

}  // namespace

// Returns when the command loop ends on Q.
void run_viewer() {
  init_viewer();
  viewer_key_loop();
  leave_viewer_screen();
}

// The start values, the colours, then the first screen.
void init_viewer() {
  start_attr = console_attr;
  enter_viewer_screen();
  search_global = true;
  attach_book();
  apply_start_colour_scheme();
  line_count = header_line_count();
  next_search_line = 1;
  find_text = {};
  send_file_name = {};
  horizontal_offset = 0;
  use_text_attr();
  if (is_colour_adapter()) {
    hit_attr = HIT_ATTR_COLOUR;
    choose_prompt_attr();
  } else {
    hit_attr = HIT_ATTR_MONO;
    prompt_attr = PROMPT_ATTR_BLACK;
  }
  fill_screen_area(1, 1, 80, screen_rows, 7, 0, ' ');
  cursor_off();
  set_top_line(1);
  menu_selection = 1;
  margin_text = fill_text(' ', std::min(header_margin(), MARGIN_TEXT_LENGTH));
  pad_menu_entries();
  if (header_section_title_count() > 1) {
    section_menu();
  } else {
    draw_status_bars();
    draw_text_page();
  }
}

// Taken afresh every time: a program run may have changed the mode.
void enter_viewer_screen() {
  if (get_video_mode() > LAST_TEXT_MODE) console_text_mode(COLOUR_TEXT_MODE);
  screen_rows = static_cast<Byte>((console_window_max >> 8) + 1);
  if (!is_colour_adapter())
    display_class = DISPLAY_CLASS_MONO;
  else if (has_ega_or_vga())
    display_class = DISPLAY_CLASS_EGA_VGA;
  else
    display_class = DISPLAY_CLASS_CGA;
  disable_blink(display_class);
  cursor_off();
}

// The screen ends blank in start_attr with the cursor at the top left.
void leave_viewer_screen() {
  enable_blink(display_class);
  cursor_on();
  console_attr = start_attr;
  console_clear_screen();
}

// Nothing to set up.
void init_viewer_module() {}
