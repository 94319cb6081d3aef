// Colour schemes and the command-line colour parameter.
#include "viewer/colours.h"

#include <algorithm>

#include "console/blink.h"
#include "console/cursor.h"
#include "console/video.h"
#include "platform/numbers.h"
#include "platform/runtime.h"
#include "platform/text_io.h"
#include "viewer/book/book_data.h"
#include "viewer/book/book_format.h"
#include "viewer/viewer_state.h"

// The three attributes of the scheme's row; above 18, row 18.
void set_colour_scheme(Byte scheme) {
  const ColourScheme& colours = COLOUR_SCHEMES[std::min(scheme, COLOUR_SCHEME_MAX)];
  text_attr = colours.text;
  highlight_attr = colours.highlight;
  bar_attr = colours.bar;
}

// The header's field, not the scheme in force: a command-line scheme
// leaves the prompts as the book chose them.
void choose_prompt_attr() {
  Byte scheme = header_colour_scheme();
  prompt_attr = (scheme == 4 || scheme == 7) ? PROMPT_ATTR_BLACK : PROMPT_ATTR_BLUE;
}

// Only exactly one parameter counts; its first six characters are read.
void apply_start_colour_scheme() {
  set_colour_scheme(is_colour_adapter() ? header_colour_scheme() : 0);
  if (param_count() != 1) return;
  Integer error_position = 0;
  LongInt value = text_to_integer(string_copy(param_string(1), 1, COLOUR_PARAMETER_LENGTH), error_position);
  if (error_position == 0 && value >= 0 && value <= COLOUR_SCHEME_MAX) {
    set_colour_scheme(static_cast<Byte>(value));
    return;
  }
  // Nothing has been drawn yet, so the message stands after the command
  // line; blinking and the cursor are given back before the end.
  enable_blink(display_class);
  cursor_on();
  text_write_line_end(console_output);
  text_write_string(console_output, "Valid colours 0..");
  text_write_integer(console_output, COLOUR_SCHEME_MAX);
  text_write_line_end(console_output);
  text_write_end(console_output);
  halt_program(0);
}
