// Timer mode set-up: channel 0 of the interval timer runs in its
// rate-generator mode while the program runs and goes back to the BIOS's
// square-wave mode at the end, through an exit procedure in the runtime's
// exit-procedure chain. The tick rate does not change.
#pragma once

#include "platform/runtime.h"

// The exit procedure that headed the chain when the module started.
extern ExitProc& timer_saved_exit_proc;

// Module start-up: links exit_timer_module into the exit chain, then mode 2.
void init_timer_module();
// Exit procedure: unlinks itself, then mode 3.
void exit_timer_module();
// Channel 0 to mode 2 (rate generator), reload 65,536.
void set_timer_rate_generator();
// Channel 0 to mode 3 (square wave), reload 65,536.
void restore_timer_square_wave();

// Back to the state before init_timer_module.
void reset_timer_module();
