// The program's entry: the built-in book into memory, every module started
// in its order, the launcher's swap routines wired, the viewer run, and the
// end with exit code 0.
#include "console/keyboard.h"
#include "console/timer.h"
#include "console/video.h"
#include "console/windows.h"
#include "launcher/exec_swap.h"
#include "launcher/run_program.h"
#include "launcher/swap.h"
#include "platform/console_runtime.h"
#include "platform/runtime.h"
#include "viewer/book/book_data.h"
#include "viewer/book/embedded_book.h"
#include "viewer/startup.h"

// The modules start in this order; the timer and then the swap module chain
// their exit procedures, so the swap module's runs first at the end.
int main(int argc, char** argv) {
  runtime_start(argc, argv);
  // The loader's step: the book area goes to its places in memory.
  load_book_data(embedded_book_data());
  init_console_module();
  init_printer_module();
  init_video_module();
  init_window_module();
  init_keyboard_module();
  init_timer_module();
  init_viewer_module();
  init_swap_module();
  exec_swap_proc = exec_with_swap;
  prepare_swap_proc = prepare_swap;
  release_swap_proc = release_swap_medium;
  ems_allowed = true;
  run_viewer();
  halt_program(0);
}
