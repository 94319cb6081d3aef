// The expanded-memory driver (not filled in yet).
#include "platform/ems.h"

void handle_ems_interrupt(CpuRegisters& regs) { regs.set_ah(EMS_UNKNOWN_FUNCTION); }
bool ems_present() { return false; }
Word ems_allocated_pages() { return 0; }
int ems_open_handles() { return 0; }
std::optional<std::vector<Byte>> ems_page_contents(Word, Word) { return std::nullopt; }
void set_ems_fault_hook(EmsFaultHook) {}
EmsFaultHook fail_nth_ems_call(Byte, int, Byte) { return {}; }
void reset_ems(Word) {}
