// The display made ready for the viewer and given back when it ends.
#include "viewer/viewer_screen.h"

#include "console/blink.h"
#include "console/cursor.h"
#include "console/video.h"
#include "platform/console_runtime.h"
#include "viewer/viewer_state.h"

namespace {

constexpr Byte LAST_TEXT_MODE = 7;
constexpr Word COLOUR_TEXT_MODE = 3;

}  // namespace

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
