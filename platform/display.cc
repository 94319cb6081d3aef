// The active text page, its cursor and the display switches, shown.
#include "platform/display.h"

#include "platform/front_end.h"
#include "platform/memory.h"
#include "platform/video_bios.h"

// Reads the video BIOS's state afresh each time: a mode or page change
// shows at the next render.
ScreenView current_screen_view() {
  const VideoState& state = video_state();
  ScreenView view;
  view.cells = address_space() + active_text_page().linear().value;
  view.rows = state.rows;
  view.monochrome = state.mode == 7;
  view.blink = state.blink;
  view.cursor_column = state.cursor_column[state.active_page];
  view.cursor_row = state.cursor_row[state.active_page];
  view.cursor_visible = cursor_visible();
  return view;
}

void render_screen() { show_screen(current_screen_view()); }
