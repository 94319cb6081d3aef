// DOS on INT 21h: the handler decodes the registers of each function and
// calls the typed services beneath it (drives.h, dos_files.h,
// memory_blocks.h, exec.h). Errors come back as DOS does: carry set and the
// error code in AX.
#pragma once

#include <functional>

#include "platform/cpu.h"
#include "platform/dos_errors.h"
#include "platform/types.h"

// INT 21h. Functions: 19h current drive, 1Bh current drive's allocation
// information (DS:BX at its media byte), 29h file name into an FCB, 36h free
// space, 3Ch create (an existing file is emptied), 3Dh open, 3Eh close, 3Fh
// read, 40h write (CX = 0 sets the file's end at the position), 41h delete,
// 42h seek, 43h attributes, 45h duplicate, 4Ah resize a memory block, 4B00h
// EXEC, 4Ch terminate, 5Bh create new (refused with 50h when the name
// exists: the exclusive create). Every other function: error 1.
void handle_dos_interrupt(CpuRegisters& regs);

// Tests: fault injection. The hook sees every INT 21h call before DOS acts
// on it; a fault it returns replaces what DOS would do.
struct DosFault {
  enum class Kind {
    none,            // DOS carries out the call
    error,           // carry set, AX = code, nothing done
    short_transfer,  // a read or write moves only `bytes` bytes (at most CX) and succeeds
  } kind = Kind::none;
  Word code = 0;
  Word bytes = 0;
};
using DosFaultHook = std::function<DosFault(const CpuRegisters& regs)>;
void set_dos_fault_hook(DosFaultHook hook);

// Ready-made hooks: the nth call (1-based, counted from when the hook is
// set) of function ah, and of subfunction al when al is not -1, fails with
// code, or moves only `bytes` bytes.
DosFaultHook fail_nth_dos_call(Byte ah, int al, int nth, Word code);
DosFaultHook short_nth_transfer(Byte ah, int nth, Word bytes);

// No hook; handles, drives and memory blocks are reset by their own modules.
void reset_dos();
