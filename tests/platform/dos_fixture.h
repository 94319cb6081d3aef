// Test support for DOS: a directory of the test's own, a machine whose
// drive C: is that directory and whose drive A: is another, INT 21h calls
// with a name placed in simulated memory, and host files read and written.
#pragma once

#include <string>
#include <vector>

#include "platform/cpu.h"
#include "platform/far_pointer.h"
#include "platform/profile.h"
#include "platform/types.h"
#include "tests/support/temp_dir.h"

// A machine with drive A: on a_root (the process works there for the
// test) and drive C: on c_root; the working directory is put back after.
class DosMachine {
 public:
  explicit DosMachine(MachineProfile profile = {});
  ~DosMachine();
  TempDir a_root;
  TempDir c_root;

 private:
  std::string old_directory_;
};

// Where the tests put names and buffers in simulated memory.
constexpr FarPointer NAME_AREA{0x5000, 0};
constexpr FarPointer BUFFER_AREA{0x6000, 0};

// INT 21h with AX, and with DS:DX at name when one is given.
CpuRegisters dos_call(Word ax, const std::string& name = "", CpuRegisters regs = {});
bool carry(const CpuRegisters& regs);
