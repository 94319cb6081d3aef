// One reset for the whole viewer layer.
#include "viewer/viewer_modules.h"

#include "viewer/book/book_data.h"
#include "viewer/command_loop.h"
#include "viewer/find.h"
#include "viewer/print.h"
#include "viewer/send_file.h"
#include "viewer/viewer_state.h"

// A module with state of its own adds its reset here.
void reset_viewer_modules() {
  reset_book_module();
  reset_viewer_state();
  reset_command_loop();
  reset_find_module();
  reset_send_file_module();
  reset_print_module();
}
