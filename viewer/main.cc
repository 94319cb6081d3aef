// The program's entry: the built-in book into memory, every module started
// in its order, the viewer run, and the end with exit code 0.
#include "console/keyboard.h"
#include "console/timer.h"
#include "console/video.h"
#include "console/windows.h"
#include "platform/console_runtime.h"
#include "platform/runtime.h"
#include "viewer/book/book_data.h"
#include "viewer/book/embedded_book.h"
#include "viewer/startup.h"

// The modules start in this order; the timer chains its exit procedure.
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
  run_viewer();
  halt_program(0);
}
