// Software interrupts. Each service (INT 10h video BIOS, INT 28h DOS idle,
// and later DOS, printer and EMS) is a handler in one table; a handler only
// decodes the register record and calls a typed service.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/cpu.h"
#include "platform/types.h"

using InterruptHandler = void (*)(CpuRegisters& regs);

// Loads the registers from the record, raises the interrupt and stores
// every register back into the record. An interrupt without a handler
// returns the record unchanged.
void call_interrupt(Byte number, CpuRegisters& regs);
// INT 21h.
void call_dos(CpuRegisters& regs);

void set_interrupt_handler(Byte number, InterruptHandler handler);

// Every call_interrupt, in order, with the registers before and after. A
// long run keeps only the newest calls (tens of thousands), so that the idle
// calls of a waiting program cannot fill memory.
struct InterruptCall {
  Byte number = 0;
  CpuRegisters before;
  CpuRegisters after;
};
const std::vector<InterruptCall>& interrupt_log();
void clear_interrupt_log();

// Installs the BIOS and DOS handlers of a fresh machine.
void reset_interrupts();
