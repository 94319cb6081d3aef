// One reset for the whole toolkit.
#include "console/console_modules.h"

#include "console/cursor.h"
#include "console/keyboard.h"
#include "console/timer.h"
#include "console/video.h"
#include "console/windows.h"

// A module with state of its own adds its reset here.
void reset_console_modules() {
  reset_video_module();
  reset_cursor_module();
  reset_window_module();
  reset_keyboard_module();
  reset_timer_module();
}
