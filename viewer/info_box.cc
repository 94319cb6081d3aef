// The Info box. The key that closes it has no other effect.
#include "viewer/info_box.h"

#include "console/keyboard.h"
#include "console/video.h"
#include "console/windows.h"
#include "platform/console_runtime.h"
#include "viewer/book/book_data.h"
#include "viewer/screen.h"

namespace {

constexpr Integer SINGLE_FRAME = 1;

}  // namespace

// White on blue on a colour display, light grey on black on a monochrome one.
void show_info_box() {
  bool colour = is_colour_adapter();
  Byte fg = colour ? 15 : 7;
  Byte bg = colour ? 1 : 0;
  open_window(INFO_BOX_LEFT, INFO_BOX_TOP, INFO_BOX_RIGHT, INFO_BOX_BOTTOM, fg, bg, SINGLE_FRAME);
  console_attr = make_attribute(fg, bg);
  Byte lines = header_info_line_count();
  for (int i = 1; i <= lines; ++i)
    write_coloured_centred(INFO_TEXT_LEFT, INFO_TEXT_RIGHT, static_cast<Byte>(INFO_BOX_TOP + 1 + i), fg, bg,
                           header_info_line(i));
  read_key();
  close_window();
  use_text_attr();
}
