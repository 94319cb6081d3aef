// Start-up and shut-down of the viewer.
#include "viewer/startup.h"

#include <algorithm>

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
#include "viewer/viewer_screen.h"
#include "viewer/viewer_state.h"

// Returns when the command loop ends on Q.
void run_viewer() {
  // Has to come first: leave_viewer_screen later reads the start_attr and display_class that are
  // set in here.
  init_viewer();
  viewer_key_loop();
  leave_viewer_screen();
}

// The start values, the colours, then the first screen.
void init_viewer() {
  // Saved before enter_viewer_screen, which may switch the video mode, so that the attribute found
  // at start-up is the one given back.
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
  // Capped to what margin_text can hold: a header margin of 100 gives 80 blanks, one of 5 gives 5.
  margin_text = fill_text(' ', std::min(header_margin(), MARGIN_TEXT_LENGTH));
  pad_menu_entries();
  if (header_section_title_count() > 1) {
    section_menu();
  } else {
    draw_status_bars();
    draw_text_page();
  }
}

// Nothing to set up.
void init_viewer_module() {}
