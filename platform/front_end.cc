// The installed front end and the rendering of the active text page on it.
#include "platform/front_end.h"

#include "platform/headless_front_end.h"
#include "platform/memory.h"
#include "platform/video_bios.h"

namespace {

std::unique_ptr<FrontEnd> installed;
bool rendered = false;

}  // namespace

// Replaces the front end; the new one has not rendered anything yet.
void install_front_end(std::unique_ptr<FrontEnd> front_end) {
  installed = std::move(front_end);
  rendered = false;
}

// The installed front end; a headless one until another is installed.
FrontEnd& front_end() {
  if (!installed) installed = std::make_unique<HeadlessFrontEnd>();
  return *installed;
}

// The cells are read from video memory at each render.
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

// The active page, its cursor and the display switches, shown.
void render_screen() {
  rendered = true;
  front_end().render(current_screen_view());
}

bool screen_has_been_rendered() { return rendered; }
