// The Info box. The key that closes it has no other effect.
#include "viewer/info_box.h"

#include <algorithm>

#include "console/keyboard.h"
#include "console/video.h"
#include "console/windows.h"
#include "platform/console_runtime.h"
#include "viewer/book/book_data.h"
#include "viewer/screen.h"
#include "viewer/viewer_state.h"

namespace {

constexpr Integer SINGLE_FRAME = 1;

}  // namespace

// The box keeps its distance from the key-help bar while there is room above.
int info_box_top(int rows) {
  if (rows < INFO_BOX_ROWS) return 0;
  int missing = std::max(LAYOUT_ROWS - rows, 0);
  return std::max(INFO_BOX_TOP - missing, 1);
}

// White on blue on a colour display, light grey on black on a monochrome one.
void show_info_box() {
  int top = info_box_top(screen_rows);
  if (top == 0) {
    // The bars give the last row back, as after every bottom-row message.
    write_centred(1, 80, screen_rows, prompt_attr, String(INFO_NO_ROOM_MESSAGE));
    read_key();
    draw_status_bars();
    return;
  }
  bool colour = is_colour_adapter();
  Byte fg = colour ? 15 : 7;
  Byte bg = colour ? 1 : 0;
  open_window(INFO_BOX_LEFT, static_cast<Integer>(top), INFO_BOX_RIGHT, static_cast<Integer>(top + INFO_BOX_ROWS - 1),
              fg, bg, SINGLE_FRAME);
  console_attr = make_attribute(fg, bg);
  Byte lines = header_info_line_count();
  for (int i = 1; i <= lines; ++i)
    write_coloured_centred(INFO_TEXT_LEFT, INFO_TEXT_RIGHT, static_cast<Byte>(top + 1 + i), fg, bg,
                           header_info_line(i));
  read_key();
  close_window();
  use_text_attr();
}
