// INT 21h: register decoding only (not filled in yet).
#include "platform/dos.h"

namespace {
struct DosState {
  DosFaultHook fault_hook;
};
DosState state;
}  // namespace

void handle_dos_interrupt(CpuRegisters& regs) {
  regs.ax = DOS_INVALID_FUNCTION;
  regs.flags |= FLAG_CARRY;
}

void set_dos_fault_hook(DosFaultHook hook) { state.fault_hook = std::move(hook); }
DosFaultHook fail_nth_dos_call(Byte, int, int, Word) { return {}; }
DosFaultHook short_nth_transfer(Byte, int, Word) { return {}; }
void reset_dos() { state = {}; }
