// Small pieces of the DOS calls that the swap module and the swapped run
// both make.
#pragma once

#include "platform/cpu.h"
#include "platform/interrupts.h"
#include "platform/types.h"

constexpr Byte DOS_CLOSE = 0x3E;

// DOS reports a failure with the carry flag.
inline bool carry(const CpuRegisters& regs) { return (regs.flags & FLAG_CARRY) != 0; }

// Closes a DOS handle; the answer is not looked at.
inline void close_handle(Word handle) {
  CpuRegisters regs;
  regs.set_ah(DOS_CLOSE);
  regs.bx = handle;
  call_dos(regs);
}
