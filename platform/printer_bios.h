// The printer BIOS (INT 17h): the status of a parallel printer.
#pragma once

#include "platform/cpu.h"

// AH=02h, DX the printer number: AH := its status (printer_port.h).
// Other functions leave the registers as they were.
void handle_printer_interrupt(CpuRegisters& regs);
