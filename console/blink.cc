// The blink switch: the colour adapter's mode-control register, or the
// EGA/VGA BIOS's intensity switch.
#include "console/blink.h"

#include "platform/cpu.h"
#include "platform/interrupts.h"
#include "platform/ports.h"

namespace {

// 80-column text, video signal on; bit 5 turns blinking on.
constexpr Byte CGA_MODE_BLINK_OFF = 0x09;
constexpr Byte CGA_MODE_BLINK_ON = 0x29;

// INT 10h AX=1003h: BL 0 for background intensity, 1 for blinking.
void set_bios_blink(Byte blink) {
  CpuRegisters regs;
  regs.ax = 0x1003;
  regs.set_bl(blink);
  call_interrupt(0x10, regs);
}

// One switch, by the display's class.
void switch_blink(Byte display_class, bool blink) {
  if (display_class == DISPLAY_CLASS_CGA)
    port_out(PORT_CGA_MODE_CONTROL, blink ? CGA_MODE_BLINK_ON : CGA_MODE_BLINK_OFF);
  else if (display_class == DISPLAY_CLASS_EGA_VGA)
    set_bios_blink(blink ? 1 : 0);
}

}  // namespace

// Bright backgrounds.
void disable_blink(Byte display_class) { switch_blink(display_class, false); }

// Blinking characters.
void enable_blink(Byte display_class) { switch_blink(display_class, true); }
