// The machine profile: which PC is simulated. Read once at start from
// BOOKVIEW_* environment variables (docs/machine-profile.md); the defaults
// make a VGA colour display with a swap file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"

enum class Adapter { mono, cga, ega, vga };

struct MachineProfile {
  Adapter adapter = Adapter::vga;
  std::uint32_t heap_bytes = 65536;    // capped so the heap ends below A000:0000
  Byte rows = 25;                      // text rows where no terminal gives them (tests)
  Word ems_pages = 0;                  // 0: no EMS driver
  std::string printer;                 // printer target: a host file, or empty for none
  std::string drive_c;                 // host directory behind drive C:
  std::uint32_t child_memory = 65536;  // conventional memory a started program needs
  std::int64_t free_disk = -1;         // free bytes reported for every drive; -1: the host's
};

// Parses the environment; an unknown or malformed value keeps the default.
MachineProfile profile_from_environment();

const MachineProfile& machine_profile();
void set_machine_profile(const MachineProfile& profile);
