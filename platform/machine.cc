// One reset for the whole simulated PC.
#include "platform/machine.h"

#include "platform/console_runtime.h"
#include "platform/cpu.h"
#include "platform/dos.h"
#include "platform/dos_files.h"
#include "platform/dos_runtime.h"
#include "platform/drives.h"
#include "platform/ems.h"
#include "platform/exec.h"
#include "platform/heap.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/printer.h"
#include "platform/runtime.h"
#include "platform/text_files.h"
#include "platform/text_io.h"
#include "platform/video_bios.h"

// Devices first, then the BIOS on top of them, then the runtime, whose
// start state reads the BIOS data area.
void pc_reset(const MachineProfile& profile, std::unique_ptr<FrontEnd> front) {
  set_machine_profile(profile);
  install_front_end(std::move(front));
  reset_memory();
  reset_cpu();
  reset_ports();
  reset_interrupts();
  reset_video_bios(front_end().display_rows());
  reset_keyboard();
  reset_heap(profile.heap_bytes);
  reset_runtime();
  reset_text_io();
  reset_text_files();
  reset_printer();
  reset_console_runtime();
  reset_dos_files();
  reset_drives();
  reset_dos();
  reset_ems(profile.ems_pages);
  // Without pages there is no driver: nothing answers INT 67h.
  set_interrupt_handler(0x67, ems_present() ? handle_ems_interrupt : nullptr);
  reset_exec();
  reset_dos_runtime();
}
