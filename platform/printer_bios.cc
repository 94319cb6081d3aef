// INT 17h: decodes the registers and asks the printer for its status.
#include "platform/printer_bios.h"

#include "platform/printer_port.h"

namespace {

constexpr Byte READ_PRINTER_STATUS = 0x02;

}  // namespace

void handle_printer_interrupt(CpuRegisters& regs) {
  if (regs.ah() == READ_PRINTER_STATUS) regs.set_ah(printer_status(regs.dx));
}
