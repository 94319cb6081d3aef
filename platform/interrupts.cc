// The software interrupt table and its call log, and the handlers of a
// fresh machine: the video BIOS (INT 10h), the printer BIOS (INT 17h), DOS
// (INT 21h, dos.cc) and INT 28h, the idle call that shows the screen and
// sleeps until something happens.
#include "platform/interrupts.h"

#include <array>

#include "platform/display.h"
#include "platform/dos.h"
#include "platform/front_end.h"
#include "platform/keyboard.h"
#include "platform/printer_bios.h"
#include "platform/video_bios.h"

namespace {

std::array<InterruptHandler, 256> handlers{};
std::vector<InterruptCall> call_log;

// A long-running program raises the idle interrupt all the time; the log
// keeps the newest calls only, so that it cannot grow without bound.
constexpr std::size_t INTERRUPT_LOG_LIMIT = 1u << 16;

// INT 28h: the screen is brought up to date, then the machine sleeps until
// a key, a signal or a resize comes, so a key loop costs no processor time.
void handle_dos_idle(CpuRegisters&) {
  render_screen();
  if (!keyboard_key_waiting()) poll_keyboard(INPUT_WAIT_MS);
}

}  // namespace

// Raises the interrupt on the register record and logs the call.
void call_interrupt(Byte number, CpuRegisters& regs) {
  InterruptCall call{number, regs, regs};
  if (handlers[number]) handlers[number](regs);
  call.after = regs;
  if (call_log.size() >= INTERRUPT_LOG_LIMIT)
    call_log.erase(call_log.begin(), call_log.begin() + INTERRUPT_LOG_LIMIT / 2);
  call_log.push_back(call);
}

void call_dos(CpuRegisters& regs) { call_interrupt(0x21, regs); }

void set_interrupt_handler(Byte number, InterruptHandler handler) { handlers[number] = handler; }

const std::vector<InterruptCall>& interrupt_log() { return call_log; }

void clear_interrupt_log() { call_log.clear(); }

// The video BIOS and the DOS handlers; every other vector empty.
void reset_interrupts() {
  handlers.fill(nullptr);
  handlers[0x10] = handle_video_interrupt;
  handlers[0x17] = handle_printer_interrupt;
  handlers[0x21] = handle_dos_interrupt;
  handlers[0x28] = handle_dos_idle;
  call_log.clear();
}
