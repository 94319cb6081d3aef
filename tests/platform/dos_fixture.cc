// Test support for DOS.
#include "tests/platform/dos_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/interrupts.h"
#include "platform/memory.h"
#include "tests/support/pc_test.h"

DosMachine::DosMachine(MachineProfile profile) {
  char buffer[PATH_MAX];
  // If the working directory cannot be read, the destructor falls back to the root.
  old_directory_ = getcwd(buffer, sizeof buffer) != nullptr ? buffer : "/";
  [[maybe_unused]] int changed = chdir(a_root.path().c_str());
  profile.drive_c = c_root.path();
  fresh_pc(profile);
}

// This body runs before the TempDir members are destroyed, so the process has left a_root by then.
DosMachine::~DosMachine() { [[maybe_unused]] int changed = chdir(old_directory_.c_str()); }

CpuRegisters dos_call(Word ax, const std::string& name, CpuRegisters regs) {
  regs.ax = ax;
  // With no name, DS:DX stays as the caller set it, which lets calls on a buffer use this helper
  // too.
  if (!name.empty()) {
    copy_to_memory(NAME_AREA, name.data(), name.size());
    write_byte(NAME_AREA + static_cast<std::uint32_t>(name.size()), 0);
    regs.ds = NAME_AREA.segment;
    regs.dx = NAME_AREA.offset;
  }
  call_dos(regs);
  return regs;
}

bool carry(const CpuRegisters& regs) { return (regs.flags & FLAG_CARRY) != 0; }
