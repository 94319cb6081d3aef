// Test support for the launcher.
#include "tests/launcher/launcher_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/stat.h>

#include "launcher/exec_swap.h"
#include "launcher/launcher_modules.h"
#include "launcher/run_program.h"
#include "launcher/swap.h"
#include "platform/image.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "tests/support/pc_test.h"

// Sets up the simulated PC for the launcher tests and gives them ways to judge a swap by its
// effects. A byte pattern computed from the distance to SWAP_AREA_START is laid over the area and
// later recomputed for comparison, so no reference copy is kept. Calls are counted from the
// interrupt log, which the set-up clears last so that counts start at the test's own actions.
HeadlessFrontEnd& fresh_launcher(const std::string& drive_c, const LauncherMachine& machine) {
  MachineProfile profile;
  profile.drive_c = drive_c;
  profile.ems_pages = machine.ems_pages;
  profile.free_disk = machine.free_disk;
  profile.child_memory = machine.child_memory;
  HeadlessFrontEnd& front = fresh_pc(profile);
  throw_on_halt();
  reset_launcher_modules();
  init_swap_module();
  // Tests put their own lambdas in these pointers; setting them here gives the next test the real
  // routines.
  exec_swap_proc = exec_with_swap;
  prepare_swap_proc = prepare_swap;
  release_swap_proc = release_swap_medium;
  ems_allowed = true;
  clear_interrupt_log();
  return front;
}

// Two residues of coprime periods, neither of which divides a page or chunk.
Byte swap_pattern(std::uint32_t distance) { return static_cast<Byte>((distance % 251) ^ ((distance / 251) % 253) * 7); }

void fill_swapped_area(FarPointer end) {
  std::uint32_t start = SWAP_AREA_START.linear().value;
  // Linear addresses, because an area such as 537618 bytes exceeds a 16-bit offset; end is
  // exclusive.
  for (std::uint32_t a = start; a < end.linear().value; ++a) address_space()[a] = swap_pattern(a - start);
}

std::uint32_t pattern_mismatches(FarPointer end, FarPointer skip, std::uint32_t skip_count) {
  std::uint32_t start = SWAP_AREA_START.linear().value;
  std::uint32_t skip_from = skip.linear().value;
  // With the default count of 0 both bounds are equal, so no byte is left out.
  std::uint32_t skip_to = skip_from + skip_count;
  std::uint32_t wrong = 0;
  for (std::uint32_t a = start; a < end.linear().value; ++a)
    if (address_space()[a] != swap_pattern(a - start) && (a < skip_from || a >= skip_to)) ++wrong;
  return wrong;
}

FarPointer swap_end(std::uint32_t size) { return normalised(LinearAddress{SWAP_AREA_START.linear().value + size}); }

bool file_exists(const std::string& path) { return std::filesystem::exists(path); }

// Matches the registers on entry, since a call can return its status in AH; an al of 0 still
// filters.
int logged_calls(Byte interrupt, Byte ah, int al) {
  int count = 0;
  for (const InterruptCall& call : interrupt_log())
    if (call.number == interrupt && call.before.ah() == ah && (al < 0 || call.before.al() == al)) ++count;
  return count;
}
