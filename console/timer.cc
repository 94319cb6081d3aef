// Channel 0 of the interval timer: mode 2 while the program runs, mode 3
// after the exit chain.
#include "console/timer.h"

#include "platform/ports.h"

namespace {

// The module's state before init_timer_module.
struct TimerState {
  ExitProc timer_saved_exit_proc = nullptr;
};

TimerState state;

}  // namespace

ExitProc& timer_saved_exit_proc = state.timer_saved_exit_proc;

namespace {

// Control words: channel 0, low byte then high byte, binary count.
constexpr Byte PIT_CHANNEL0_MODE2 = 0x34;
constexpr Byte PIT_CHANNEL0_MODE3 = 0x36;

// The pause a real timer needs between port writes; the simulated one
// takes every write at once.
void io_recovery_pause() {}

// The control word, then reload 0 (65,536) low and high byte.
void program_channel0(Byte control_word) {
  port_out(PORT_PIT_CONTROL, control_word);
  io_recovery_pause();
  port_out(PORT_PIT_CHANNEL0, 0x00);
  io_recovery_pause();
  port_out(PORT_PIT_CHANNEL0, 0x00);
}

}  // namespace

// Keeps the chain's head and puts this module's exit procedure there.
void init_timer_module() {
  timer_saved_exit_proc = exit_proc;
  exit_proc = exit_timer_module;
  set_timer_rate_generator();
}

// The chain goes on with the procedure this module displaced.
void exit_timer_module() {
  exit_proc = timer_saved_exit_proc;
  restore_timer_square_wave();
}

// Mode 2, the rate generator.
void set_timer_rate_generator() { program_channel0(PIT_CHANNEL0_MODE2); }

// Mode 3, the square wave the BIOS uses.
void restore_timer_square_wave() { program_channel0(PIT_CHANNEL0_MODE3); }

// Back to the state before init_timer_module.
void reset_timer_module() { state = {}; }
