// The simulated PC as a whole: one call puts every device and runtime
// service into its start state, for the program and for each unit test.
#pragma once

#include <memory>

#include "platform/front_end.h"
#include "platform/profile.h"

// A fresh machine of the given profile behind the given front end: memory
// cleared, video memory blank in 07h, the cursor in column 1 of the last
// row, BIOS mode 3 (7 on a monochrome profile), blinking on, ports, timer,
// interrupt flag, interrupt handlers, heap, exit chain and console runtime
// in their start states, and DOS: no files open, drive A: current at its
// root, the profile's EMS driver, no test hooks.
void pc_reset(const MachineProfile& profile, std::unique_ptr<FrontEnd> front_end);
