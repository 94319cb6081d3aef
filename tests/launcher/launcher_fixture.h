// Test support for the launcher: a fresh simulated PC with the swap module
// started and the routine pointers wired as the entry code wires them, a
// drive C: on a private directory of the test, the swapped area filled with
// a pattern that no page or chunk shift can reproduce, and host files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/far_pointer.h"
#include "platform/profile.h"
#include "platform/types.h"
#include "tests/support/halt_catcher.h"
#include "tests/support/headless_front_end.h"
#include "tests/support/temp_dir.h"

struct LauncherMachine {
  Word ems_pages = 0;
  std::int64_t free_disk = -1;
  std::uint32_t child_memory = 65536;
};

// The machine reset with drive C: on drive_c, every launcher module reset,
// init_swap_module, the three routine pointers set, ems_allowed; a halt
// throws ProgramHalted.
HeadlessFrontEnd& fresh_launcher(const std::string& drive_c, const LauncherMachine& machine = {});

// The pattern byte at a distance from SWAP_AREA_START: it repeats neither
// every 16 KiB nor every 32 KiB.
Byte swap_pattern(std::uint32_t distance);
// The swapped area from SWAP_AREA_START up to end filled with it.
void fill_swapped_area(FarPointer end);
// The number of bytes from SWAP_AREA_START up to end that differ from it,
// leaving out skip_count bytes from skip on.
std::uint32_t pattern_mismatches(FarPointer end, FarPointer skip = NIL_POINTER, std::uint32_t skip_count = 0);
// The far pointer size bytes above SWAP_AREA_START.
FarPointer swap_end(std::uint32_t size);

bool file_exists(const std::string& path);

// The INT 21h or INT 67h calls logged since the last clear_interrupt_log,
// with the function in AH (and AL when al is not -1).
int logged_calls(Byte interrupt, Byte ah, int al = -1);
