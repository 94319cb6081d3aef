// Find and Repeat. The search itself joins later; until then the commands
// leave the view as it is.
#include "viewer/find.h"

ShortString<FIND_TEXT_LENGTH> find_text;
bool search_global = true;
Word next_search_line = 1;
bool repeat_search = false;
bool enter_repeats_search = false;

// The F and R commands.
void search_book() {}

// The start values: no text to find, a global search, Repeat from line 1.
void reset_find_module() {
  find_text = {};
  search_global = true;
  next_search_line = 1;
  repeat_search = false;
  enter_repeats_search = false;
}
